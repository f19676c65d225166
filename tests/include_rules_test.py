#!/usr/bin/env python3
"""What may include what: the game's units know only the toolkit's own header, the toolkit's
rules no window system, each platform folder only the toolkit's headers and its own, the
test driver only the toolkit's, the benchmark's programs nothing of the project.

    include_rules_test.py [ROOT]
"""

import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), ".."))
GAME = ("shell", "prologue", "hub", "tasks", "credits", "common")
PLATFORMS = ("qt", "win32", "web")
# A window system's headers, as a source names them.
WINDOW_SYSTEMS = re.compile(r"^(Q[A-Za-z]+|Qt[A-Za-z]+/.*|windows\.h|win[a-z]*\.h|commctrl\.h|"
                            r"emscripten(/.*)?\.h|emscripten|xcb/.*|X11/.*|wayland-.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def sources(folder, deep=True):
    base = os.path.join(ROOT, folder)
    for path, dirs, files in os.walk(base):
        if not deep:
            dirs.clear()
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(path, name)


def includes(path):
    """(project header relative to the root, or None; the name as written) of each include."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for quote, name in INCLUDE.findall(text):
        found = None
        if quote == '"':
            for base in (ROOT, os.path.dirname(path)):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    found = os.path.relpath(candidate, ROOT)
                    break
        yield found, name


def toolkit_header(header):
    return os.path.dirname(header) == "toolkit" and header.endswith(".h")


# (the files, whether a project header may be included, whether a window system may be)
RULES = {
    "the game's units": (
        [p for folder in GAME for p in sources(folder)],
        lambda header, path: header.split(os.sep)[0] in GAME or
        header in ("toolkit/Toolkit.h", "assets/Assets.h"),
        False),
    "the toolkit's rules": (
        list(sources("toolkit", deep=False)),
        lambda header, path: os.path.dirname(header) == "toolkit",
        False),
    **{f"toolkit/{platform}/": (
        list(sources(f"toolkit/{platform}")),
        lambda header, path, platform=platform: toolkit_header(header) or
        header.startswith(f"toolkit/{platform}/"),
        True) for platform in PLATFORMS},
    "the test driver": (
        list(sources("tests/driver", deep=False)),
        lambda header, path: toolkit_header(header) or os.path.dirname(header) == "tests/driver",
        False),
    "the pictures and the decoder's fuzzer": (
        list(sources("assets")) + list(sources("fuzz")),
        lambda header, path: header == "toolkit/Picture.h" or
        os.path.dirname(header) == os.path.relpath(os.path.dirname(path), ROOT),
        False),
    "the benchmark's programs": (
        list(sources("bench")),
        lambda header, path: header.startswith("bench/"),
        True),
}


class IncludeRules(unittest.TestCase):
    def test_each_part_includes_only_what_it_may(self):
        for part, (files, may, window_system) in RULES.items():
            with self.subTest(part):
                self.assertTrue(files, f"no sources for {part}")
                wrong = []
                for path in files:
                    for header, name in includes(path):
                        allowed = (may(header, path) if header else
                                   window_system or not WINDOW_SYSTEMS.match(name))
                        if not allowed:
                            wrong.append(f"{os.path.relpath(path, ROOT)}: {name}")
                self.assertEqual(wrong, [], f"{part} include what they may not")


if __name__ == "__main__":
    unittest.main()
