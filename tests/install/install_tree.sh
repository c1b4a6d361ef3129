#!/usr/bin/env bash
# The installed program as an ordinary user meets it: cmake --install into a
# temporary prefix, a C program that finds TRELVOX through pkg-config and
# links, then PREFIX/bin/velnorix run offscreen with a HOME and XDG folders of
# its own against the installed hrv450-sim: read the memory switches, quit,
# start again; the settings must live in the XDG folders and nothing may
# appear in the prefix. The runs need folders the program trusts a site file
# in; where there are none (a user namespace) they are skipped (exit 77).
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR DRIVER_LIBRARY LIBDIR
set -euo pipefail
build=$1 source=$2 driver=$3 libdir=$4
. "$source/scripts/lib/trusted-folders.sh"
work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every file and folder made here gets the mode it means, whatever the umask:
# under 002 (user private groups) the group could write a site file or its
# folder, and the program rightly passes such a site file over.
put() {  # put MODE FILE: standard input into FILE, with MODE
  cat >"$2" && chmod "$1" "$2"
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velnorix bin/hrv450-sim bin/velnorix-hash-access-code include/trelvox.h \
         "$libdir/libtrelvox.so" "$libdir/pkgconfig/trelvox.pc" \
         share/applications/velnorix.desktop share/icons/hicolor/scalable/apps/velnorix.svg \
         share/man/man1/velnorix.1.gz share/doc/velnorix/README.md share/velnorix/VELNORIX.site \
         share/velnorix/installed etc/velnorix/VELNORIX.site; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(objdump -p "$prefix/$libdir/libtrelvox.so" | awk '$1 == "SONAME" {print $2}')" = libtrelvox.so.1 ] ||
  fail "libtrelvox.so has no soname libtrelvox.so.1"
cmake -DLIB="$prefix/$libdir/libtrelvox.so.1" -P "$source/tests/mcast/check_exports.cmake" >/dev/null
cmp "$prefix/etc/velnorix/VELNORIX.site" "$source/packaging/VELNORIX.site" || fail "another site file was installed"

# A C program through pkg-config.
cat >"$work/use.c" <<'C'
#include <trelvox.h>
#include <stdio.h>
int main(void) { return MC_Close() == -1 ? 0 : 1; } /* closing before any open fails */
C
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$work/use.c" $(pkg-config --cflags --libs trelvox) -o "$work/use"
LD_LIBRARY_PATH="$prefix/$libdir" "$work/use" || fail "the C program did not run against the installed library"

# The administrator's site file of this prefix points COM1 at the simulator.
tty=$work/hrv450.tty
log=$work/hrv450-sim.log
"$prefix/bin/hrv450-sim" --pty-link "$tty" --restart-ms 200 --log "$log" 2>"$work/sim.err" &
sim=$!
# Until its pseudo-terminal is there or it ended; 60 s only guard a hang.
for _ in $(seq 1200); do [ -e "$tty" ] || ! kill -0 "$sim" 2>/dev/null && break; sleep 0.05; done
[ -e "$tty" ] || fail "hrv450-sim did not start: $(cat "$work/sim.err")"
mkdir -p "$prefix/etc/velnorix"
# Read only where no one but root or this user can change it, whatever the umask.
chmod go-w "$prefix" "$prefix/etc" "$prefix/etc/velnorix"
printf 'COM1=%s\n' "$tty" | put 644 "$prefix/etc/velnorix/VELNORIX.site"
# Installing again keeps the administrator's site file.
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -qxF "COM1=$tty" "$prefix/etc/velnorix/VELNORIX.site" || fail "installing again replaced the site file"

# The program's runs need its site files read: they point COM1 at the simulator.
lack=$(untrusted_folder "$work")
[ -z "$lack" ] || lack="needs folders that belong to root or this user: $lack"
if [ -n "$lack" ]; then
  echo "SKIP: the installed program's runs: $lack"
  exit 77
fi

home=$work/home
mkdir -m 755 "$home"
mkdir -m 700 "$work/runtime"
(cd "$prefix" && find . | sort) >"$work/before"

run() {  # run MODE [EXECUTABLE]: one start of the installed program, driven by the preloaded driver
  : >"$work/report"
  (cd "$home" && env -i PATH="$PATH" HOME="$home" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen \
      XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$work/runtime" \
      VELNORIX_DRIVE="$1" VELNORIX_DRIVE_REPORT="$work/report" LD_PRELOAD="$driver" \
      timeout -k 10 60 "${2:-$prefix/bin/velnorix}") >"$work/out" 2>&1 || fail "velnorix ended with $?: $(cat "$work/out")"
  cat "$work/report"
}

report=$(run read)
echo "$report"
before=$(sed -n 's/^before=//p' <<<"$report")
after=$(sed -n 's/^after=//p' <<<"$report")
[ -n "$before" ] && [ -n "$after" ] || fail "the driver saw no memory switches"
[ "$before" != "$after" ] || fail "the read did not replace the flipped view ($before)"
grep -q '^comment=$' <<<"$report" || fail "the read reported a fault: $report"
grep -q '"hex":"1D2845020004' "$log" || fail "the simulator got no memory-switch query"

ini=$home/config/velnorix/VELNORIX.ini
[ -f "$ini" ] || fail "no settings file in \$XDG_CONFIG_HOME/velnorix"
head -c 8 "$ini" | grep -qi '^VELNORIX' || fail "settings file without its header"
grep -q '^Language=Japanese' "$ini" || fail "the language chosen was not saved"
[ -d "$home/data/velnorix/NVBI" ] || fail "no NVBI folder in \$XDG_DATA_HOME/velnorix"
[ -e "$work/runtime/velnorix.lock" ] || fail "no lock in \$XDG_RUNTIME_DIR"

# Kept between starts: the second start comes up in Japanese.
report=$(run show)
grep -q '^file-menu=ファイル(&F)$' <<<"$report" || fail "the second start did not read the settings: $report"

# A copy of the executable elsewhere is portable: its own folder holds its
# settings, and the installed program's settings stay as they were.
mkdir -m 755 "$work/copy"
put 755 "$work/copy/velnorix" <"$prefix/bin/velnorix"
# Its own site file too: without it COM1 is /dev/ttyS0, which an ordinary user
# may not open, and the start would stop at "COM port was not opened."
printf 'COM1=%s\n' "$tty" | put 644 "$work/copy/VELNORIX.site"
cp "$ini" "$work/ini-before"
report=$(run show "$work/copy/velnorix")
grep -q '^file-menu=&File$' <<<"$report" || fail "the copy read the installed program's settings: $report"
[ -f "$work/copy/VELNORIX.ini" ] || fail "the copy kept no settings file in its own folder"
cmp -s "$ini" "$work/ini-before" || fail "the copy changed the installed program's settings"

(cd "$prefix" && find . | sort) >"$work/after"
diff -u "$work/before" "$work/after" || fail "the program wrote into its installation"
[ -z "$(find "$home" -maxdepth 1 -newer "$work/before" ! -name config ! -name data ! -path "$home")" ] ||
  fail "unexpected files in HOME: $(ls -A "$home")"

echo "install tree ok"
