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
#   NEED   a text that a SKIP line of the suite must hold; - for none
# Exits 77 (the tests' skip code) where no such namespace can be made.
skip=77
[ "$#" -ge 3 ] || { echo "usage: $0 umask002|no-loopback|loopback NEED SUITE [FUNCTION...]" >&2; exit 2; }
where=$1 need=$2
shift 2
case $where in
umask002)
    out=$(umask 002 && exec "$@" 2>&1)
    ;;
no-loopback | loopback)
    command -v unshare >/dev/null 2>&1 || { echo "SKIP: unshare is not installed"; exit $skip; }
    if ! unshare -rn true 2>/dev/null; then
        echo "SKIP: private user and network namespaces are not allowed here (unshare -rn failed)"
        exit $skip
    fi
    if [ "$where" = loopback ]; then
        command -v ip >/dev/null 2>&1 || { echo "SKIP: ip is not installed"; exit $skip; }
        out=$(unshare -rn sh -c 'ip link set lo up || exit 77; exec "$@"' run_lacking "$@" 2>&1)
    else
        out=$(unshare -rn "$@" 2>&1)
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
