#!/usr/bin/env bash
# The Debian package as Debian's own tools judge it: lintian with no error and no warning
# that is not overridden with its reason, the metainfo, the desktop entry and the manual
# page clean; and what it holds: the program in /usr/games, the icons that `cmake --install`
# lays out, the project's one version everywhere, the control fields a player's apt reads.
# Usage: deb_checks.sh <folder with one zulmara_*.deb> <cmake> <build directory> <scratch>
#        <version>
set -euo pipefail
folder=$1 cmake=$2 build=$3 work=$4 version=$5
fail() { echo "FAILED: $*" >&2; exit 1; }
debs=("$folder"/zulmara_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "not one package in $folder"
deb=${debs[0]}
for tool in lintian:lintian appstreamcli:appstream desktop-file-validate:desktop-file-utils \
  mandoc:mandoc groff:groff dpkg-parsechangelog:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null || fail "needs ${tool#*:}"
done
rm -rf "$work" && mkdir -p "$work"
root=$work/root
dpkg-deb -x "$deb" "$root"

echo "== lintian"
status=0
lintian --fail-on error,warning --display-level '>=pedantic' "$deb" >"$work/lintian.txt" 2>&1 ||
  status=$?
grep -v '^running with root privileges' "$work/lintian.txt" || true
[[ $status == 0 ]] || fail "lintian: errors or warnings"

echo "== appstreamcli validate"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} == 1 && -f ${metainfo[0]} ]] || fail "not one metainfo file"
# The author's domain is under .example, a top-level domain reserved and so unknown to it.
appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "${metainfo[0]}"

echo "== desktop-file-validate"
entry=$root/usr/share/applications/zulmara.desktop
out=$(desktop-file-validate "$entry" 2>&1) && [[ -z $out ]] || fail "desktop entry: $out"
grep -qxF "Exec=/usr/games/zulmara" "$entry" || fail "the entry does not start /usr/games/zulmara"
grep -qx "Categories=Game;.*" "$entry" || fail "the entry is not in the Game category"

echo "== manual page"
page=$root/usr/share/man/man6/zulmara.6.gz
mandoc -T lint -W warning "$page" || fail "mandoc: $page"
out=$(zcat "$page" | groff -ww -z -man 2>&1) && [[ -z $out ]] || fail "groff: $out"

echo "== contents"
[[ -x $root/usr/games/zulmara ]] || fail "no /usr/games/zulmara"
[[ ! -e $root/usr/bin ]] || fail "the package has /usr/bin"
# Every icon that `cmake --install` lays out, and no other.
plain=$work/plain
"$cmake" --install "$build" --prefix "$plain" >/dev/null
diff <(cd "$plain/share/icons" && find . -type f | sort) \
  <(cd "$root/usr/share/icons" && find . -type f | sort) || fail "icons differ from the plain install's"
[[ -n $(find "$root/usr/share/icons/hicolor" -name zulmara.png) ]] || fail "no icon"
copyright=$root/usr/share/doc/zulmara/copyright
head -1 "$copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "copyright is not machine-readable"
for license in Expat OFL-1.1; do
  grep -qx "License: $license" "$copyright" || fail "copyright: no licence $license"
done
grep -qx "Files: toolkit/fonts/\*" "$copyright" || fail "copyright: the font is not covered"

echo "== version $version"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Version) == "$version"-* ]] || fail "package version $(field Version)"
zcat "$root/usr/share/doc/zulmara/changelog.Debian.gz" >"$work/changelog"
changes=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[[ $changes == "$(field Version)" ]] || fail "changelog version $changes"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "${metainfo[0]}" || fail "metainfo release"
zcat "$page" | grep -q "^\.TH ZULMARA 6 \"[0-9-]*\" \"Zulmara $version\"" || fail "manual page version"
grep -q "version=\"$version.0\"" "$build/shell/Zulmara.manifest" || fail "Windows manifest version"

echo "== control"
[[ $(field Section) == games && $(field Priority) == optional ]] || fail "section or priority"
[[ -n $(field Maintainer) && $(field Homepage) == https://*.example/* ]] || fail "maintainer or homepage"
depends=$(field Depends)
for package in libqt6widgets6 libjpeg62-turbo libc6; do
  [[ $depends == *"$package "* || $depends == *"$package," || $depends == *"$package" ]] ||
    fail "Depends lacks $package: $depends"
done
[[ $(field Recommends) == "qt6-translations-l10n, xdg-utils, qt6-wayland" ]] || fail "Recommends: $(field Recommends)"
echo "deb checks: ok ($(stat -c %s "$deb") bytes)"
