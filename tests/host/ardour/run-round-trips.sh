#!/usr/bin/env bash
# Runs the plug-in's Ardour round trip (round-trip.sh) RUNS times for the LV2 and RUNS
# times for the VST3, the two formats side by side, and passes only when every one of
# those runs reported that it passed: a run that crashed or failed, or a lane of runs
# that died before reporting them all, fails it. Run it on a live X display (the stage
# runs it under xvfb-run), as a desktop host has one.
#
# usage: run-round-trips.sh ARTEFACTS_DIR [RUNS]
#   ARTEFACTS_DIR  the build's ZEVRA_artefacts/<config> folder (holds VST3/ and LV2/)
#   RUNS           runs per format (default 20)
# The scratch folder (bundles, HOME, sessions) is removed at the end; the logs of a
# failed run are kept under build/ardour-round-trips/.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then sed -n '2,12p' "$0" >&2; exit 2; fi
artefacts=$(cd "$1" && pwd)
runs=${2:-20}
# No runs at all would pass without having tried anything.
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "run-round-trips: RUNS must be a whole number above 0, not '$runs'" >&2; exit 2; }
lv2_uri=https://kivdsp.example/zevra
kept="$here/../../../build/ardour-round-trips"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-ardour.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$scratch/vst3" "$scratch/lv2" "$scratch/home"
cp -R --preserve=timestamps "$artefacts/VST3/ZEVRA.vst3" "$scratch/vst3/"
cp -R --preserve=timestamps "$artefacts/LV2/ZEVRA.lv2" "$scratch/lv2/"
# The plug-in writes its preset folders under HOME: a folder of the run's own.
export HOME="$scratch/home"

# Two seconds of a stereo chord with a little noise: the drive changes it audibly.
sox -V1 -n -r 48000 -c 2 -b 24 "$scratch/in.wav" synth 2 sine 110 sine 165 whitenoise vol 0.4 remix 1,3 2,3

# lane FORMAT: every run of one format, one after another; prints a line per run.
lane() {
    local format=$1 i work result
    for i in $(seq 1 "$runs"); do
        work="$scratch/$format-$i"
        if [ "$format" = lv2 ]; then
            LV2_PATH="$scratch/lv2" "$here/round-trip.sh" -t lv2 -p zevraDrive=8 -w "$work" \
                "$lv2_uri" "$scratch/in.wav" > "$work.out" 2>&1 && result=passed || result=failed
        else
            VST3_PATH="$scratch/vst3" "$here/round-trip.sh" -t vst3 -p Drive=0.8 -w "$work" \
                ZEVRA "$scratch/in.wav" > "$work.out" 2>&1 && result=passed || result=failed
        fi
        grep -q '^round-trip: CRASH' "$work.out" && result=crashed
        echo "$format run $i: $result $(grep '^round-trip: ' "$work.out" | grep -v 'creating the session\|passed' | head -1)"
        # A round trip that stopped before making its work folder still leaves its output;
        # keeping what there is must not end the lane.
        if [ $result != passed ]; then
            rm -rf "${kept:?}/$format-$i"
            mkdir -p "$kept/$format-$i"
            if [ -d "$work" ]; then cp -R "$work/." "$kept/$format-$i/"; fi
            cp "$work.out" "$kept/$format-$i/round-trip.out"
        fi
        rm -rf "$work"
    done
}

# A lane can die part-way (killed for memory, an error of its own): it then reports
# fewer runs than asked for, and only its exit status tells.
lane lv2 > "$scratch/lv2.results" &
lv2_lane=$!
lane vst3 > "$scratch/vst3.results" &
vst3_lane=$!
lv2_status=0 vst3_status=0
wait "$lv2_lane" || lv2_status=$?
wait "$vst3_lane" || vst3_status=$?

touch "$scratch/lv2.results" "$scratch/vst3.results"
cat "$scratch/lv2.results" "$scratch/vst3.results"
# count PATTERN FILE...: the lines that match, 0 for none (grep -c fails on none).
count() { local pattern=$1; shift; awk -v p="$pattern" '$0 ~ p { n++ } END { print n + 0 }' "$@"; }
crashed=$(count ': crashed' "$scratch/lv2.results" "$scratch/vst3.results")
failed=$(count ': failed' "$scratch/lv2.results" "$scratch/vst3.results")
shopt -s nullglob
outputs=("$scratch"/*.out)
shopt -u nullglob
retried=$(count '^round-trip: creating the session failed' /dev/null "${outputs[@]}")
echo "ardour round trips: $runs LV2 and $runs VST3 runs, $crashed crashed, $failed failed" \
    "($retried session creations, which load no plug-in, tried a second time)"

# complete FORMAT STATUS: whether the lane ended well having reported each of its runs,
# in order, once; says what it saw when not. Whether those runs passed is counted above.
complete() {
    local format=$1 status=$2 reported lines extra=
    reported=$(awk -v f="$format" '$0 ~ "^" f " run " NR ": (passed|failed|crashed)( |$)" { n++ } END { print n + 0 }' \
        "$scratch/$format.results")
    lines=$(awk 'END { print NR }' "$scratch/$format.results")
    if [ "$status" -eq 0 ] && [ "$reported" -eq "$runs" ] && [ "$lines" -eq "$runs" ]; then return 0; fi
    [ "$lines" -eq "$reported" ] || extra=" in $lines lines"
    echo "$format: $reported of $runs runs reported$extra; the lane ended with status $status" >&2
    return 1
}
verdict=0
complete lv2 "$lv2_status" || verdict=1
complete vst3 "$vst3_status" || verdict=1
passed=$(count '^(lv2|vst3) run [0-9]+: passed( |$)' "$scratch/lv2.results" "$scratch/vst3.results")
[ "$crashed" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -eq $((2 * runs)) ] || verdict=1
if [ "$verdict" -ne 0 ]; then
    echo "ardour round trips: $passed of $((2 * runs)) runs passed" >&2
    if [ $((crashed + failed)) -gt 0 ]; then echo "the logs are in $kept" >&2; fi
    exit 1
fi
