#!/usr/bin/env bash
# scripts/skipped-cases on what ctest itself writes (--output-junit) for a
# suite that passed (the skips of a suite it ran as a check are that check's
# own), one that skipped, one that failed a case and skipped others, and one
# that skipped without a reason: every skipped case is listed with its need,
# the failed suite's too; with --lacking, a skip for a need the machine has
# (or for no known need) is named and the status is 1.
# Usage: skipped_cases.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME passing COMMAND sh -c "echo 'PASS   : TestA::one()'; echo 'SKIP   : TestA::two() needs real root (files of other users, a change of user): as a check of that need'")
add_test(NAME skipping COMMAND sh -c "echo 'SKIP   : TestB::two(row 1) needs real root (files of other users, a change of user): this test runs as user 1000'; echo 'SKIP   : TestB::two(row 2) needs real root (files of other users, a change of user): this test runs as user 1000'; exit 77")
add_test(NAME failing COMMAND sh -c "echo 'SKIP   : TestC::three() needs a loopback interface that is up: a connection to 127.0.0.1 failed'; echo 'FAIL!  : TestC::four() compared values differ'; echo 'SKIP   : TestC::five() needs folders that belong to root or this user: the folder /tmp/x can be written by its group or others'; exit 1")
add_test(NAME silent COMMAND sh -c "exit 77")
add_test(NAME tool COMMAND sh -c "echo 'SKIP: unshare is not installed'; exit 77")
set_tests_properties(skipping silent tool PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null
(cd "$work/build" && ctest --output-junit "$work/junit.xml" >/dev/null 2>&1) || true
[ -s "$work/junit.xml" ] || fail "ctest wrote no JUnit file"

list() {
  local rc=0
  python3 "$source/scripts/skipped-cases" "$@" "$work/junit.xml" >"$work/out" 2>&1 || rc=$?
  echo "$rc"
}
has() { grep -qF -- "$1" "$work/out" || fail "$2: no line \"$1\" in: $(cat "$work/out")"; }

rc=$(list)
[ "$rc" -eq 0 ] || fail "the list alone ended with $rc: $(cat "$work/out")"
has "skipped: skipping: TestB::two (2 rows): needs real root" "a skipped suite"
has "skipped: failing: TestC::three: needs a loopback interface that is up" "the failed suite's first skip"
has "skipped: failing: TestC::five: needs folders that belong to root or this user" "the failed suite's last skip"
has "skipped: silent: no reason in its output" "a skip without a reason"
has "skipped: tool: unshare is not installed" "a shell test's skip"
! grep -q "passing" "$work/out" || fail "a passed suite listed: $(cat "$work/out")"
has "Skipped, with the need each lacks (5):" "the count"

# A machine that lacks the loopback and real root: the trusted-folder skip
# and the one for a tool are not for a need it lacks.
rc=$(list --lacking "loopback,real-root")
[ "$rc" -eq 1 ] || fail "skips for needs the machine has passed ($rc): $(cat "$work/out")"
sed -n '/^Skipped for a need this machine has/,$p' "$work/out" >"$work/wrong"
grep -qF "TestC::five" "$work/wrong" || fail "the trusted-folder skip was not named: $(cat "$work/out")"
grep -qF "[needs trusted-folders]" "$work/wrong" || fail "the need was not named: $(cat "$work/out")"
grep -qF "unshare is not installed" "$work/wrong" || fail "a skip for no known need was not named"
grep -qF "no reason in its output" "$work/wrong" || fail "a skip without a reason was not named"
! grep -qF "TestB::two" "$work/wrong" || fail "a skip for real root, which the machine lacks, was named"
! grep -qF "TestC::three" "$work/wrong" || fail "a skip for the loopback, which the machine lacks, was named"

# Where every skip is for a need the machine lacks, the status is 0; the
# skips without a known need still fail.
rc=$(list --lacking "loopback real-root trusted-folders")
[ "$rc" -eq 1 ] || fail "skips for no known need passed ($rc)"
rc=$(list --lacking "")
[ "$rc" -eq 1 ] || fail "with nothing lacking, the skips passed ($rc)"
rc=$(list --lacking "no-such-need")
[ "$rc" -ne 0 ] || fail "an unknown need was taken"
has "no such need: no-such-need" "an unknown need"
echo "scripts/skipped-cases: all cases passed"
