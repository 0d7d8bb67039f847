#!/usr/bin/env bash
# Starts many copies of one test program at the same moment, in several rounds, every
# copy with HOME pointing at one sentinel folder, the way a developer's shell, ctest -j
# or two terminals start them. Test programs promise that each works in a scratch HOME
# of its own, so the check wants, for every round:
#   - every copy passes;
#   - every copy reports exactly one scratch HOME, and no two copies share one;
#   - each of those folders is gone when its copy has ended, and the copies leave
#     nothing in their temporary folder (TMPDIR, one for each round);
#   - nothing at all appears in the sentinel HOME they were started with.
# First, a copy that cannot make a scratch HOME (its temporary folder does not exist)
# must stop with a message, without running a test in the HOME it was started with.
# The copies report their scratch HOME by appending it to the file named in
# ZEVRA_TEST_SCRATCH_HOME_LOG.
#
# usage: scratch-home-check.sh COPIES ROUNDS PROGRAM [ARGUMENT...]
set -euo pipefail

copies=$1
rounds=$2
shift 2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-scratch-home-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP
sentinel=$scratch/sentinel

mkdir "$sentinel"
status=0
env -u ZEVRA_TEST_SCRATCH_HOME HOME="$sentinel" TMPDIR="$scratch/missing" "$@" > "$scratch/no-scratch.out" 2>&1 || status=$?
if [ "$status" -eq 0 ] || ! grep -q "cannot make a scratch folder" "$scratch/no-scratch.out" \
   || [ -n "$(find "$sentinel" -mindepth 1)" ]; then
    echo "a copy without a temporary folder ended with status $status and wrote $(find "$sentinel" -mindepth 1 | wc -l)" \
         "entries into the HOME it was started with; it said:" >&2
    tail -n 30 "$scratch/no-scratch.out" | sed 's/^/    /' >&2
    exit 1
fi
rm -rf "$sentinel"

failed_copies=0 sentinel_rounds=0 shared_homes=0 miscounted_rounds=0 left_behind=0

for round in $(seq 1 "$rounds"); do
    mkdir "$sentinel" "$scratch/round-$round.tmp"
    log=$scratch/round-$round.homes
    go=$scratch/round-$round.go
    : > "$log"

    # Each copy waits for the go file, so that all of them start within a few
    # milliseconds of each other rather than one process start apart.
    pids=()
    for copy in $(seq 1 "$copies"); do
        (
            until [ -e "$go" ]; do sleep 0.01; done
            exec env -u ZEVRA_TEST_SCRATCH_HOME HOME="$sentinel" TMPDIR="$scratch/round-$round.tmp" \
                ZEVRA_TEST_SCRATCH_HOME_LOG="$log" "$@"
        ) > "$scratch/round-$round-copy-$copy.out" 2>&1 &
        pids+=("$!")
    done
    touch "$go"

    for index in "${!pids[@]}"; do
        if ! wait "${pids[$index]}"; then
            failed_copies=$((failed_copies + 1))
            echo "round $round: copy $((index + 1)) failed; the end of its output:" >&2
            tail -n 30 "$scratch/round-$round-copy-$((index + 1)).out" | sed 's/^/    /' >&2
        fi
    done

    written=$(find "$sentinel" -mindepth 1 | sort)
    if [ -n "$written" ]; then
        sentinel_rounds=$((sentinel_rounds + 1))
        echo "round $round: the copies wrote $(wc -l <<< "$written") entries into the HOME they were started with:" >&2
        head -n 10 <<< "$written" | sed "s|^$sentinel|    \$HOME|" >&2
    fi

    reported=$(wc -l < "$log")
    distinct=$(sort -u "$log" | wc -l)
    if [ "$distinct" -ne "$reported" ]; then
        shared_homes=$((shared_homes + reported - distinct))
        echo "round $round: $((reported - distinct)) copies worked in a scratch HOME another copy had:" >&2
        sort "$log" | uniq -c | awk '$1 > 1 { print "    " $2 " (" $1 " copies)" }' >&2
    fi
    if [ "$reported" -ne "$copies" ]; then
        miscounted_rounds=$((miscounted_rounds + 1))
        echo "round $round: $copies copies started, $reported scratch HOMEs reported" >&2
    fi

    leftovers=$(find "$scratch/round-$round.tmp" -mindepth 1 -maxdepth 1)
    if [ -n "$leftovers" ]; then
        left_behind=$((left_behind + $(wc -l <<< "$leftovers")))
        echo "round $round: still in the temporary folder after the copies ended:" >&2
        head -n 10 <<< "$leftovers" | sed "s|^$scratch/round-$round.tmp|    \$TMPDIR|" >&2
    fi

    rm -rf "$sentinel"
done

echo "scratch HOMEs: $rounds rounds of $copies copies started together: $failed_copies copies failed," \
     "$sentinel_rounds rounds wrote into the HOME they were started with," \
     "$shared_homes copies shared a scratch HOME, $miscounted_rounds rounds reported other than one per copy," \
     "$left_behind entries left in the temporary folder"
[ $((failed_copies + sentinel_rounds + shared_homes + miscounted_rounds + left_behind)) -eq 0 ]
