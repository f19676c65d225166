#!/usr/bin/env bash
# The Windows resource script compiles with mingw-w64's windres and carries the icon MAINICON,
# one 32 x 32 image in 32-bit colour, the manifest as type 24, id 1, and the version the
# project has, with the Russian names as UTF-16 (the script is UTF-8). The manifest is
# well-formed XML with the program's own identity, the one dependency on the common controls,
# version 6, and per-monitor DPI awareness v2. Given a program, its linked resources are
# checked the same way.
# Usage: windows_resources.sh <Zulmara.rc> <Zulmara.manifest> <work directory> <version> [<exe>]
set -euo pipefail
rc=$1 manifest=$2 work=$3 version=$4.0 exe=${5:-}
for tool in x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 xmllint:libxml2-utils cpp:cpp; do
  command -v "${tool%%:*}" >/dev/null || { echo "needs ${tool#*:}" >&2; exit 1; }
done
fail() { echo "FAILED: $*" >&2; exit 1; }

xmllint --noout "$manifest"
holds() { [[ $(xmllint --xpath "$1" "$manifest") == true ]] || fail "manifest: $1"; }
el() { echo "*[local-name()='$1']"; }
holds "count(/$(el assembly)/$(el assemblyIdentity)[@type='win32' and @version='$version' and @processorArchitecture='*' and string-length(@name) > 0]) = 1"
holds "count(//$(el dependency)) = 1 and count(//$(el dependentAssembly)/$(el assemblyIdentity)) = 1"
holds "count(/$(el assembly)/$(el dependency)/$(el dependentAssembly)/$(el assemblyIdentity)[@type='win32' and @name='Microsoft.Windows.Common-Controls' and @version='6.0.0.0' and @language='*' and @processorArchitecture='*' and @publicKeyToken='6595b64144ccf1df']) = 1"
holds "/$(el assembly)/$(el application)/$(el windowsSettings)/$(el dpiAwareness) = 'PerMonitorV2'"
holds "/$(el assembly)/$(el application)/$(el windowsSettings)/$(el dpiAware) = 'true/pm'"
holds "count(/$(el assembly)/$(el compatibility)/$(el application)/$(el supportedOS)) = 4"

# Without a mingw-w64 compiler at hand, the host's preprocessor reads the script.
mkdir -p "$work"
x86_64-w64-mingw32-windres --preprocessor=cpp "$rc" -O coff -o "$work/Zulmara.res.o"
x86_64-w64-mingw32-windres --preprocessor=cpp "$rc" -O res -o "$work/Zulmara.res"
# What windres reads back from compiled resources: the script's, then the program's.
check() {
  local read_back
  read_back=$(x86_64-w64-mingw32-windres "$@" -O rc | grep -v '^ *0x')
  grep -q '^"MAINICON" 14 ' <<<"$read_back" || fail "no icon group MAINICON"
  grep -q 'Has 1 elements' <<<"$read_back" || fail "MAINICON holds other than one image"
  grep -q '"\\040\\040\\000\\000", 1, 32,' <<<"$read_back" || fail "MAINICON is not 32 x 32 in 32 bits"
  grep -q '^1 24 ' <<<"$read_back" || fail "no manifest (type 24, id 1)"
  grep -q 'Microsoft.Windows.Common-Controls' <<<"$read_back" || fail "the manifest resource is not ours"
  grep -q 'PerMonitorV2' <<<"$read_back" || fail "the manifest resource is not per-monitor aware"
  grep -q '^1 VERSIONINFO' <<<"$read_back" || fail "no version resource"
  grep -qx " FILEVERSION ${version//./, }" <<<"$read_back" || fail "FILEVERSION is not $version"
  grep -qx " PRODUCTVERSION ${version//./, }" <<<"$read_back" || fail "PRODUCTVERSION is not $version"
  local zulmara='L"\x0417\x0443\x043b\x044c\x043c\x0430\x0440\x0430"'  # Зульмара
  for value in "FileVersion\", \"$version\"" "ProductVersion\", \"$version\"" \
    "ProductName\", $zulmara" "CompanyName\", \"Melvigor\"" \
    "LegalCopyright\", L\"\\251 2026 Melvigor\"" "OriginalFilename\", \"zulmara.exe\""; do
    grep -qF "VALUE \"$value" <<<"$read_back" || fail "no version value $value"
  done
}
check -i "$work/Zulmara.res"
[ -z "$exe" ] || check -J coff -i "$exe"
echo "windows resources: ok"
