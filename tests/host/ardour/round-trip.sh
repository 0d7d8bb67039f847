#!/usr/bin/env bash
# One round trip of a plug-in through a headless Ardour 7 session, each phase a
# process of its own (session.lua says why):
#   create   a session with a stereo track; its take files become the input
#   insert   the plug-in goes on the track; saved
#   default  renders the track with the plug-in at its defaults
#   render   sets one parameter, saves, renders
#   verify   reopens the saved session in a new process and renders again
# Each render is Ardour's bounce of the track through its processors (session.lua says
# why not its export).
# It then checks that the parameter changed the sound and that the reopened session
# sounds as the saved one did.
#
# usage: round-trip.sh [-t lv2|vst3] [-p NAME=VALUE] -w WORKDIR PLUGIN in.wav
#   PLUGIN  the LV2 URI, or the VST3 plug-in's name
#   -p      the control to set: for the LV2 its property's suffix (zevraDrive), for
#           the VST3 the parameter's title (Drive, normalised 0..1)
# environment: LV2_PATH or VST3_PATH (absolute; the folder holding the .vst3 bundle);
#   RT_TOLERANCE_DB: the largest render-against-reload difference that counts as
#   restored (default -60 dBFS: filters that glided to a value differ by about -70 dBFS
#   from filters restored at it, a lost state by about -10 dBFS); RT_SESSION_TOOL: the
#   session tool to run (default /usr/lib/ardour7/luasession), e.g. a script that runs
#   it under a debugger
# Exit status: 0 passed, 1 failed, 2 usage; a phase that crashed prints
#   "round-trip: CRASH in <phase> (exit status N)" (134 abort, 139 segmentation fault).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
type=lv2 param= work=
while getopts "t:p:w:" option; do
    case $option in
        t) type=$OPTARG ;; p) param=$OPTARG ;; w) work=$OPTARG ;;
        *) sed -n '2,25p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] && [ -n "$work" ] || { sed -n '2,25p' "$0"; exit 2; }
plugin=$1 input=$2

lua_tool=${RT_SESSION_TOOL:-/usr/lib/ardour7/luasession}
ardour_lib=/usr/lib/ardour7
[ -x "$lua_tool" ] || { echo "round-trip: $lua_tool not found (Debian package ardour)"; exit 2; }
command -v sox > /dev/null || { echo "round-trip: sox not found"; exit 2; }

case $type in
    lv2) rt_type=LV2 ;;
    vst3) rt_type=VST3; [ -n "${VST3_PATH:-}" ] || { echo "round-trip: set VST3_PATH"; exit 2; } ;;
    *) echo "round-trip: -t takes lv2 or vst3"; exit 2 ;;
esac

mkdir -p "$work"
work=$(cd "$work" && pwd)

# Ardour's configuration and plug-in cache stay inside the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME"
cat > "$XDG_CONFIG_HOME/ardour7/config" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-vst3" value="${VST3_PATH:-}"/>
  </Config>
</Ardour>
EOF

# Headless Ardour loads only the VST3 bundles its scanner has cached, and takes a
# cached scan only when it is newer than the module, to the second: a bundle copied or
# built within the last second would be passed over as "not found".
if [ $rt_type = VST3 ]; then
    newest=$(find "$VST3_PATH"/ -name '*.so' -printf '%T@\n' | sort -n | tail -1)
    while [ -n "$newest" ] && [ "$(date +%s)" -le "${newest%.*}" ]; do sleep 0.2; done
    LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -q -f "$VST3_PATH"/*.vst3 \
        || { echo "round-trip: the VST3 scan failed"; exit 1; }
fi

rate=$(soxi -r "$input") frames=$(soxi -s "$input") channels=$(soxi -c "$input")
pre=$rate   # one second of silence before the region
export RT_DIR="$work/session" RT_NAME=round-trip RT_RATE=$rate RT_TYPE=$rt_type RT_PLUGIN="$plugin" \
       RT_PARAM="${param%%=*}" RT_VALUE="${param#*=}" RT_FRAMES=$frames RT_PRE=$pre
[ -n "$param" ] || RT_VALUE=0

run_phase() {
    local log="$work/$1.log" status=0 attempt
    for attempt in 1 2; do
        status=0
        LD_LIBRARY_PATH="$ardour_lib" ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
        ARDOUR_DLL_PATH="$ardour_lib" RT_PHASE=$1 \
            timeout 300 "$lua_tool" "$here/session.lua" > "$log" 2>&1 || status=$?
        # Ardour's session tool now and then dies while starting up, or its placeholder
        # take fails, on a loaded machine; the create phase loads no plug-in and starts
        # again from nothing.
        [ $status -ne 0 ] && [ "$1" = create ] && [ $attempt = 1 ] || break
        echo "round-trip: creating the session failed (exit status $status); once more:"
        grep '^RT: FAIL' "$log" || true
        rm -rf "$RT_DIR"
    done
    if [ $status -ne 0 ] && ! grep -q '^RT: FAIL' "$log"; then
        echo "round-trip: CRASH in $1 (exit status $status)"
        tail -5 "$log"
        exit 1
    fi
    if [ $status -ne 0 ]; then
        echo "round-trip: phase $1 failed:"
        tail -5 "$log"
        exit 1
    fi
}

run_phase create
left=$(sed -n 's/^RT: source 0 //p' "$work/create.log")
right=$(sed -n 's/^RT: source 1 //p' "$work/create.log")
[ "$channels" = 1 ] && second=1 || second=2
sox -V1 -q "$input" -e floating-point -b 32 "$left" remix 1
sox -V1 -q "$input" -e floating-point -b 32 "$right" remix $second
rm -f "$RT_DIR"/peaks/*

for phase in insert default render verify; do
    run_phase $phase
done

# Each phase's render is one file per channel, covering the input's span.
for phase in default render verify; do
    mapfile -t files < <(sed -n 's/^RT: rendered [0-9]* //p' "$work/$phase.log")
    [ ${#files[@]} -gt 0 ] && [ -f "${files[0]}" ] || { echo "round-trip: the $phase render is missing"; exit 1; }
    if [ ${#files[@]} -gt 1 ]; then
        sox -V1 -q -M "${files[@]}" "$work/$phase.wav"
    else
        sox -V1 -q "${files[0]}" "$work/$phase.wav"
    fi
done

peak_difference() { sox -V1 -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }'; }
effect=$(peak_difference "$work/default.wav" "$work/render.wav")
restored=$(peak_difference "$work/render.wav" "$work/verify.wav")
tolerance=${RT_TOLERANCE_DB:--60}
echo "round-trip: default against render $effect dBFS, render against reload $restored dBFS"
# A difference sox did not measure would read as "changed" below.
if [ -z "$effect" ] || [ -z "$restored" ]; then
    echo "round-trip: sox gave no peak level for a difference between the renders"
    exit 1
fi

if [ -n "$param" ] && [ "$effect" = "-inf" ]; then
    echo "round-trip: setting ${param%%=*} did not change the sound"
    exit 1
fi

if ! awk -v d="$restored" -v t="$tolerance" 'BEGIN { exit ! (d == "-inf" || d + 0 < t + 0) }'; then
    echo "round-trip: the reopened session does not sound as the saved one did"
    exit 1
fi

echo "round-trip: passed"
