#!/usr/bin/env python3
"""The README, CONTRIBUTING.md and the manual in docs/ point at what is there: every relative
link and picture reaches a file of the project (and its heading, where it names one), and
every project path they quote in backticks exists.

    docs_test.py [ROOT]"""

import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), ".."))
# The folders a quoted path may start with; build folders and the like are made, not kept.
FOLDERS = ("shell", "common", "prologue", "hub", "tasks", "credits", "assets", "toolkit",
           "packaging", "tests", "docs", "bench", "tools", "cmake", "fuzz", ".ci")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
QUOTED = re.compile(r"`([^`\s]+)`")


def documents():
    found = [os.path.join(ROOT, name) for name in ("README.md", "CONTRIBUTING.md")
             if os.path.exists(os.path.join(ROOT, name))]
    for folder, _, files in os.walk(os.path.join(ROOT, "docs")):
        found += [os.path.join(folder, f) for f in sorted(files) if f.endswith(".md")]
    return found


def prose(text):
    """The text without its fenced code blocks, whose lines are commands, not references."""
    return re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)


def anchor(heading):
    """The anchor a heading gets where the files are read (lower case, no punctuation,
    spaces to hyphens)."""
    heading = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return heading.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        return {anchor(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", prose(f.read()), re.M)}


class Documents(unittest.TestCase):
    def test_there_are_documents(self):
        self.assertIn(os.path.join(ROOT, "README.md"), documents())

    def test_links_reach_files_and_headings(self):
        for path in documents():
            with open(path, encoding="utf-8") as f:
                text = prose(f.read())
            for target in LINK.findall(text):
                if re.match(r"^[a-z]+:", target):  # an address of the web
                    continue
                with self.subTest(document=os.path.relpath(path, ROOT), link=target):
                    file, _, heading = target.partition("#")
                    reached = os.path.normpath(os.path.join(os.path.dirname(path), file)) \
                        if file else path
                    self.assertTrue(os.path.exists(reached), "no such file")
                    if heading:
                        self.assertIn(heading, anchors(reached), "no such heading")

    def test_quoted_paths_exist(self):
        for path in documents():
            with open(path, encoding="utf-8") as f:
                text = prose(f.read())
            for quoted in QUOTED.findall(text):
                name = quoted.rstrip(".,:;")
                if not name.startswith(tuple(f + "/" for f in FOLDERS)) or \
                        re.search(r"[*<>{}$]", name):
                    continue
                with self.subTest(document=os.path.relpath(path, ROOT), path=name):
                    self.assertTrue(os.path.exists(os.path.join(ROOT, name)), "no such path")


if __name__ == "__main__":
    unittest.main()
