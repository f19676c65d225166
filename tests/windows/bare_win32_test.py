"""The bare Win32 program under Wine on a real X server with openbox: its window shows with the
client area asked for and its Russian title, and closing it as a window manager's close box
does ends the program with 0. Prints how long the window took to be mapped.

    bare_win32_test.py --exe build-win/bare_win32.exe --prefix build-win/wineprefix --artefacts DIR
"""

import argparse
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402

TITLE = "Зульмара"
WAIT = 60  # seconds: a cold wineserver on a loaded machine


class BareWin32(unittest.TestCase):
    def setUp(self):
        self.session = xsession.Session(OPTIONS.artefacts,
                                        os.path.join(OPTIONS.artefacts, "xvfb.log"), wm="openbox")
        self.addCleanup(self.session.close)
        self.env = {**self.session.env, "WINEPREFIX": OPTIONS.prefix, "WINEDEBUG": "-all",
                    "LANG": "C.UTF-8"}

    def run_bare(self, width, height):
        """Starts the program; returns it, its window and the seconds until it was mapped."""
        start = time.monotonic()
        program = subprocess.Popen(["wine", OPTIONS.exe, str(width), str(height)], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   preexec_fn=xsession.dies_with_us)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        try:
            window = xsession.wait_for("the window", lambda: self.session.windows(program.pid, TITLE),
                                       WAIT, 0.01)[0]
        except xsession.Timeout as e:
            raise AssertionError(f"{e}\n{self.session.describe(program.pid)}") from None
        return program, window, time.monotonic() - start

    def test_window_shows_and_closes_with_0(self):
        for width, height in ((261, 86), (453, 267)):
            program, window, mapped = self.run_bare(width, height)
            print(f"\n{width} x {height}: mapped after {mapped:.3f} s", file=sys.stderr)
            geometry = self.session.geometry(window)
            self.assertEqual((geometry.width, geometry.height), (width, height))
            self.assertIsNotNone(self.session.frame_extents(window), "openbox frames it")
            self.session.screenshot(os.path.join(OPTIONS.artefacts, f"bare-{width}x{height}.png"))
            self.session.ask_to_close(window)
            self.assertEqual(program.wait(WAIT), 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    OPTIONS, rest = parser.parse_known_args()
    for name in ("exe", "prefix", "artefacts"):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)
