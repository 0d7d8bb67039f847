#!/usr/bin/env bash
# How scripts/setup-deps.sh meets a busy package manager: a lock held by another program
# is waited for, whether the kernel's lock table shows it or apt-get reports it in any
# language, and anything else stops the script at once with apt's own message. A copy of
# the script runs in a scratch folder against a fake apt-get, fake lock files and a fake
# lock table (and fake sudo, dpkg-query, node, npm, locale, localedef and sleep), so nothing
# on the machine is asked, changed or waited for, and the outcome is the same however
# busy the machine is: the script counts its wait in sleeps, which the fake answers at once.
# The fake apt-get answers each call with the next behaviour of its case:
#   ok        succeeds
#   held      "Could not get lock … It is held by process …", as when an updater runs,
#             in German when its messages would be (as apt-get's own are)
#   denied    "Could not open lock file … (13: Permission denied)", as a root user
#             without real rights gets in some containers: no lock is held
#   listsdenied  the same for the package lists' lock
#   missing   "Unable to locate package …"
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zevra-setup-deps-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$scratch/repo/scripts" "$scratch/bin" "$scratch/root/var/lib/dpkg" \
         "$scratch/root/var/lib/apt/lists" "$scratch/root/var/cache/apt/archives"
cp "$here/../../scripts/setup-deps.sh" "$scratch/repo/scripts/"
touch "$scratch/root/var/lib/dpkg/lock-frontend" "$scratch/root/var/lib/dpkg/lock" \
      "$scratch/root/var/lib/apt/lists/lock" "$scratch/root/var/cache/apt/archives/lock"

cat > "$scratch/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
calls=$(( $(cat "$FAKE_APT_CALLS" 2>/dev/null || echo 0) + 1 ))
echo "$calls" > "$FAKE_APT_CALLS"
read -ra behaviours <<< "$FAKE_APT_BEHAVIOURS"
behaviour=${behaviours[calls - 1]:-${behaviours[-1]}}
# The language of the messages, as gettext picks it: LANGUAGE unless the locale is C.
language=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
case $language in C|C.*|POSIX) ;; *) language=${LANGUAGE:-$language} ;; esac
case $behaviour in
    ok) exit 0 ;;
    held)
        case $language in
            de*)
                echo "E: Sperre /var/lib/dpkg/lock-frontend konnte nicht erlangt werden. Sie wird von Prozess 4242 (unattended-upgr) gehalten." >&2
                echo "E: Erlangen der Sperre für die Dpkg-Oberfläche (/var/lib/dpkg/lock-frontend) nicht möglich; wird sie von einem anderen Prozess verwendet?" >&2 ;;
            *)
                echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
                echo "N: Be aware that removing the lock file is not a solution and may break your system." >&2
                echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2 ;;
        esac ;;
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
# The fake sleep returns at once; after FAKE_RELEASE_AFTER_SLEEPS of them the other
# program lets go of its lock (its line leaves the lock table).
cat > "$scratch/bin/sleep" <<'FAKE'
#!/usr/bin/env bash
sleeps=$(( $(cat "$FAKE_SLEEPS" 2>/dev/null || echo 0) + 1 ))
echo "$sleeps" > "$FAKE_SLEEPS"
[ -z "${FAKE_RELEASE_AFTER_SLEEPS:-}" ] || [ "$sleeps" -lt "$FAKE_RELEASE_AFTER_SLEEPS" ] || : > "$ZEVRA_APT_LOCK_TABLE"
FAKE
printf '#!/bin/sh\nexec "$@"\n' > "$scratch/bin/sudo"
printf '#!/bin/sh\nexit 1\n' > "$scratch/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/node"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/npm"
printf '#!/bin/sh\nexit 0\n' > "$scratch/bin/localedef"
printf '#!/bin/sh\nexec cat "$FAKE_LOCALE_LIST"\n' > "$scratch/bin/locale"
chmod +x "$scratch/bin/"*

# The locale lists "locale -a" prints: a short one, and one of a machine with every
# locale (a megabyte, far more than a pipe holds) whose German entry comes first.
printf 'C\nC.utf8\nde_DE.utf8\nPOSIX\n' > "$scratch/locales-short"
{ echo de_DE.utf8; seq -f "xx_XX%.0f.utf8" 100000; } > "$scratch/locales-long"

# A line of the kernel's lock table in which this script's own process holds dpkg's
# frontend lock (a POSIX lock, named by the file's device numbers in hex and inode).
read -r major minor inode < <(stat -c '%Hd %Ld %i' "$scratch/root/var/lib/dpkg/lock-frontend")
held_by_us=$(printf '1: POSIX  ADVISORY  WRITE %d %02x:%02x:%s 0 EOF' "$$" "$major" "$minor" "$inode")
holder="process $$ ($(< "/proc/$$/comm"))"

failures=0

# expect NAME STATUS CALLS TEXT [VARIABLE=value...]: setup-deps, run with those variables
# (the fake apt-get's FAKE_APT_BEHAVIOURS; LOCK_TABLE, the table's text, empty unless
# given; FAKE_RELEASE_AFTER_SLEEPS; FAKE_LOCALE_LIST; the language), must end with STATUS
# (0, or 1 for any failure) after CALLS calls of apt-get, and its output must hold TEXT
# (when one is given).
expect() {
    local name=$1 want_status=$2 want_calls=$3 want_text=$4 status=0 calls
    shift 4
    local -A vars=([FAKE_APT_BEHAVIOURS]=ok [LOCK_TABLE]= [FAKE_LOCALE_LIST]="$scratch/locales-short")
    local assignment
    for assignment in "$@"; do
        vars[${assignment%%=*}]=${assignment#*=}
    done
    rm -f "$scratch/calls" "$scratch/sleeps"
    printf '%s\n' "${vars[LOCK_TABLE]}" > "$scratch/locks"
    local environment=(FAKE_APT_CALLS="$scratch/calls" FAKE_SLEEPS="$scratch/sleeps"
                       ZEVRA_APT_ROOT="$scratch/root" ZEVRA_APT_LOCK_TABLE="$scratch/locks"
                       ZEVRA_APT_LOCK_WAIT_SECONDS=10 PATH="$scratch/bin:$PATH")
    local key
    for key in "${!vars[@]}"; do
        [ "$key" = LOCK_TABLE ] || environment+=("$key=${vars[$key]}")
    done
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C "${environment[@]}" \
        timeout 120 bash "$scratch/repo/scripts/setup-deps.sh" > "$scratch/out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || status=1
    calls=$(cat "$scratch/calls" 2>/dev/null || echo 0)
    if [ "$status" -ne "$want_status" ] || [ "$calls" -ne "$want_calls" ] \
       || { [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$scratch/out"; }; then
        failures=$((failures + 1))
        echo "FAILED: $name: ended with status $status after $calls calls of apt-get;" \
             "wanted status $want_status after $want_calls calls and the text \"$want_text\". Its output:" >&2
        sed 's/^/    /' "$scratch/out" >&2
    else
        echo "ok: $name"
    fi
}

# The budget of 10 s is two waits of 5 s.
expect "an unopenable dpkg lock stops at once"           1 1 "Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" \
       FAKE_APT_BEHAVIOURS=denied
expect "an unopenable lists lock stops at once"          1 1 "Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)" \
       FAKE_APT_BEHAVIOURS=listsdenied
expect "a missing package stops at once"                 1 2 "Unable to locate package zevra-no-such-package" \
       FAKE_APT_BEHAVIOURS="ok missing"
expect "a lock apt-get finds held is waited for"         0 4 "Waiting for the package manager: apt-get found its lock taken" \
       FAKE_APT_BEHAVIOURS="held held ok ok"
expect "a lock apt-get finds held too long stops"        1 3 "still locked" \
       FAKE_APT_BEHAVIOURS=held
expect "a lock held while apt speaks German is waited for" 0 3 "Waiting for the package manager: apt-get found its lock taken" \
       FAKE_APT_BEHAVIOURS="held ok ok" LANG=de_DE.UTF-8 LANGUAGE=de_DE:de
expect "a lock in the lock table is waited for"          0 2 "Waiting for the package manager: $holder holds its lock" \
       LOCK_TABLE="$held_by_us" FAKE_RELEASE_AFTER_SLEEPS=2
expect "a lock in the lock table too long stops"         1 0 "still locked by $holder after waiting 10 s" \
       LOCK_TABLE="$held_by_us"
expect "the German locale is found in a long list"       0 2 "" \
       FAKE_LOCALE_LIST="$scratch/locales-long"

[ "$failures" -eq 0 ]
