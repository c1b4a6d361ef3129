#!/usr/bin/env bash
# scripts/run --simulated-printer in a copy of the checkout, with the build
# steps stubbed out, the real hrv450-sim and a stand-in for VELNORIX: where the
# checkout's folders are trusted, the program folder is build/simulated-printer
# and stays; where a folder above it is group-writable, a temporary folder is
# used and removed when the run ends (VELNORIX ending well or badly, or the
# script signalled, by any signal that ends it, while VELNORIX runs: then only
# after VELNORIX ended).
# Usage: run_simulated.sh SOURCE_DIR HRV450_SIM
set -euo pipefail
source=$1 simbin=$2
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Build steps that do nothing: bootstrap, cmake.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"
export QT_QPA_PLATFORM=offscreen

# The stand-in for VELNORIX notes its program folder and whether the
# simulator's pseudo-terminal is there; with STUB_HOLD it runs until
# $work/release appears and notes whether its folder was still there then.
stub='#!/usr/bin/env bash
dir=$VELNORIX_PROGRAM_DIR
com1=$(sed -n "s/^COM1=//p" "$dir/VELNORIX.site")
[ -e "$com1" ] && echo "$dir" >"$STUB_SEEN"
if [ -n "${STUB_HOLD:-}" ]; then
  for _ in $(seq 1200); do [ -e "$STUB_HOLD" ] && break; sleep 0.05; done
  [ -d "$dir" ] && echo present >>"$STUB_SEEN"
fi
exit "${STUB_RC:-0}"'

# run CASE TRUSTED RC [signal]: a fresh checkout copy, then the run.
run() {
  local name=$1 trusted=$2 rc=$3 signal=${4:-}
  local checkout=$work/$name/checkout tmp=$work/$name/tmp
  mkdir -p "$checkout/scripts/lib" "$checkout/packaging" "$checkout/build/src" "$checkout/build/tests/sim" "$tmp"
  cp "$source/scripts/run" "$checkout/scripts/run"
  cp "$source/scripts/lib/trusted-folders.sh" "$checkout/scripts/lib/"
  printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/bootstrap"
  chmod +x "$checkout/scripts/bootstrap"
  cp "$source/packaging/VELNORIX.site" "$checkout/packaging/"
  printf '%s\n' "$stub" >"$checkout/build/src/velnorix"
  chmod +x "$checkout/build/src/velnorix"
  ln -s "$simbin" "$checkout/build/tests/sim/hrv450-sim"
  [ "$trusted" = yes ] || chmod g+w "$checkout"
  local seen=$work/$name/seen release=$work/$name/release got=0
  local hold="" stubrc=$rc
  [ -z "$signal" ] || { hold=$release; stubrc=0; }
  TMPDIR=$tmp STUB_SEEN=$seen STUB_RC=$stubrc STUB_HOLD=$hold \
    bash "$checkout/scripts/run" --simulated-printer >"$work/$name/out" 2>&1 &
  local script=$!
  if [ -n "$signal" ]; then
    for _ in $(seq 1200); do [ -s "$seen" ] && break; sleep 0.05; done
    [ -s "$seen" ] || fail "$name: the stand-in did not start: $(cat "$work/$name/out")"
    kill "-$signal" "$script"
    sleep 0.5
    [ -d "$(head -n1 "$seen")" ] || fail "$name: the folder went while VELNORIX still ran"
    touch "$release"
  fi
  wait "$script" || got=$?
  [ "$got" -eq "$rc" ] || fail "$name: scripts/run ended with $got, not $rc: $(cat "$work/$name/out")"
  [ -s "$seen" ] || fail "$name: the stand-in never saw the simulator: $(cat "$work/$name/out")"
  [ -z "$signal" ] || [ "$(sed -n 2p "$seen")" = present ] || fail "$name: the folder went before VELNORIX ended"
  folder=$(head -n1 "$seen")
  if [ "$trusted" = yes ]; then
    [ "$folder" = "$checkout/build/simulated-printer" ] || fail "$name: program folder $folder"
    [ -f "$folder/VELNORIX.site" ] || fail "$name: build/simulated-printer was not kept"
  else
    case $folder in "$tmp"/velnorix-simulated-printer.*) ;; *) fail "$name: program folder $folder" ;; esac
    [ ! -e "$folder" ] || fail "$name: the temporary folder $folder was left behind"
    [ -d "$checkout/build/simulated-printer" ] || fail "$name: build/simulated-printer was removed"
  fi
  [ -z "$(ls -A "$tmp")" ] || fail "$name: left in the temporary folder: $(ls -A "$tmp")"
  grep -q "simulated printer on COM1" "$work/$name/out" || fail "$name: $(cat "$work/$name/out")"
}

# The trusted case needs folders that belong to root or this user up to /.
. "$source/scripts/lib/trusted-folders.sh"
lack=$(untrusted_folder "$work")
[ -z "$lack" ] || lack="needs folders that belong to root or this user: $lack"
if [ -z "$lack" ]; then run trusted yes 0; else echo "SKIP: trusted: $lack"; fi
run temporary no 0
run velnorix-fails no 3
run script-terminated no 143 TERM
run terminal-hung-up no 129 HUP
# Signals that end bash and that a logout does not send: they too wait for VELNORIX.
run user-signal no 138 USR1
run broken-pipe no 141 PIPE
run alarm no 142 ALRM
[ -z "$lack" ] || { echo "scripts/run --simulated-printer: the other cases passed"; exit 77; }
echo "scripts/run --simulated-printer: all cases passed"
