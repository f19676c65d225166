"""The game's Windows program under Wine, on a real X server with openbox, played from outside:
the prologue opens as its strip, "Качнуться" sweeps the bar and grows the window downwards
over the devil, and the window's close box ends the program with exit code 0. With --dpi, on
a desktop of that density (a copy of the prefix set to it): the window's pixels are the
design's times dpi/96.

    game_test.py --exe build-win/shell/zulmara.exe --prefix build-win/wineprefix --artefacts DIR
                 [--dpi 192]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402

PROLOGUE = "Тарвенод"
CLIENT = (261, 86)  # the strip's client area
LEVEL_UP = (117, 60)  # "Качнуться", in client coordinates
WAIT = 60  # seconds: a cold wineserver on a loaded machine


class Game(unittest.TestCase):
    def setUp(self):
        self.scale = OPTIONS.dpi / 96
        screen = (round(1024 * self.scale), round(768 * self.scale))
        self.session = xsession.Session(OPTIONS.artefacts,
                                        os.path.join(OPTIONS.artefacts, "xvfb.log"), wm="openbox",
                                        screen=screen)
        self.addCleanup(self.session.close)
        prefix = OPTIONS.prefix
        if OPTIONS.dpi != 96:
            prefix = os.path.join(OPTIONS.artefacts, "wineprefix")
            shutil.rmtree(prefix, ignore_errors=True)
            subprocess.run(["cp", "-a", OPTIONS.prefix, prefix], check=True)
            self.addCleanup(shutil.rmtree, prefix, True)
        env = {**self.session.env, "WINEPREFIX": prefix, "WINEDEBUG": "-all", "LANG": "C.UTF-8"}
        if OPTIONS.dpi != 96:
            subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                            "/t", "REG_DWORD", "/d", str(OPTIONS.dpi), "/f"], env=env,
                           capture_output=True, check=True)
            subprocess.run(["wineserver", "-w"], env=env, check=True)
        self.program = subprocess.Popen(["wine", OPTIONS.exe], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL,
                                        preexec_fn=xsession.dies_with_us)
        self.addCleanup(lambda: self.program.poll() is None and self.program.kill())

    def shot(self, name):
        self.session.screenshot(os.path.join(OPTIONS.artefacts, name + ".png"))

    def test_level_up_grows_the_prologue_and_its_close_box_ends_the_game(self):
        try:
            window = xsession.wait_for(
                "the prologue", lambda: self.session.windows(self.program.pid, PROLOGUE), WAIT,
                0.05)[0]
        except xsession.Timeout as e:
            raise AssertionError(f"{e}\n{self.session.describe(self.program.pid)}") from None
        strip = self.session.geometry(window)
        px = lambda design: round(design * self.scale)  # noqa: E731
        # The window's frame, as the X window around the client area shows it.
        side = (strip.width - px(CLIENT[0])) // 2
        top = strip.height - px(CLIENT[1]) - side
        self.assertGreater(top, side, "a title bar above the client area")
        self.shot("prologue-strip")

        self.session.click_at(strip.x + side + px(LEVEL_UP[0]), strip.y + top + px(LEVEL_UP[1]))
        # The bar sweeps (13 ticks of 300 ms), then the window grows in steps of 5 pixels
        # until its outer height reaches 265 (the frame's own pixels counted in the window's,
        # rounded, on a dense desktop).
        heights = [strip.height]

        def grown():
            heights.append(self.session.geometry(window).height)
            # grown past most of it, and a second unchanged
            return heights[-1] >= px(255) and len(heights) > 20 and heights[-1] == heights[-21]

        xsession.wait_for("the prologue grown", grown, WAIT, 0.05)
        grown_to = self.session.geometry(window)
        self.assertGreaterEqual(grown_to.height, px(265) - px(5), "it grows to about 265")
        self.assertLess(grown_to.height, px(270), "it stops at the first step past 265")
        self.assertEqual(grown_to.width, strip.width, "it grows downwards only")
        self.assertEqual((grown_to.x, grown_to.y), (strip.x, strip.y), "its corner stays")
        self.assertTrue(all((h - strip.height) % px(5) == 0 for h in heights), heights)
        self.shot("prologue-grown")

        # The close box at the right end of the title bar; it answers once the window is
        # enabled again, a tick after the growth.
        deadline = time.monotonic() + WAIT
        while self.program.poll() is None and time.monotonic() < deadline:
            self.session.click_at(grown_to.x + grown_to.width - side - 9, grown_to.y + top // 2)
            try:
                self.program.wait(1)
            except subprocess.TimeoutExpired:
                pass
        self.assertEqual(self.program.wait(WAIT), 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--dpi", type=int, default=96)
    OPTIONS, rest = parser.parse_known_args()
    for name in ("exe", "prefix", "artefacts"):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)
