#!/usr/bin/env bash
# Runs the plug-in's Ardour round trip (round-trip.sh) RUNS times for the LV2 and RUNS
# times for the VST3, the two formats side by side, and fails when any run crashed or
# failed. Run it on a live X display (the stage runs it under xvfb-run), as a desktop
# host has one.
#
# usage: run-round-trips.sh ARTEFACTS_DIR [RUNS]
#   ARTEFACTS_DIR  the build's ZEVRA_artefacts/<config> folder (holds VST3/ and LV2/)
#   RUNS           runs per format (default 20)
# The scratch folder (bundles, HOME, sessions) is removed at the end; the logs of a
# failed run are kept under build/ardour-round-trips/.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
artefacts=$(cd "$1" && pwd)
runs=${2:-20}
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
        if [ $result != passed ]; then
            mkdir -p "$kept"
            rm -rf "${kept:?}/$format-$i"
            cp -R "$work" "$kept/$format-$i"
            cp "$work.out" "$kept/$format-$i/round-trip.out"
        fi
        rm -rf "$work"
    done
}

lane lv2 > "$scratch/lv2.results" &
lane vst3 > "$scratch/vst3.results" &
wait

cat "$scratch/lv2.results" "$scratch/vst3.results"
# count PATTERN FILE...: the lines that match, 0 for none (grep -c fails on none).
count() { local pattern=$1; shift; awk -v p="$pattern" '$0 ~ p { n++ } END { print n + 0 }' "$@"; }
crashed=$(count ': crashed' "$scratch/lv2.results" "$scratch/vst3.results")
failed=$(count ': failed' "$scratch/lv2.results" "$scratch/vst3.results")
retried=$(count '^round-trip: creating the session failed' "$scratch"/*.out)
echo "ardour round trips: $runs LV2 and $runs VST3 runs, $crashed crashed, $failed failed" \
    "($retried session creations, which load no plug-in, tried a second time)"
[ "$crashed" -eq 0 ] && [ "$failed" -eq 0 ] || { echo "the logs are in $kept" >&2; exit 1; }
