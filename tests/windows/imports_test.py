"""Every function the Windows program imports is one that Windows 7 SP1 has: the system's
loader refuses to start a program that imports a function its DLLs lack. Reads the import
table with objdump and fails on any DLL that is not one of Windows 7's own, and on any
function of the list of later ones (newer-than-windows7.txt, with where each minimum comes
from). Prints the table it read.

    imports_test.py --objdump x86_64-w64-mingw32-objdump --exe zulmara.exe
                    --newer tests/windows/newer-than-windows7.txt
"""

import argparse
import fnmatch
import re
import subprocess
import sys

# DLLs that every Windows 7 SP1 has in its system folder, of those a program like this one
# may import. Not among them: shcore (8.1), the api-ms-win-* sets and the universal C runtime
# (Windows 10, or 7 with an update), which a newer MinGW-w64 or toolchain may link against.
WINDOWS7_DLLS = {
    "advapi32", "comctl32", "comdlg32", "crypt32", "dwmapi", "gdi32", "imm32", "kernel32",
    "msvcrt", "ole32", "oleacc", "oleaut32", "rpcrt4", "shell32", "shlwapi", "usp10",
    "uxtheme", "version", "winmm", "ws2_32", "user32",
}


def imports(objdump, exe):
    """{DLL: [function, ...]} as the program's import table has them."""
    table = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                           text=True).stdout
    found, dll = {}, None
    for line in table.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1)
            found[dll] = []
        elif dll is not None:
            entry = re.match(r"\s*[0-9a-f]+\s+[0-9a-f]+\s+(\S+)\s*$", line)
            if entry:
                found[dll].append(entry.group(1))
            elif not line.strip():
                dll = None if found[dll] else dll
    return found


def newer(path):
    """[(DLL, pattern, minimum and source)] from the list."""
    entries = []
    for line in open(path, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        dll, pattern, rest = line.split(None, 2)
        entries.append((dll.lower(), pattern, " ".join(rest.split())))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--newer", required=True)
    options = parser.parse_args()
    table = imports(options.objdump, options.exe)
    listed = newer(options.newer)
    faults = []
    for dll, functions in sorted(table.items()):
        print(f"{dll}: {len(functions)} functions")
        name = dll.lower().removesuffix(".dll")
        if name not in WINDOWS7_DLLS:
            faults.append(f"{dll}: not a DLL of Windows 7's own")
        for function in functions:
            for of, pattern, minimum in listed:
                if of == name and fnmatch.fnmatchcase(function, pattern):
                    faults.append(f"{dll} {function}: from {minimum}")
    if sum(map(len, table.values())) == 0:
        faults.append("no imports read: objdump's table has changed its form?")
    for fault in faults:
        print("FAIL", fault)
    if not faults:
        print("every import is Windows 7 SP1's")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
