#!/usr/bin/env bash
# Installs everything ZEVRA needs to build and test on Debian 12: the JUCE
# package with its build dependencies, the test and benchmark libraries, the
# virtual display for GUI tests, and the fonts from npm (pinned in package.json).
# Packages named as arguments are installed too (a test stage's own tools).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libgl-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev liblilv-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth openbox x11-utils
    locales
    fonts-dejavu-core fonts-droid-fallback   # Greek and CJK for preset names the embedded font lacks
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js may come from elsewhere (e.g. a NodeSource build that bundles npm and
# conflicts with Debian's npm package): only the commands matter.
command -v node > /dev/null || missing+=(nodejs)
command -v npm > /dev/null || missing+=(npm)

# The package manager's locks: dpkg's own two, the package lists' (apt-get update) and the
# download cache's. An updater that starts after boot holds them for minutes. The script
# waits for all four itself, up to ZEVRA_APT_LOCK_WAIT_SECONDS in all (ten minutes), in
# sleeps of at most apt_lock_poll_seconds, and says what it waits for; apt-get is told
# not to wait at all (below), so those sleeps are the whole wait. The budget is counted in
# the seconds the sleeps were given, not on the clock, so a machine slowed by other work
# never has its wait cut short by its own slowness.
# ZEVRA_APT_ROOT and ZEVRA_APT_LOCK_TABLE let a test point the lock files and the table of
# held locks at files of its own; both are only read.
apt_root=${ZEVRA_APT_ROOT:-}
apt_lock_table=${ZEVRA_APT_LOCK_TABLE:-/proc/locks}
apt_lock_files=("$apt_root/var/lib/dpkg/lock-frontend" "$apt_root/var/lib/dpkg/lock"
                "$apt_root/var/lib/apt/lists/lock" "$apt_root/var/cache/apt/archives/lock")
apt_lock_wait_seconds=${ZEVRA_APT_LOCK_WAIT_SECONDS:-600}
apt_lock_poll_seconds=5
if ! [[ $apt_lock_wait_seconds =~ ^[0-9]{1,6}$ ]]; then
    echo "setup-deps: ZEVRA_APT_LOCK_WAIT_SECONDS must be a whole number of seconds, not \"$apt_lock_wait_seconds\"." >&2
    exit 2
fi
apt_lock_wait_seconds=$((10#$apt_lock_wait_seconds))
apt_lock_seconds_left=$apt_lock_wait_seconds

# Prints "<major> <minor>" of the device the kernel's table of locks names <file> by: that
# of the mount the file lies on. On an overlay whose layers lie on different filesystems,
# stat gives a file the device of its layer instead; on any other filesystem the two
# agree, so stat answers where findmnt cannot (a chroot's mount table, which does not
# list its root), and findmnt's complaint is not shown each time the locks are looked at.
lock_file_device() {
    local major minor
    if IFS=': ' read -r major minor < <(findmnt -no MAJ:MIN -T "$1" 2> /dev/null) \
       && [[ $major =~ ^[0-9]+$ && $minor =~ ^[0-9]+$ ]]; then
        echo "$major $minor"
    else
        stat -L -c '%Hd %Ld' "$1"
    fi
}

# Prints "process <pid> (<name>)" for a holder of one of those locks, or nothing when
# they are all free. apt and dpkg lock with fcntl, which the kernel's table of locks lists
# by device and inode ("<major>:<minor>:<inode>", the device numbers in hex), so nothing
# is locked (or installed) to find out.
apt_lock_holder() {
    local file major minor inode pid
    [ -r "$apt_lock_table" ] || return 0
    for file in "${apt_lock_files[@]}"; do
        [ -e "$file" ] || continue
        read -r major minor < <(lock_file_device "$file") || continue
        inode=$(stat -L -c %i "$file") || continue
        pid=$(awk -v key="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
                  '$2 != "->" && $6 == key { print $5; exit }' "$apt_lock_table")
        [ -n "$pid" ] || continue
        if [ -r "/proc/$pid/comm" ]; then
            echo "process $pid ($(< "/proc/$pid/comm"))"
        else
            echo "another process"
        fi
        return 0
    done
}

# pause_for_lock <holder> [<announcement>]: waits one poll interval (or what is left of
# the budget, when that is less) for a lock <holder> holds, saying the announcement first,
# or stops the script when the budget is spent.
pause_for_lock() {
    local seconds=$((apt_lock_seconds_left < apt_lock_poll_seconds ? apt_lock_seconds_left : apt_lock_poll_seconds))
    if [ "$seconds" -le 0 ]; then
        echo "setup-deps: the package manager is still locked by $1 after waiting" \
             "$apt_lock_wait_seconds s; let it finish (or stop it), then run this again." >&2
        exit 1
    fi
    [ -z "${2:-}" ] || echo "$2"
    apt_lock_seconds_left=$((apt_lock_seconds_left - seconds))
    sleep "$seconds"
}

# Returns once none of the locks is held, saying what it waits for (again each minute);
# stops the script when the budget is spent.
wait_for_apt_locks() {
    local holder announcement announced="" waitsSinceAnnounced=0
    while holder=$(apt_lock_holder) && [ -n "$holder" ]; do
        announcement=""
        if [ "$holder" != "$announced" ] || [ "$waitsSinceAnnounced" -ge $((60 / apt_lock_poll_seconds)) ]; then
            announcement="Waiting for the package manager: $holder holds its lock (giving up in $apt_lock_seconds_left s)..."
            announced=$holder
            waitsSinceAnnounced=0
        fi
        pause_for_lock "$holder" "$announcement"
        waitsSinceAnnounced=$((waitsSinceAnnounced + 1))
    done
    [ -z "$announced" ] || echo "The package manager is free; going on."
}

# Whether apt-get's messages (in $apt_errors) say that another program holds one of its
# locks: "Could not get lock <file>. It is held by process <pid> (<name>)" (older apt:
# "Could not get lock <file> - open (11: Resource temporarily unavailable)"), or "Unable
# to acquire the dpkg frontend lock (<file>), is another process using it?". apt-get runs
# with C messages (below), so these are the words whatever the user's language. A lock
# file apt cannot even open ("Could not open lock file <file> - open (13: Permission
# denied)", then "…, are you root?") names the same files but is no contention: waiting
# cannot help, so it is not one.
apt_lock_was_held() {
    grep -qE '^E: Could not get lock |is another process using it\?' "$apt_errors"
}

# apt_get <arguments>: apt-get as root once the locks are free. Another program can take
# a lock between the check and apt-get's own start; apt-get then says the lock is held and
# runs again after one more wait. DPkg::Lock::Timeout=0 keeps apt-get from waiting for
# dpkg's locks itself (as a machine's apt.conf may ask), on top of the script's own wait,
# which it would make longer than the budget says. Any other failure stops the script at
# once, after apt's own messages.
apt_get() {
    local status
    while true; do
        wait_for_apt_locks
        status=0
        { $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C LANGUAGE= apt-get \
              -o DPkg::Lock::Timeout=0 \
              "$@" 2>&1 1>&3 3>&- | tee "$apt_errors" >&2; } 3>&1 || status=$?
        [ "$status" -ne 0 ] || return 0
        if ! apt_lock_was_held; then
            echo "setup-deps: apt-get $1 failed with status $status (its messages are above)." >&2
            exit 1
        fi
        pause_for_lock "another program (apt-get names it above)" \
                       "Waiting for the package manager: apt-get found its lock taken..."
    done
}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
    apt_errors=$(mktemp)
    trap 'rm -f "$apt_errors"' EXIT
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The host-chunk tests also run under a locale that writes a decimal comma, as a German
# desktop's host runs the plug-in (the locales package brings its definition).
decimal_comma_locale=de_DE.UTF-8
# grep reads the whole list (no -q): one that stops at the first match leaves "locale -a"
# to die of SIGPIPE on a long list, and under pipefail the locale would count as missing.
has_decimal_comma_locale() { locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' > /dev/null; }
if ! has_decimal_comma_locale; then
    $SUDO localedef -i de_DE -c -f UTF-8 "$decimal_comma_locale" || true
    if ! has_decimal_comma_locale; then
        echo "setup-deps: could not generate the locale $decimal_comma_locale (localedef's messages are above)." >&2
        exit 1
    fi
fi

if [ ! -f node_modules/@expo-google-fonts/montserrat/500Medium/Montserrat_500Medium.ttf ] \
   || [ ! -f node_modules/@expo-google-fonts/jost/900Black/Jost_900Black.ttf ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
