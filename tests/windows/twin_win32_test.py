"""The Win32 twin of the game's first window (bench/twin_win32.cpp), the benchmark's yardstick,
under Wine on a real X server without a window manager, as the benchmark runs it: its window
is the game's first window pixel for pixel, frame and caption, bar and button included, but
for the letters of the two labels, which the game places one by one where its rules measured
them; and closing it as a taskbar's Close does ends it with 0.

    twin_win32_test.py --game build-win/shell/zulmara.exe --twin build-win/twin_win32.exe \
        --prefix build-win/wineprefix --artefacts DIR
"""

import argparse
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402

TITLE = "Тарвенод"
WAIT = 60  # seconds: a cold wineserver on a loaded machine
# The labels "Нуб" and "Хакер" in the client area (the prologue's design), a pixel wider all
# round for the letters' edges.
LABELS = ((8 - 1, 16 - 1, 19 + 2, 13 + 2), (216 - 1, 16 - 1, 31 + 2, 13 + 2))


class TwinWin32(unittest.TestCase):
    def setUp(self):
        self.session = xsession.Session(OPTIONS.artefacts,
                                        os.path.join(OPTIONS.artefacts, "xvfb.log"))
        self.addCleanup(self.session.close)
        # The benchmark's locale: Wine's "MS Sans Serif" has no Cyrillic letters under it, and
        # both programs take the Liberation Sans they carry.
        self.env = {**self.session.env, "WINEPREFIX": OPTIONS.prefix, "WINEDEBUG": "-all",
                    "LANG": "C.UTF-8"}
        self.addCleanup(lambda: subprocess.run(["wineserver", "-k"], env=self.env,
                                               capture_output=True))

    def start(self, exe):
        """Starts the program; returns it, its window, the window's place and its pixels once
        they have stopped changing."""
        program = subprocess.Popen(["wine", exe], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=xsession.dies_with_us)
        self.addCleanup(lambda: program.poll() is None and program.kill())
        try:
            window = xsession.wait_for(
                "the window", lambda: self.session.windows(program.pid, TITLE), WAIT, 0.05)[0]
        except xsession.Timeout as e:
            raise AssertionError(f"{e}\n{self.session.describe(program.pid)}") from None
        place = self.session.geometry(window)
        seen = []

        def settled():
            seen.append(self.session.pixels(place.x, place.y, place.width, place.height))
            return len(seen) > 1 and seen[-1] == seen[-2]
        time.sleep(0.5)
        xsession.wait_for("the window's pixels to settle", settled, WAIT, 0.3)
        return program, window, place, seen[-1]

    def test_the_twin_is_the_games_first_window_and_closes_with_0(self):
        game, _, game_place, game_pixels = self.start(OPTIONS.game)
        self.session.screenshot(os.path.join(OPTIONS.artefacts, "game.png"))
        game.kill()
        game.wait(WAIT)
        twin, window, place, pixels = self.start(OPTIONS.twin)
        self.session.screenshot(os.path.join(OPTIONS.artefacts, "twin.png"))

        self.assertEqual((place.width, place.height), (game_place.width, game_place.height))
        # Wine draws a tool window's frame itself, inside its X window: equal sides and bottom.
        side = (place.width - 261) // 2
        top = place.height - 86 - side
        self.assertEqual((place.width - 2 * side, place.height - top - side), (261, 86))
        differ = []
        for y in range(place.height):
            for x in range(place.width):
                at = (y * place.width + x) * 3
                if pixels[at:at + 3] == game_pixels[at:at + 3]:
                    continue
                cx, cy = x - side, y - top
                if not any(lx <= cx < lx + w and ly <= cy < ly + h for lx, ly, w, h in LABELS):
                    differ.append((cx, cy))
        self.assertEqual(differ[:20], [], f"{len(differ)} pixels of the client area differ")

        self.session.ask_to_close(window)
        self.assertEqual(twin.wait(WAIT), 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--twin", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    OPTIONS, rest = parser.parse_known_args()
    for name in ("game", "twin", "prefix", "artefacts"):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)
