#!/usr/bin/env bash
# scripts/run --simulated-printer in a copy of the checkout, with the build
# steps stubbed out, the real hrv450-sim and a stand-in for VELNORIX: where the
# checkout's folders are trusted, the program folder is build/simulated-printer
# and stays, and so do the settings from one run to the next, also under umask
# 002 (the folders the script makes are its own); where a folder above it is
# group-writable, a temporary folder is used and removed when the run ends
# (VELNORIX ending well or badly, or on a signal: then only after VELNORIX
# ended). A signal sent to the script alone is passed on to VELNORIX; run as
# a terminal's job, Ctrl+C and a hang-up reach VELNORIX once and the
# simulator not at all: the simulator still answers when VELNORIX ends.
# Usage: run_simulated.sh SOURCE_DIR HRV450_SIM
set -euo pipefail
source=$1 simbin=$2
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen

# The stand-in for VELNORIX notes its program folder and whether the
# simulator's pseudo-terminal is there; with STUB_SETTINGS, whether the
# settings of a run before are there, and it leaves its own. With STUB_HOLD
# it runs until a signal comes (60 s only guard a hang). On an end signal, as
# VELNORIX during a read, it asks the printer once more (GS I 1: the model
# ID) and notes whether it answered and the folder was still there, then it
# ends by that signal.
stub='#!/usr/bin/env bash
dir=$VELNORIX_PROGRAM_DIR
com1=$(sed -n "s/^COM1=//p" "$dir/VELNORIX.site")
[ -e "$com1" ] && echo "$dir" >"$STUB_SEEN"
if [ -n "${STUB_SETTINGS:-}" ]; then
  [ -f "$dir/VELNORIX.ini" ] && echo "settings kept" >>"$STUB_SEEN"
  printf "[Common]\nLanguage=1\n" >"$dir/VELNORIX.ini"
fi
ended() {
  echo "signal $1" >>"$STUB_SEEN"
  reply=""
  { exec 3<>"$com1" && stty raw -echo <&3 && printf "\035I\001" >&3 && IFS= read -r -N 1 -t 60 reply <&3; } 2>/dev/null
  if [ "$reply" = u ]; then echo "printer answered" >>"$STUB_SEEN"; else echo "printer silent" >>"$STUB_SEEN"; fi
  [ -d "$dir" ] && echo present >>"$STUB_SEEN"
  trap - "$1"
  kill "-$1" $$
}
for s in TERM HUP INT USR1 PIPE ALRM; do trap "ended $s" "$s"; done
if [ -n "${STUB_HOLD:-}" ]; then
  : >"$STUB_HOLD"
  for _ in $(seq 1200); do sleep 0.05; done
fi
exit "${STUB_RC:-0}"'

# A checkout copy made under umask 022, without its build folder: the stubbed
# cmake makes that under the script's umask, as the real one does.
checkout_copy() {
  local checkout=$1
  (
    umask 022
    mkdir -p "$checkout/scripts/lib" "$checkout/packaging" "$checkout/stage"
    cp "$source/scripts/run" "$checkout/scripts/run"
    cp "$source/scripts/lib/trusted-folders.sh" "$checkout/scripts/lib/"
    printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/bootstrap"
    chmod +x "$checkout/scripts/bootstrap"
    cp "$source/packaging/VELNORIX.site" "$checkout/packaging/"
    printf '%s\n' "$stub" >"$checkout/stage/velnorix"
    chmod +x "$checkout/stage/velnorix"
    cat >"$checkout/stage/cmake" <<CMAKE
#!/bin/sh
[ "\$1" = --preset ] || exit 0
mkdir -p "$checkout/build/src" "$checkout/build/tests/sim"
cp "$checkout/stage/velnorix" "$checkout/build/src/velnorix"
ln -sf "$simbin" "$checkout/build/tests/sim/hrv450-sim"
CMAKE
    chmod +x "$checkout/stage/cmake"
  )
}

# Simulators still running with TEXT in their command line.
running_with() {
  local p sim
  sim=$(readlink -f "$simbin")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$sim" ] || continue
    tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qF -- "$1" && echo "${p#/proc/}"
  done
  return 0
}

# run CASE TRUSTED RC [HOW [UMASK]]: a fresh checkout copy (or the case's
# own, run again), then the run. HOW: empty, SIG (that signal to the script
# alone, run without a terminal), or terminal:ACTION (run as a terminal's
# job, see terminal_job.py).
run() {
  local name=$1 trusted=$2 rc=$3 how=${4:-} mask=${5:-022}
  local checkout=$work/$name/checkout tmp=$work/$name/tmp
  local seen=$work/$name/seen ready=$work/$name/ready got=0
  if [ ! -d "$checkout" ]; then
    checkout_copy "$checkout"
    mkdir -p "$tmp"
    [ "$trusted" = yes ] || chmod g+w "$checkout"
  fi
  rm -f "$seen" "$ready"
  local hold="" stubrc=$rc
  [ -z "$how" ] || { hold=$ready; stubrc=0; }
  local env=(env PATH="$checkout/stage:$PATH" TMPDIR="$tmp" STUB_SEEN="$seen" STUB_RC="$stubrc"
    STUB_HOLD="$hold" STUB_SETTINGS="${settings:-}")
  case $how in
  terminal:*)
    (umask "$mask" && exec "${env[@]}" python3 "$here/terminal_job.py" "$ready" "${how#terminal:}" \
      "$work/$name/out" -- bash "$checkout/scripts/run" --simulated-printer) || got=$?
    ;;
  *)
    (umask "$mask" && exec "${env[@]}" bash "$checkout/scripts/run" --simulated-printer) \
      >"$work/$name/out" 2>&1 &
    local script=$!
    if [ -n "$how" ]; then
      for _ in $(seq 1200); do [ -e "$ready" ] && break; sleep 0.05; done
      [ -e "$ready" ] || fail "$name: the stand-in did not start: $(cat "$work/$name/out")"
      kill "-$how" "$script"
    fi
    wait "$script" || got=$?
    ;;
  esac
  local out
  out=$(cat "$work/$name/out")
  [ "$got" -eq "$rc" ] || fail "$name: scripts/run ended with $got, not $rc: $out; the stand-in saw: $(cat "$seen" 2>/dev/null)"
  [ -s "$seen" ] || fail "$name: the stand-in never saw the simulator: $out"
  folder=$(head -n1 "$seen")
  if [ -n "$how" ]; then
    local signal=${how#terminal:}
    case $signal in ctrl-c) signal=INT ;; hang-up) signal=HUP ;; term) signal=TERM ;; esac
    grep -qx "signal $signal" "$seen" || fail "$name: VELNORIX did not get SIG$signal: $(cat "$seen")"
    [ "$(grep -c '^signal ' "$seen")" -eq 1 ] || [ "$signal" = HUP ] ||
      fail "$name: VELNORIX got the signal more than once: $(cat "$seen")"
    grep -qx "printer answered" "$seen" || fail "$name: the simulator was gone before VELNORIX ended: $(cat "$seen")"
    grep -qx present "$seen" || fail "$name: the folder went before VELNORIX ended"
  fi
  [ -z "$(running_with "$folder/hrv450-sim.log")" ] || fail "$name: the simulator still runs after the script ended"
  if [ "$trusted" = yes ]; then
    [ "$folder" = "$checkout/build/simulated-printer" ] || fail "$name: program folder $folder: $out"
    [ -f "$folder/VELNORIX.site" ] || fail "$name: build/simulated-printer was not kept"
    [ -f "$folder/hrv450-sim.log" ] || fail "$name: the simulator's log was not kept"
  else
    case $folder in "$tmp"/velnorix-simulated-printer.*) ;; *) fail "$name: program folder $folder" ;; esac
    [ ! -e "$folder" ] || fail "$name: the temporary folder $folder was left behind"
    [ -d "$checkout/build/simulated-printer" ] || fail "$name: build/simulated-printer was removed"
    grep -q "the settings (the language choice among them)" <<<"$out" ||
      fail "$name: the temporary folder's loss was not said: $out"
  fi
  [ -z "$(ls -A "$tmp")" ] || fail "$name: left in the temporary folder: $(ls -A "$tmp")"
  grep -q "simulated printer on COM1" <<<"$out" || fail "$name: $out"
}
here=$(cd "$(dirname "$0")" && pwd)

# The trusted case needs folders that belong to root or this user up to /.
. "$source/scripts/lib/trusted-folders.sh"
lack=$(untrusted_folder "$work")
[ -z "$lack" ] || lack="needs folders that belong to root or this user: $lack"
if [ -z "$lack" ]; then
  run trusted yes 0
  # Under umask 002, from a checkout made under umask 022: the second run
  # finds the settings of the first.
  settings=yes run umask-002 yes 0 "" 002
  grep -qx "settings kept" "$work/umask-002/seen" && fail "umask-002: settings before the first run"
  settings=yes run umask-002 yes 0 "" 002
  grep -qx "settings kept" "$work/umask-002/seen" || fail "umask-002: the settings of the run before were lost"
else
  echo "SKIP: trusted: $lack"
fi
run temporary no 0
run velnorix-fails no 3
# To the script alone: passed on to VELNORIX, which ends by it.
run script-terminated no 143 TERM
run script-hung-up no 129 HUP
run user-signal no 138 USR1
run broken-pipe no 141 PIPE
run alarm no 142 ALRM
# As a terminal's job.
run terminal-ctrl-c no 130 terminal:ctrl-c
run terminal-hang-up no 129 terminal:hang-up
run terminal-term no 143 terminal:term
[ -z "$lack" ] || { echo "scripts/run --simulated-printer: the other cases passed"; exit 77; }
echo "scripts/run --simulated-printer: all cases passed"
