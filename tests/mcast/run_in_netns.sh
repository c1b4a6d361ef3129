#!/bin/sh
# Runs a program inside a private network namespace that has nothing but the
# loopback interface, with the multicast range routed over it, so that no
# datagram of the multicast tests can leave this machine.
# Exits 77 (the tests' skip code) where no such namespace can be made.
skip=77
if [ "$#" -eq 0 ]; then
    echo "usage: $0 PROGRAM [ARGS...]" >&2
    exit 2
fi
for tool in unshare ip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: '$tool' is not installed; multicast tests need a private network namespace"
        exit $skip
    fi
done

# Unprivileged first (a new user namespace maps us to root in it); plain
# root may be allowed network namespaces where user namespaces are not.
if unshare -rn true 2>/dev/null; then
    flags=-rn
elif unshare -n true 2>/dev/null; then
    flags=-n
else
    echo "SKIP: private network namespaces are not allowed here (unshare -rn failed)"
    exit $skip
fi

exec unshare $flags sh -c '
    if ! ip link set lo up || ! ip route add 224.0.0.0/4 dev lo src 127.0.0.1; then
        echo "SKIP: could not route multicast over loopback in the private namespace"
        exit 77
    fi
    exec "$@"' run_in_netns "$@"
