#!/usr/bin/env bash
# The Windows resource script compiles with mingw-w64's windres and carries the icon MAINICON,
# one 32 x 32 image in 32-bit colour, and the manifest as type 24, id 1; the manifest is
# well-formed XML with the program's own identity and the one dependency on the common
# controls, version 6.
# Usage: windows_resources.sh <Zulmara.rc> <Zulmara.manifest> <work directory>
set -euo pipefail
rc=$1 manifest=$2 work=$3
for tool in x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 xmllint:libxml2-utils cpp:cpp; do
  command -v "${tool%%:*}" >/dev/null || { echo "needs ${tool#*:}" >&2; exit 1; }
done
fail() { echo "FAILED: $*" >&2; exit 1; }

xmllint --noout "$manifest"
holds() { [[ $(xmllint --xpath "$1" "$manifest") == true ]] || fail "manifest: $1"; }
el() { echo "*[local-name()='$1']"; }
holds "count(/$(el assembly)/$(el assemblyIdentity)[@type='win32' and @version='1.0.0.0' and @processorArchitecture='*' and string-length(@name) > 0]) = 1"
holds "count(//$(el dependency)) = 1 and count(//$(el dependentAssembly)/$(el assemblyIdentity)) = 1"
holds "count(/$(el assembly)/$(el dependency)/$(el dependentAssembly)/$(el assemblyIdentity)[@type='win32' and @name='Microsoft.Windows.Common-Controls' and @version='6.0.0.0' and @language='*' and @processorArchitecture='*' and @publicKeyToken='6595b64144ccf1df']) = 1"

# Without a mingw-w64 compiler at hand, the host's preprocessor reads the script.
mkdir -p "$work"
x86_64-w64-mingw32-windres --preprocessor=cpp "$rc" -O coff -o "$work/Zulmara.res.o"
x86_64-w64-mingw32-windres --preprocessor=cpp "$rc" -O res -o "$work/Zulmara.res"
x86_64-w64-mingw32-windres -i "$work/Zulmara.res" -O rc >"$work/Zulmara.decompiled.rc"
read_back=$(grep -v '^ *0x' "$work/Zulmara.decompiled.rc")
grep -q '^"MAINICON" 14 ' <<<"$read_back" || fail "no icon group MAINICON"
grep -q 'Has 1 elements' <<<"$read_back" || fail "MAINICON holds other than one image"
grep -q '"\\040\\040\\000\\000", 1, 32,' <<<"$read_back" || fail "MAINICON is not 32 x 32 in 32 bits"
grep -q '^1 24 ' <<<"$read_back" || fail "no manifest (type 24, id 1)"
grep -q 'Microsoft.Windows.Common-Controls' <<<"$read_back" || fail "the manifest resource is not ours"
echo "windows resources: ok"
