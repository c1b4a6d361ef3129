#!/usr/bin/env bash
# The Debian package from the existing build: cpack -G DEB into a temporary
# folder, then the package's files, its derived dependencies and the desktop
# entry that it carries.
# Usage: package_deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/velnorix_*.deb)
[ -f "${debs[0]}" ] || fail "no package: $(cat "$work/cpack.log")"
deb=${debs[0]}
echo "package: $(basename "$deb")"
dpkg-deb --contents "$deb" | sed -E 's|^([^ ]+ +){5}\./||' >"$work/contents"
cat "$work/contents"
for f in usr/bin/velnorix usr/bin/hrv450-sim usr/include/trelvox.h \
         "usr/lib/libtrelvox.so -> libtrelvox.so.1" usr/lib/pkgconfig/trelvox.pc \
         usr/share/applications/velnorix.desktop usr/share/icons/hicolor/scalable/apps/velnorix.svg \
         usr/share/icons/hicolor/48x48/apps/velnorix.png \
         usr/share/doc/velnorix/README.md usr/share/doc/velnorix/VELNORIX.site; do
  grep -qxF "$f" "$work/contents" || fail "not in the package: $f"
done
grep -q '^usr/lib/libtrelvox.so.1 -> ' "$work/contents" || grep -qx 'usr/lib/libtrelvox.so.1' "$work/contents" ||
  fail "no libtrelvox.so.1 in the package"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
needed=(libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libcups2)
# No linker sees the plugins that Qt loads at run time: the packages that hold
# them here must be among the dependencies too.
for plugin in platforms/libqxcb.so imageformats/libqjpeg.so imageformats/libqico.so; do
  owner=$(dpkg -S "*/qt6/plugins/$plugin" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
  [ -n "$owner" ] || fail "no installed package holds the Qt plugin $plugin"
  needed+=("$owner")
done
for d in "${needed[@]}"; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d"
done

dpkg-deb -x "$deb" "$work/root"
grep -q '^prefix=/usr$' "$work/root/usr/lib/pkgconfig/trelvox.pc" || fail "trelvox.pc does not name /usr"
desktop-file-validate "$work/root/usr/share/applications/velnorix.desktop" ||
  fail "desktop-file-validate refused the desktop entry"
echo "package ok"
