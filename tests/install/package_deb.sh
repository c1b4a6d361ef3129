#!/usr/bin/env bash
# The Debian packages as the README's install lines make them, from a clone of
# this source made under umask 002 (as an ordinary user of a system with user
# private groups gets it: files 0664, folders 0775), built without the tests
# and benchmarks: what each of libtrelvox1, libtrelvox-dev and velnorix holds,
# their control files and dependencies, the desktop entry, the site file that
# dpkg keeps as a conffile, the version that names the commit (a later commit
# gives a higher one), and lintian, which must report no error and no
# hardening tag.
# Usage: package_deb.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the build and lintian leave in the temporary folder (lintian's ELF
# index files) goes with the rest.
mkdir "$work/tmp"
export TMPDIR=$work/tmp
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/bootstrap installs it)"
umask 002

# The clone: the committed state of this source (what a pull brings).
clone=$work/clone
git_source=false
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source" && pwd -P)" ]; then
  git_source=true
  git clone -q --shared "$source" "$clone"
  git -C "$clone" checkout -q --detach "$(git -C "$source" rev-parse HEAD)"
  [ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] ||
    echo "note: the packages are built from the last commit; uncommitted changes are not in them"
else
  cp -R "$source" "$clone" && rm -rf "$clone"/build* && chmod -R g+w "$clone"
fi
[ "$(stat -c %a "$clone/packaging/debian/conffiles")" = 664 ] || fail "the clone's files are not 0664"

# The README's install lines, with the tests and benchmarks left out of the
# build and the installation only simulated.
readme_build=$(sed -n '/^## Install (Debian 12)/,/^## /p' "$source/README.md" | grep -m 1 'cmake --preset default')
readme_install=$(sed -n '/^## Install (Debian 12)/,/^## /p' "$source/README.md" | grep -m 1 'apt-get install')
[ -n "$readme_build" ] && [ -n "$readme_install" ] || fail "no install lines in the README"
build_line=$(sed -e 's|^scripts/bootstrap && ||' \
  -e 's|cmake --preset default|& -DVELNORIX_BUILD_TESTS=OFF -DVELNORIX_BUILD_BENCH=OFF|' \
  -e 's|cmake --build --preset default|& -j6|' <<<"$readme_build")
echo "build: $build_line"
(cd "$clone" && bash -euo pipefail -c "$build_line") >"$work/build.log" 2>&1 ||
  fail "the README's build line failed: $(tail -n 40 "$work/build.log")"
packages=$clone/build/packages

ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
declare -A deb
for p in libtrelvox1 libtrelvox-dev velnorix; do
  found=("$packages/${p}"_*.deb)
  [ "${#found[@]}" -eq 1 ] && [ -f "${found[0]}" ] || fail "no single package $p: $(ls "$packages")"
  deb[$p]=${found[0]}
  echo "package: $(basename "${deb[$p]}")"
  dpkg-deb --contents "${deb[$p]}" | sed -E 's|^([^ ]+ +){5}\./||; s|/$||' >"$work/$p.contents"
  if dpkg-deb --contents "${deb[$p]}" | grep -E '^d' | grep -vE '^drwxr-xr-x '; then
    fail "folders of $p not 0755: see above"
  fi
  # Control files are 0644 (maintainer scripts would be 0755; there are none).
  if dpkg-deb --ctrl-tarfile "${deb[$p]}" | tar -tv | grep -vE '^(-rw-r--r--|drwxr-xr-x) '; then
    fail "control files of $p not 0644: see above"
  fi
  dpkg-deb -x "${deb[$p]}" "$work/root-$p"
  dpkg-deb -e "${deb[$p]}" "$work/control-$p"
done
version=$(dpkg-deb -f "${deb[velnorix]}" Version)
# The version names the commit: its date (UTC) and hash.
if $git_source; then
  expected="1.0.0-1+git$(TZ=UTC0 git -C "$clone" log -1 --date=format-local:%Y%m%d%H%M%S --format=%cd).$(git -C "$clone" rev-parse --short=12 HEAD)"
  [ "$version" = "$expected" ] || fail "version $version, not $expected"
  dpkg --compare-versions "$version" gt 1.0.0-1 || fail "$version does not upgrade 1.0.0-1"
fi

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

# The programs are built with the distribution's hardening: PIE, relro and
# bind now, and fortified calls where the program makes any.
for f in usr/bin/velnorix usr/bin/hrv450-sim "usr/lib/$ma/libtrelvox.so.1"; do
  p=velnorix; [[ $f == usr/lib/* ]] && p=libtrelvox1
  elf=$(readlink -f "$work/root-$p/$f")
  grep -q GNU_RELRO <<<"$(readelf -lW "$elf")" || fail "$f: no relro"
  grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -dW "$elf")" || fail "$f: no bind now"
  grep -qE 'Type: +DYN' <<<"$(readelf -hW "$elf")" || fail "$f: not position-independent"
done
grep -q '__[a-z_]*_chk' <<<"$(readelf -sW --dyn-syms "$work/root-velnorix/usr/bin/velnorix")" ||
  fail "velnorix calls no fortified function"

# lintian: no error (exit status 2 with --fail-on error) and no hardening
# tag; what else it says is shown.
rc=0
lintian --no-cfg --display-info --fail-on error \
  "${deb[libtrelvox1]}" "${deb[libtrelvox-dev]}" "${deb[velnorix]}" >"$work/lintian.log" 2>&1 || rc=$?
cat "$work/lintian.log"
[ "$rc" -ne 2 ] || fail "lintian reports errors"
[ "$rc" -eq 0 ] || fail "lintian did not run (exit status $rc)"
if grep -E ' hardening-' "$work/lintian.log"; then fail "lintian reports missing hardening: see above"; fi

# The README's apt-get line takes exactly these packages (simulated: nothing
# is installed), whether or not this version is installed already.
install_line=$(sed -e 's|^\$(command -v sudo) ||' -e 's|apt-get install|apt-get -s install|' <<<"$readme_install")
echo "install: $install_line"
(cd "$clone" && bash -euo pipefail -c "$install_line") >"$work/apt.log" 2>&1 ||
  fail "the README's install line failed: $(cat "$work/apt.log")"
for p in libtrelvox1 libtrelvox-dev velnorix; do
  inst=$(grep -E "^(Inst|Reinst) $p " "$work/apt.log" || true)
  grep -qF "($version local-deb" <<<"$inst" || fail "apt-get would not install $p $version: $(cat "$work/apt.log")"
done

# After a pull, the same lines make a higher version, and only its packages
# are in the folder.
if $git_source; then
  next="@$(($(git -C "$clone" log -1 --format=%ct) + 60)) +0000"
  GIT_COMMITTER_DATE=$next git -C "$clone" -c user.name=test -c user.email=test@velnorix.example.org \
    commit -q --allow-empty --date="$next" -m later
  (cd "$clone" && bash -euo pipefail -c "$build_line") >"$work/build2.log" 2>&1 ||
    fail "the README's build line failed after a commit: $(tail -n 40 "$work/build2.log")"
  again=("$packages"/*.deb)
  [ "${#again[@]}" -eq 3 ] || fail "not three packages after the rebuild: $(ls "$packages")"
  later=$(dpkg-deb -f "$packages"/velnorix_*.deb Version)
  dpkg --compare-versions "$later" gt "$version" || fail "after a commit, $later is not above $version"
  [[ $later == *".$(git -C "$clone" rev-parse --short=12 HEAD)" ]] || fail "$later does not name the new commit"
  top=$(dpkg-deb --fsys-tarfile "$packages"/velnorix_*.deb | tar -xOf - ./usr/share/doc/velnorix/changelog.Debian.gz | zcat | head -n 1)
  [[ $top == "velnorix ($later) "* ]] || fail "after a commit, the changelog's last entry is not $later: $top"
  echo "after a commit: $later"
fi
echo "packages ok"
