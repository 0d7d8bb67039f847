#!/usr/bin/env bash
# Checks that the Ardour round-trip runner (tests/host/ardour/run-round-trips.sh) passes
# only when every run of both formats passed, without Ardour: each case runs a copy of
# the runner in a scratch repository, next to a fake round-trip.sh that passes, fails,
# crashes or kills its lane at the runs the case names, with a fake sox first on PATH.
#
# usage: ardour-runner-check.sh   (from any folder; exits non-zero naming each case
#                                  that misbehaved)
set -euo pipefail

runner="$(cd "$(dirname "$0")/../host/ardour" && pwd)/run-round-trips.sh"
[ -f "$runner" ] || { echo "ardour-runner-check: $runner not found" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-ardour-runner-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$scratch/bin" "$scratch/artefacts/VST3/ZEVRA.vst3" "$scratch/artefacts/LV2/ZEVRA.lv2"

# The runner only needs sox to leave its input file behind.
cat > "$scratch/bin/sox" << 'EOF'
#!/usr/bin/env bash
for a; do case $a in *.wav) : > "$a" ;; esac; done
EOF

# A round trip whose outcome is set per run: FAKE_FAIL, FAKE_CRASH, FAKE_KILL and
# FAKE_NO_WORK each list runs as FORMAT-RUN (the name of the run's work folder).
cat > "$scratch/round-trip.sh" << 'EOF'
#!/usr/bin/env bash
set -eu
work=
while getopts "t:p:w:" option; do [ "$option" != w ] || work=$OPTARG; done
run=$(basename "$work")
named() { case " $1 " in *" $run "*) return 0 ;; esac; return 1; }
# The real round trip exits before making its work folder when Ardour is missing.
if named "${FAKE_NO_WORK:-}"; then echo "round-trip: /usr/lib/ardour7/luasession not found"; exit 2; fi
mkdir -p "$work"
# The parent is the lane running this format's runs: it dies as an out-of-memory kill would.
if named "${FAKE_KILL:-}"; then kill -KILL "$PPID"; exit 0; fi
if named "${FAKE_CRASH:-}"; then echo "round-trip: CRASH in verify (exit status 139)"; exit 1; fi
if named "${FAKE_FAIL:-}"; then echo "round-trip: the reopened session does not sound as the saved one did"; exit 1; fi
echo "round-trip: default against render -12.5 dBFS, render against reload -inf dBFS"
echo "round-trip: passed"
EOF
chmod +x "$scratch/bin/sox" "$scratch/round-trip.sh"

# name | RUNS | fake's environment | expected status (0 or nonzero) | text the output must
# hold | log the runner must have kept (under build/ardour-round-trips), or -
cases="
all pass          |3| -                     |0      |3 LV2 and 3 VST3 runs, 0 crashed, 0 failed|-
one run fails     |3| FAKE_FAIL=vst3-2      |nonzero|0 crashed, 1 failed                      |vst3-2/round-trip.out
one run crashes   |3| FAKE_CRASH=lv2-3      |nonzero|1 crashed, 0 failed                      |lv2-3/round-trip.out
vst3 lane killed  |3| FAKE_KILL=vst3-2      |nonzero|vst3: 1 of 3 runs reported; the lane ended with status 137|-
lv2 lane killed   |3| FAKE_KILL=lv2-1       |nonzero|lv2: 0 of 3 runs reported; the lane ended with status 137|-
no work folder    |3| FAKE_NO_WORK=lv2-1    |nonzero|lv2 run 3: passed                        |lv2-1/round-trip.out
no runs asked for |0| -                     |nonzero|RUNS                                     |-
"

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

bad=0
while IFS='|' read -r name runs environment expect text kept; do
    name=$(trim "$name"); [ -n "$name" ] || continue
    runs=$(trim "$runs") environment=$(trim "$environment") expect=$(trim "$expect")
    text=$(trim "$text") kept=$(trim "$kept")
    [ "$environment" != - ] || environment=
    repo="$scratch/${name// /-}/repo"
    mkdir -p "$repo/tests/host/ardour"
    cp "$runner" "$scratch/round-trip.sh" "$repo/tests/host/ardour/"
    status=0
    # shellcheck disable=SC2086 # the environment is one or more NAME=VALUE words
    env PATH="$scratch/bin:$PATH" TMPDIR="$scratch" $environment \
        timeout -k 10 120 bash "$repo/tests/host/ardour/run-round-trips.sh" "$scratch/artefacts" "$runs" \
        > "$repo/output" 2>&1 || status=$?
    problems=()
    if [ "$expect" = 0 ] && [ "$status" -ne 0 ]; then problems+=("ended with status $status, not 0"); fi
    if [ "$expect" != 0 ] && [ "$status" -eq 0 ]; then problems+=("ended with status 0"); fi
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then problems+=("the runner did not end within 120 s"); fi
    grep -qF -- "$text" "$repo/output" || problems+=("its output does not say \"$text\"")
    if [ "$kept" != - ] && [ ! -f "$repo/build/ardour-round-trips/$kept" ]; then
        problems+=("it kept no build/ardour-round-trips/$kept")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok   $name"
    else
        bad=$((bad + 1))
        said=${problems[0]}
        for problem in "${problems[@]:1}"; do said+=", $problem"; done
        echo "FAIL $name: $said; the runner said:"
        sed 's/^/    /' "$repo/output"
    fi
done <<< "$cases"

[ "$bad" -eq 0 ] || { echo "ardour-runner-check: $bad case(s) misbehaved" >&2; exit 1; }
echo "ardour-runner-check: every case behaved"
