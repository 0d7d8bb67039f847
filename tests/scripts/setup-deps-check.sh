#!/usr/bin/env bash
# How scripts/setup-deps.sh meets a busy package manager: a lock held by another program
# is waited for, for no longer than the budget it states, whether the kernel's lock table
# shows the lock or apt-get reports it in any language, and anything else stops the script
# at once with apt's own message. A copy of the script runs in a scratch folder against a
# fake apt-get and lock files of the check's own (and fake sudo, dpkg-query, node, npm,
# locale, localedef, sleep and, where a case asks, a failing findmnt), so nothing on the
# machine is asked, changed or waited for, and the outcome is the same however busy the
# machine is: the fake sleep returns at once.
#
# The fake sleep and the fake apt-get write down each wait they are asked for (apt-get
# waits out its DPkg::Lock::Timeout before it reports a held lock, as the real one does),
# so each case checks the whole wait in seconds.
#
# A lock on one of the four lock files is held by a small program of the check's own,
# with fcntl as apt and dpkg take theirs; the script then reads the kernel's own table of
# locks, or a copy of the lines the kernel lists for that program, which the fake sleep
# empties when the program is meant to let go. Either way the script finds the lock by
# the kernel's own key for the file, and looks only at the check's files, so a real
# apt lock held elsewhere on the machine does not change the outcome. Where findmnt
# cannot name the file's mount (as in a chroot), the script must still find the lock, and
# must not repeat findmnt's complaint: no case's output holds it more than once.
#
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
holder_pid=
stop_holder() {
    [ -n "$holder_pid" ] || return 0
    kill "$holder_pid" 2> /dev/null || true
    wait "$holder_pid" 2> /dev/null || true
    holder_pid=
}
trap 'stop_holder; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$scratch/repo/scripts" "$scratch/bin" "$scratch/root/var/lib/dpkg" \
         "$scratch/root/var/lib/apt/lists" "$scratch/root/var/cache/apt/archives"
cp "$here/../../scripts/setup-deps.sh" "$scratch/repo/scripts/"
touch "$scratch/root/var/lib/dpkg/lock-frontend" "$scratch/root/var/lib/dpkg/lock" \
      "$scratch/root/var/lib/apt/lists/lock" "$scratch/root/var/cache/apt/archives/lock"

# The other program: it takes a write lock on the file it is given, says "locked" and
# keeps the lock until it is stopped.
"${CC:-cc}" -o "$scratch/zevra-lock-holder" -x c - << 'SOURCE'
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    struct flock lock = { 0 };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;

    const int fd = argc == 2 ? open (argv[1], O_RDWR) : -1;

    if (fd < 0 || fcntl (fd, F_SETLK, &lock) != 0)
    {
        perror (argc == 2 ? argv[1] : "usage: zevra-lock-holder FILE");
        return 1;
    }

    puts ("locked");
    fflush (stdout);

    for (;;)
        pause();
}
SOURCE

cat > "$scratch/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
calls=$(( $(cat "$FAKE_APT_CALLS" 2>/dev/null || echo 0) + 1 ))
echo "$calls" > "$FAKE_APT_CALLS"
read -ra behaviours <<< "$FAKE_APT_BEHAVIOURS"
behaviour=${behaviours[calls - 1]:-${behaviours[-1]}}
# How long apt-get waits for dpkg's locks before it reports one held: what it is told,
# else what this machine's apt.conf says (apt's own default is 0; a machine may set more).
lock_timeout=30
for argument; do
    case $argument in DPkg::Lock::Timeout=*) lock_timeout=${argument#*=} ;; esac
done
# The language of the messages, as gettext picks it: the locale of LC_ALL, LC_MESSAGES
# or LANG, the first one set; LANGUAGE's first entry instead, unless that locale is
# exactly C or POSIX (C.UTF-8 reads LANGUAGE).
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
case $locale in
    C|POSIX) language=C ;;
    *) language=${LANGUAGE:-$locale}; language=${language%%:*} ;;
esac
case $behaviour in
    ok) exit 0 ;;
    held)
        echo "$lock_timeout" >> "$FAKE_APT_WAITS"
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
# program lets go of its lock (its lines leave the copy of the lock table).
cat > "$scratch/bin/sleep" <<'FAKE'
#!/usr/bin/env bash
echo "$1" >> "$FAKE_SLEEPS"
sleeps=$(wc -l < "$FAKE_SLEEPS")
[ -z "${FAKE_RELEASE_AFTER_SLEEPS:-}" ] || [ "$sleeps" -lt "$FAKE_RELEASE_AFTER_SLEEPS" ] || : > "$ZEVRA_APT_LOCK_TABLE"
FAKE
# findmnt fails as it does where the mount table does not list the file's mount (a
# chroot's root) when a case sets FAKE_FINDMNT=fails; else it is the real one.
real_findmnt=$(command -v findmnt)
cat > "$scratch/bin/findmnt" <<FAKE
#!/bin/sh
if [ "\${FAKE_FINDMNT:-}" = fails ]; then
    echo "findmnt: zevra-check: cannot read the mount table" >&2
    exit 1
fi
exec "$real_findmnt" "\$@"
FAKE
findmnt_complaint="zevra-check: cannot read the mount table"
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

# hold_lock FILE: starts the other program on FILE and returns once it holds the lock.
hold_lock() {
    local said=
    coproc holder { exec "$scratch/zevra-lock-holder" "$1"; }
    # shellcheck disable=SC2154 # holder_PID is set by coproc
    holder_pid=$holder_PID
    read -r -t 120 said <&"${holder[0]}" || true
    [ "$said" = locked ]
}

failures=0

# expect NAME STATUS CALLS WAITED TEXT [VARIABLE=value...]: setup-deps, run with those
# variables, must end with STATUS (0, or 1 for any failure) after CALLS calls of apt-get,
# having been asked to wait WAITED seconds in all, and its output must hold TEXT (when one
# is given; "@holder@" stands for "process <pid> (<name>)" of the other program), and
# findmnt's complaint at most once.
# The variables: the fake apt-get's FAKE_APT_BEHAVIOURS; HOLD, a lock file under the
# scratch root the other program holds; LOCK_TABLE, "kernel" for the kernel's table or
# "copy" for a copy of its lines for the other program (else an empty table);
# FAKE_RELEASE_AFTER_SLEEPS; FAKE_LOCALE_LIST; FAKE_FINDMNT; ZEVRA_APT_LOCK_WAIT_SECONDS
# (10); the language.
# With findmnt failing, the script keys the lock by stat's device, which is the kernel's
# on any filesystem but an overlay whose layers lie on different ones: where the scratch
# folder lies on such an overlay, that case is skipped.
expect() {
    local name=$1 want_status=$2 want_calls=$3 want_waited=$4 want_text=$5 status=0 calls waited complaints
    shift 5
    local -A vars=([FAKE_APT_BEHAVIOURS]=ok [HOLD]="" [LOCK_TABLE]="" [ZEVRA_APT_LOCK_WAIT_SECONDS]=10
                   [FAKE_LOCALE_LIST]="$scratch/locales-short")
    local assignment
    for assignment in "$@"; do
        vars[${assignment%%=*}]=${assignment#*=}
    done
    rm -f "$scratch/calls" "$scratch/out"
    : > "$scratch/locks"
    : > "$scratch/sleeps"
    : > "$scratch/apt-waits"
    local table="$scratch/locks" problem=
    if [ "${vars[FAKE_FINDMNT]:-}" = fails ] && [ -n "${vars[HOLD]}" ] \
       && [ "$(stat -L -c '%Hd:%Ld' "$scratch/root/${vars[HOLD]}")" != "$(findmnt -no MAJ:MIN -T "$scratch/root/${vars[HOLD]}" | tr -d ' ')" ]; then
        echo "skipped: $name (the scratch folder lies on an overlay whose layers lie on different filesystems)"
        return 0
    fi
    if [ -n "${vars[HOLD]}" ]; then
        if hold_lock "$scratch/root/${vars[HOLD]}"; then
            want_text=${want_text//@holder@/process $holder_pid ($(< "/proc/$holder_pid/comm"))}
            case ${vars[LOCK_TABLE]} in
                kernel) table=/proc/locks ;;
                copy) awk -v pid="$holder_pid" '$2 != "->" && $5 == pid' /proc/locks > "$table"
                      [ -s "$table" ] || problem="the kernel lists no lock of the other program" ;;
            esac
        else
            problem="the other program could not lock ${vars[HOLD]}"
        fi
    fi
    local environment=(FAKE_APT_CALLS="$scratch/calls" FAKE_SLEEPS="$scratch/sleeps" FAKE_APT_WAITS="$scratch/apt-waits"
                       ZEVRA_APT_ROOT="$scratch/root" ZEVRA_APT_LOCK_TABLE="$table" PATH="$scratch/bin:$PATH")
    local key
    for key in "${!vars[@]}"; do
        case $key in HOLD|LOCK_TABLE) ;; *) environment+=("$key=${vars[$key]}") ;; esac
    done
    if [ -z "$problem" ]; then
        env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C "${environment[@]}" \
            timeout 120 bash "$scratch/repo/scripts/setup-deps.sh" > "$scratch/out" 2>&1 || status=$?
    fi
    stop_holder
    [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || status=1
    calls=$(cat "$scratch/calls" 2>/dev/null || echo 0)
    waited=$(awk '{ total += $1 } END { print total + 0 }' "$scratch/sleeps" "$scratch/apt-waits")
    complaints=$(grep -cF -- "$findmnt_complaint" "$scratch/out" || true)
    [ -n "$problem" ] || [ "$complaints" -le 1 ] || problem="findmnt's complaint is shown $complaints times"
    if [ -n "$problem" ] || [ "$status" -ne "$want_status" ] || [ "$calls" -ne "$want_calls" ] \
       || [ "$waited" != "$want_waited" ] || { [ -n "$want_text" ] && ! grep -qF -- "$want_text" "$scratch/out"; }; then
        failures=$((failures + 1))
        echo "FAILED: $name: ${problem:-ended with status $status after $calls calls of apt-get and $waited s of waiting};" \
             "wanted status $want_status after $want_calls calls and $want_waited s, and the text \"$want_text\". Its output:" >&2
        sed 's/^/    /' "$scratch/out" >&2 || true
    else
        echo "ok: $name"
    fi
}

# The budget is 10 s unless a case gives another; the script sleeps 5 s at a time.
expect "an unopenable dpkg lock stops at once"           1 1 0 "Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" \
       FAKE_APT_BEHAVIOURS=denied
expect "an unopenable lists lock stops at once"          1 1 0 "Could not open lock file /var/lib/apt/lists/lock - open (13: Permission denied)" \
       FAKE_APT_BEHAVIOURS=listsdenied
expect "a missing package stops at once"                 1 2 0 "Unable to locate package zevra-no-such-package" \
       FAKE_APT_BEHAVIOURS="ok missing"
expect "a lock apt-get finds held is waited for"         0 4 10 "Waiting for the package manager: apt-get found its lock taken" \
       FAKE_APT_BEHAVIOURS="held held ok ok"
expect "a lock apt-get finds held too long stops"        1 3 10 "still locked by another program (apt-get names it above) after waiting 10 s" \
       FAKE_APT_BEHAVIOURS=held
expect "a lock apt-get finds held at update and again at install shares one budget" 1 4 10 "still locked by another program (apt-get names it above) after waiting 10 s" \
       FAKE_APT_BEHAVIOURS="held ok held"
expect "a lock held while apt speaks German is waited for" 0 3 5 "Waiting for the package manager: apt-get found its lock taken" \
       FAKE_APT_BEHAVIOURS="held ok ok" LANG=de_DE.UTF-8 LANGUAGE=de_DE:de
expect "dpkg's frontend lock in the kernel's table too long stops" 1 0 10 "still locked by @holder@ after waiting 10 s" \
       HOLD=var/lib/dpkg/lock-frontend LOCK_TABLE=kernel
expect "dpkg's lock in the lock table is waited for"     0 2 10 "Waiting for the package manager: @holder@ holds its lock (giving up in 10 s)" \
       HOLD=var/lib/dpkg/lock LOCK_TABLE=copy FAKE_RELEASE_AFTER_SLEEPS=2
expect "the lists' lock in the kernel's table stops at a budget of 7 s" 1 0 7 "Waiting for the package manager: @holder@ holds its lock (giving up in 7 s)" \
       HOLD=var/lib/apt/lists/lock LOCK_TABLE=kernel ZEVRA_APT_LOCK_WAIT_SECONDS=7
expect "a lock held past a minute is announced again with what is left of the budget" 1 0 70 "@holder@ holds its lock (giving up in 10 s)" \
       HOLD=var/lib/dpkg/lock-frontend LOCK_TABLE=kernel ZEVRA_APT_LOCK_WAIT_SECONDS=70
expect "a lock is found where findmnt cannot name the mount" 1 0 10 "still locked by @holder@ after waiting 10 s" \
       HOLD=var/lib/dpkg/lock LOCK_TABLE=kernel FAKE_FINDMNT=fails
expect "the download cache's lock in the lock table is waited for" 0 2 5 "The package manager is free; going on." \
       HOLD=var/cache/apt/archives/lock LOCK_TABLE=copy FAKE_RELEASE_AFTER_SLEEPS=1
expect "the German locale is found in a long list"       0 2 0 "" \
       FAKE_LOCALE_LIST="$scratch/locales-long"

[ "$failures" -eq 0 ]
