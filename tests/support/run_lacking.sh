#!/bin/sh
# Runs a QtTest suite where the machine lacks what some of its cases need,
# and checks that it fails no case, crashes not, and skips with a line that
# names the need (ctest's time-out keeps it from waiting it out).
# Usage: run_lacking.sh WHERE NEED SUITE [FUNCTION...]
#   WHERE  umask002     under umask 002 (user private groups)
#          no-loopback  in a private network namespace whose loopback is down,
#                       where root is root only inside a user namespace and
#                       there is no network adapter
#          loopback     the same with the loopback up
#          untrusted    the same, as an ordinary user (root becomes user 65534
#                       for it): no folder there belongs to root or this user
#   NEED   a text that a SKIP line of the suite must hold; - for none
# Exits 77 (the tests' skip code) where no such namespace can be made.
skip=77
[ "$#" -ge 3 ] || { echo "usage: $0 umask002|no-loopback|loopback|untrusted NEED SUITE [FUNCTION...]" >&2; exit 2; }
where=$1 need=$2
shift 2
case $where in
umask002)
    out=$(umask 002 && exec "$@" 2>&1)
    ;;
no-loopback | loopback | untrusted)
    command -v unshare >/dev/null 2>&1 || { echo "SKIP: unshare is not installed"; exit $skip; }
    # Real root maps / to itself; as user 65534 the namespace's / belongs to
    # no one mapped, as it does for any ordinary user.
    as=""
    if [ "$where" = untrusted ] && [ "$(id -u)" -eq 0 ] &&
        [ "$(tr -s ' \t' ' ' </proc/self/uid_map | sed 's/^ //')" = "0 0 4294967295" ]; then
        command -v setpriv >/dev/null 2>&1 || { echo "SKIP: setpriv is not installed"; exit $skip; }
        as="setpriv --reuid=65534 --regid=65534 --clear-groups"
        $as test -x "$1" || { echo "SKIP: user 65534 cannot run $1 (a folder above it is closed to others)"; exit $skip; }
        $as test -w "${TMPDIR:-/tmp}" || { echo "SKIP: user 65534 cannot write ${TMPDIR:-/tmp}"; exit $skip; }
    fi
    if ! $as unshare -rn true 2>/dev/null; then
        echo "SKIP: private user and network namespaces are not allowed here (unshare -rn failed)"
        exit $skip
    fi
    if [ "$where" = no-loopback ]; then
        out=$(unshare -rn "$@" 2>&1)
    else
        command -v ip >/dev/null 2>&1 || { echo "SKIP: ip is not installed"; exit $skip; }
        out=$($as unshare -rn sh -c 'ip link set lo up || exit 77; exec "$@"' run_lacking "$@" 2>&1)
    fi
    ;;
*)
    echo "run_lacking: no such place: $where" >&2
    exit 2
    ;;
esac
rc=$?
printf '%s\n' "$out"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$rc" -ne 77 ] || { echo "SKIP: the loopback cannot be set up in the private namespace"; exit $skip; }
[ "$rc" -eq 0 ] || fail "the suite ended with $rc ($where)"
printf '%s\n' "$out" | grep -Eq '^Totals: [0-9]+ passed, 0 failed' || fail "no clean totals line ($where)"
if [ "$need" != - ]; then
    printf '%s\n' "$out" | grep -F -- "$need" | grep -q '^SKIP' || fail "no case skipped with \"$need\" ($where)"
fi
echo "run_lacking: $where: passed, skips named their need"
