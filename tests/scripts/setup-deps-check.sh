#!/usr/bin/env bash
# How scripts/setup-deps.sh meets apt-get's failures: a lock held by another program is
# waited for, anything else stops the script at once with apt's own message. A copy of
# the script runs in a scratch folder against a fake apt-get (and fake sudo, dpkg-query,
# node, npm, locale and localedef, so nothing on the machine is asked or changed); the
# fake answers each call with the next behaviour of its case:
#   ok        succeeds
#   held      "Could not get lock … It is held by process …", as when an updater runs
#   denied    "Could not open lock file … (13: Permission denied)", as a root user
#             without real rights gets in some containers: no lock is held
#   listsdenied  the same for the package lists' lock
#   missing   "Unable to locate package …"
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-setup-deps-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$scratch/repo/scripts" "$scratch/bin"
cp "$here/../../scripts/setup-deps.sh" "$scratch/repo/scripts/"

cat > "$scratch/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
calls=$(( $(cat "$FAKE_APT_CALLS" 2>/dev/null || echo 0) + 1 ))
echo "$calls" > "$FAKE_APT_CALLS"
read -ra behaviours <<< "$FAKE_APT_BEHAVIOURS"
behaviour=${behaviours[calls - 1]:-${behaviours[-1]}}
case $behaviour in
    ok) exit 0 ;;
    held)
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
        echo "N: Be aware that removing the lock file is not a solution and may break your system." >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2 ;;
    denied)
        echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?" >&2 ;;
    listsdenied)
        echo "E: Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2 ;;
    missing)
        echo "E: Unable to locate package zevra-no-such-package" >&2 ;;
esac
exit 100
FAKE
printf '#!/bin/sh\nexec "$@"\n' > "$scratch/bin/sudo"
printf '#!/bin/sh\nexit 1\n' > "$scratch/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/node"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/npm"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/localedef"
printf '#!/bin/sh\necho C.utf8; echo de_DE.utf8\n' > "$scratch/bin/locale"
chmod +x "$scratch/bin/"*

failures=0

# expect NAME BEHAVIOURS STATUS CALLS TEXT: setup-deps must end with STATUS (0, or 1 for
# any failure) after CALLS calls of apt-get, and its output must hold TEXT.
expect() {
    local name=$1 behaviours=$2 want_status=$3 want_calls=$4 want_text=$5 status=0 calls
    rm -f "$scratch/calls"
    FAKE_APT_BEHAVIOURS=$behaviours FAKE_APT_CALLS=$scratch/calls ZEVRA_APT_LOCK_WAIT_SECONDS=3 \
        PATH="$scratch/bin:$PATH" timeout 120 bash "$scratch/repo/scripts/setup-deps.sh" > "$scratch/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || status=1
    calls=$(cat "$scratch/calls" 2>/dev/null || echo 0)
    if [ "$status" -ne "$want_status" ] || [ "$calls" -ne "$want_calls" ] || ! grep -qF -- "$want_text" "$scratch/out"; then
        failures=$((failures + 1))
        echo "FAILED: $name: ended with status $status after $calls calls of apt-get;" \
             "wanted status $want_status after $want_calls calls and the text \"$want_text\". Its output:" >&2
        sed 's/^/    /' "$scratch/out" >&2
    else
        echo "ok: $name"
    fi
}

expect "an unopenable dpkg lock stops at once"  denied         1 1 "Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)"
expect "an unopenable lists lock stops at once" listsdenied    1 1 "Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)"
expect "a missing package stops at once"        "ok missing"   1 2 "Unable to locate package zevra-no-such-package"
expect "a held lock is waited for"              "held ok ok"   0 3 "Waiting for the package manager"
expect "a lock held too long stops the wait"    held           1 2 "still locked"

[ "$failures" -eq 0 ]
