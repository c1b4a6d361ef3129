#!/usr/bin/env bash
# The Debian packages from the existing build: cpack -G DEB into a temporary
# folder, then what each of libtrelvox1, libtrelvox-dev and velnorix holds,
# their control files and dependencies, the desktop entry, the site file that
# dpkg keeps as a conffile, and lintian, which must report no error.
# Usage: package_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/bootstrap installs it)"

# Built as an ordinary user of a system with user private groups (umask 002):
# the folders in the packages must still be 0755, or dpkg creates
# /etc/velnorix group-writable and the program ignores its site file.
(umask 002 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
declare -A deb
for p in libtrelvox1 libtrelvox-dev velnorix; do
  found=("$work/${p}"_*.deb)
  [ "${#found[@]}" -eq 1 ] && [ -f "${found[0]}" ] || fail "no single package $p: $(ls "$work")"
  deb[$p]=${found[0]}
  echo "package: $(basename "${deb[$p]}")"
  dpkg-deb --contents "${deb[$p]}" | sed -E 's|^([^ ]+ +){5}\./||; s|/$||' >"$work/$p.contents"
  if dpkg-deb --contents "${deb[$p]}" | grep -E '^d' | grep -vE '^drwxr-xr-x '; then
    fail "folders of $p not 0755: see above"
  fi
  dpkg-deb -x "${deb[$p]}" "$work/root-$p"
  dpkg-deb -e "${deb[$p]}" "$work/control-$p"
done
version=$(dpkg-deb -f "${deb[velnorix]}" Version)

has() {  # has PACKAGE ENTRY...: each entry is in the package
  local p=$1; shift
  for f in "$@"; do grep -qxF "$f" "$work/$p.contents" || fail "not in $p: $f"; done
}
lacks() {  # lacks PACKAGE REGEX: no entry of the package matches
  if grep -E "$2" "$work/$1.contents"; then fail "in $1, which should not hold it: see above"; fi
}

for p in libtrelvox1 libtrelvox-dev velnorix; do
  has "$p" "usr/share/doc/$p/copyright" "usr/share/doc/$p/changelog.Debian.gz"
  head -n 1 "$work/root-$p/usr/share/doc/$p/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$p: the copyright file is not in the machine-readable format"
  top=$(zcat "$work/root-$p/usr/share/doc/$p/changelog.Debian.gz" | head -n 1)
  [[ $top == "velnorix ($version) "* ]] || fail "$p: the changelog's last entry is not $version: $top"
  [ "$(dpkg-deb -f "${deb[$p]}" Version)" = "$version" ] || fail "$p: another version than velnorix"
done

# libtrelvox1: the run-time library alone, in the multiarch folder, with the
# shlibs file and the ldconfig trigger (no maintainer script of its own).
has libtrelvox1 "usr/lib/$ma"
grep -q "^usr/lib/$ma/libtrelvox\.so\.1 -> " "$work/libtrelvox1.contents" ||
  has libtrelvox1 "usr/lib/$ma/libtrelvox.so.1"
lacks libtrelvox1 "^usr/(include|bin)|\.so( |$)|pkgconfig|^usr/lib/libtrelvox"
[ "$(objdump -p "$work/root-libtrelvox1/usr/lib/$ma/libtrelvox.so.1" | awk '$1 == "SONAME" {print $2}')" = libtrelvox.so.1 ] ||
  fail "libtrelvox.so.1 has no soname libtrelvox.so.1"
grep -qx "libtrelvox 1 libtrelvox1 (>= $version)" "$work/control-libtrelvox1/shlibs" ||
  fail "libtrelvox1: shlibs: $(cat "$work/control-libtrelvox1/shlibs" 2>/dev/null)"
grep -qx 'activate-noawait ldconfig' "$work/control-libtrelvox1/triggers" || fail "libtrelvox1: no ldconfig trigger"
grep -qE '(^|, )libc6( |,|$)' <<<"$(dpkg-deb -f "${deb[libtrelvox1]}" Depends)" || fail "libtrelvox1 does not depend on libc6"

# libtrelvox-dev: what a build against the library needs.
has libtrelvox-dev usr/include/trelvox.h "usr/lib/$ma/libtrelvox.so -> libtrelvox.so.1" "usr/lib/$ma/pkgconfig/trelvox.pc"
lacks libtrelvox-dev '^[^ ]*\.so\.1|^usr/bin'
grep -qF "libtrelvox1 (= $version)" <<<"$(dpkg-deb -f "${deb[libtrelvox-dev]}" Depends)" ||
  fail "libtrelvox-dev does not depend on libtrelvox1 (= $version)"
pc=$work/root-libtrelvox-dev/usr/lib/$ma/pkgconfig/trelvox.pc
grep -qx 'prefix=/usr' "$pc" || fail "trelvox.pc does not name /usr"
grep -qxF "libdir=\${prefix}/lib/$ma" "$pc" || fail "trelvox.pc names another library folder: $(grep libdir "$pc")"

# velnorix: the program, the simulator, the access-code tool, their man pages,
# the desktop entry and icons, and the site file.
has velnorix usr/bin/velnorix usr/bin/hrv450-sim usr/bin/velnorix-hash-access-code \
  usr/share/man/man1/velnorix.1.gz usr/share/man/man1/hrv450-sim.1.gz usr/share/man/man1/velnorix-hash-access-code.1.gz \
  usr/share/applications/velnorix.desktop usr/share/icons/hicolor/scalable/apps/velnorix.svg \
  usr/share/icons/hicolor/48x48/apps/velnorix.png usr/share/doc/velnorix/README.md \
  etc/velnorix/VELNORIX.site usr/share/velnorix/VELNORIX.site usr/share/velnorix/installed
lacks velnorix 'trelvox'
grep -qx /etc/velnorix/VELNORIX.site "$work/control-velnorix/conffiles" || fail "the site file is no conffile"
site=$work/root-velnorix/etc/velnorix/VELNORIX.site
if grep -nvE '^[[:space:]]*(#|$)' "$site"; then fail "the shipped site file sets something: see above"; fi
cmp -s "$site" "$work/root-velnorix/usr/share/velnorix/VELNORIX.site" || fail "the two site files differ"
tool=$work/root-velnorix/usr/bin/velnorix-hash-access-code
[ "$(head -n 1 "$tool")" = '#!/usr/bin/python3' ] || fail "the access-code tool does not run /usr/bin/python3"
line=$(echo 'abc' | "$tool" 1 --iterations 1000) || fail "velnorix-hash-access-code failed"
[[ $line == 'AccessCode1=pbkdf2-sha256$1000$'* ]] || fail "velnorix-hash-access-code printed: $line"
desktop-file-validate "$work/root-velnorix/usr/share/applications/velnorix.desktop" ||
  fail "desktop-file-validate refused the desktop entry"

depends=$(dpkg-deb -f "${deb[velnorix]}" Depends)
echo "velnorix Depends: $depends"
needed=(libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libcups2 python3)
# No linker sees the plugins that Qt loads at run time: the packages that hold
# them here must be among the dependencies too.
for plugin in platforms/libqxcb.so imageformats/libqjpeg.so imageformats/libqico.so; do
  owner=$(dpkg -S "*/qt6/plugins/$plugin" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
  [ -n "$owner" ] || fail "no installed package holds the Qt plugin $plugin"
  needed+=("$owner")
done
for d in "${needed[@]}"; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "velnorix: Depends lacks $d"
done

# lintian: no error (exit status 2 with --fail-on error); what else it says
# is shown.
rc=0
lintian --no-cfg --display-info --fail-on error \
  "${deb[libtrelvox1]}" "${deb[libtrelvox-dev]}" "${deb[velnorix]}" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
[ "$rc" -ne 2 ] || fail "lintian reports errors"
[ "$rc" -eq 0 ] || fail "lintian did not run (exit status $rc)"
echo "packages ok"
