#!/usr/bin/env python3
"""The built game on a dense screen, played from outside to its winning end.

    density_test.py --game build/shell/zulmara --artefacts DIR [--scale 2] [--wm none|openbox]

The desktop is scaled as a dense monitor's desktop scales it (QT_SCALE_FACTOR), on an Xvfb
with as many more pixels. The player thinks in window pixels, the windows' designs'; the
screen counts its own. Every window shows at its designed size times the scale: its client
area exactly (to the nearest screen pixel where the product has a fraction), and where the
rules grow a window to an outer size, that size is reached within the rounding of the window
manager's frame, whose whole screen pixels are fractions of a window pixel. A screenshot of
every window and box stays in DIR."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from dataclasses import astuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
from e2e_test import TOOL_WINDOW_FRAME, outer_limit  # noqa: E402
from playbook import (ANSWER, BAR, BARE, CARRY_OUT, CREDITS, DESIGN, EAT_AND_SLEEP,  # noqa: E402
                      GAME_OVER, HUB, HUB_NEXT, HUB_SPEECH, LEVEL_UP, MESSAGE, NEXT, PROLOGUE,
                      SHOWDOWN, SPEECH, TASK_TEXT, TASKS, TASKS_BUTTON, TOP_RIGHT_LABEL, WAIT,
                      WORK)
from xsession import SCREEN, Frame, Session, Timeout, wait_for  # noqa: E402

OPTIONS = None
SESSION = None

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def rounded(value):
    """Qt's rounding of window pixels to screen pixels and back: halves away from zero."""
    return int(value + 0.5)


class DenseGame(e2e_test.Game):
    """One run of the program on the dense screen, and the player in front of it."""

    def __init__(self, test):
        super().__init__(test, {"QT_SCALE_FACTOR": str(OPTIONS.scale)})
        self.scale = OPTIONS.scale
        self.boxes_seen = set()

    def px(self, value):
        """Window pixels to screen pixels."""
        return rounded(value * self.scale)

    # ---- Windows ------------------------------------------------------------------------

    def real_frame(self, window):
        return self.s.frame_extents(window) or Frame(0, 0, 0, 0)

    def counted_frame(self, window):
        """The frame the toolkit counts in the outer size, in window pixels: the window
        manager's, each side rounded to a whole window pixel; with none, a tool window's."""
        f = self.s.frame_extents(window)
        if f is None:
            return TOOL_WINDOW_FRAME
        return Frame(*(rounded(side / self.scale) for side in (f.left, f.top, f.right, f.bottom)))

    def fits(self, screen_pixels, window_pixels):
        """Whether a real size is the window size in screen pixels. A window manager takes
        sizes in Qt's steps of one window pixel, rounded to whole screen pixels (two at 150 %),
        and may cut a size by less than one step."""
        slack = rounded(self.scale) - 1 if self.s.wm else 0
        return 0 <= self.px(window_pixels) - screen_pixels <= slack

    def assert_client(self, window, size, what):
        """The client area is `size` window pixels, in screen pixels."""
        g = self.geometry(window)
        self.test.assertTrue(self.fits(g.width, size[0]) and self.fits(g.height, size[1]),
                             f"{what}: {g.width} x {g.height} screen pixels for {size}")

    # ---- The player ---------------------------------------------------------------------

    def click(self, window, point):
        g = self.geometry(window)
        self.s.click_at(g.x + self.px(point[0]), g.y + self.px(point[1]))

    def look(self, window, region):
        """The region's pixels, grabbed from the window alone: a whole dense screen is slow
        to grab."""
        x, y, w, h = (self.px(v) for v in region)
        return subprocess.run(["import", "-window", str(window), "-crop", f"{w}x{h}+{x}+{y}",
                               "-depth", "8", "rgb:-"], env=self.s.env, capture_output=True,
                              check=True, timeout=20).stdout

    def click_and_see(self, window, point, region, what, attempts=1):
        """Clicks until the region of the window looks different. More than one attempt is
        for a window that takes clicks again one timer tick after its animation has visibly
        ended, which nothing on screen shows."""
        before = self.look(window, region)
        for attempt in range(attempts):
            self.click(window, point)
            try:
                wait_for(what, lambda: self.look(window, region) != before,
                         WAIT if attempt + 1 == attempts else 5.0, 0)
                return
            except Timeout:
                if attempt + 1 == attempts:
                    raise

    def answer(self, title):
        """A box is up; the player looks at it and presses Enter: OK, or Yes."""
        box = self.window(title)
        g = self.geometry(box)
        self.s.move_pointer(g.x + g.width // 2, g.y + g.height // 4)
        if title not in self.boxes_seen:
            self.boxes_seen.add(title)
            self.screenshot("box-" + re.sub(r"\W", "-", title))
        self.s.key("Return")
        self.gone(title)

    def grow(self, window, axis, start, limit, what):
        """Watches the window grow along one axis by 5 window pixels a step until the outer
        size the toolkit counts reaches the limit; returns the last client size."""
        f = self.counted_frame(window)
        frame = f.top + f.bottom if axis == "height" else f.left + f.right
        final = outer_limit(start, limit, frame)
        seen = []
        deadline = time.monotonic() + WAIT  # for the next step: a busy machine slows them all
        while not seen or not self.fits(seen[-1], final):
            size = getattr(self.geometry(window), axis)
            if not seen or seen[-1] != size:
                seen.append(size)
                deadline = time.monotonic() + WAIT
            if time.monotonic() > deadline:
                raise Timeout(f"{what}: stuck at {size}; seen {seen}")
            time.sleep(0.005)
        steps = range(start, final + 1, 5)
        self.test.assertTrue(all(any(self.fits(size, step) for step in steps) for size in seen),
                             f"{what} in steps of 5 window pixels: {seen}")
        self.test.assertEqual(seen, sorted(seen), f"{what} only grows")
        time.sleep(0.2)
        self.test.assertTrue(self.fits(getattr(self.geometry(window), axis), final),
                             f"{what} has stopped")
        # The real outer size, in window pixels, against the limit: the frame's sides are
        # counted whole, so each may be off by up to half a window pixel. Where there is no
        # frame, the toolkit counts a tool window's.
        real = self.s.frame_extents(window)
        if real is None:
            real = Frame(*(self.px(side) for side in astuple(TOOL_WINDOW_FRAME)))
        real_frame = real.top + real.bottom if axis == "height" else real.left + real.right
        outer = (getattr(self.geometry(window), axis) + real_frame) / self.scale
        self.test.assertGreaterEqual(outer, limit - 1, f"{what}: outer size {outer}")
        self.test.assertLess(outer, limit + 5 + 1, f"{what}: outer size {outer}")
        return final

    def place_beside(self, window, other):
        """Moves the window off the other one, as a player drags a window aside by its title
        bar (with no window manager, as a program moves it)."""
        g, o = self.geometry(window), self.geometry(other)
        to_x = o.x + o.width + self.real_frame(other).right + self.px(8) + \
            self.real_frame(window).left
        if self.s.wm:
            grab_y = g.y - self.real_frame(window).top // 2
            self.s.drag(g.x + self.px(40), grab_y, to_x + self.px(40), grab_y)
        else:
            self.s.move_window(window, to_x, g.y)
        wait_for("the window to move", lambda: self.geometry(window).x == to_x, WAIT)

    def icon_sizes(self, window):
        out = self.s.run("xprop", "-len", "10000000", "-id", str(window), "_NET_WM_ICON")
        return sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)})


class OnADenseScreen(unittest.TestCase):
    def test_winning_playthrough(self):
        game = DenseGame(self)
        prologue = game.window(PROLOGUE)
        game.assert_client(prologue, DESIGN[PROLOGUE], "the prologue's strip")
        # Centred by the outer size counted at the first show, in window pixels.
        g, real = game.geometry(prologue), game.real_frame(prologue)
        width = DESIGN[PROLOGUE][0] + TOOL_WINDOW_FRAME.left + TOOL_WINDOW_FRAME.right
        height = DESIGN[PROLOGUE][1] + TOOL_WINDOW_FRAME.top + TOOL_WINDOW_FRAME.bottom
        self.assertEqual((g.x - real.left, g.y - real.top),
                         (game.px((SCREEN[0] - width) // 2), game.px((SCREEN[1] - height) // 2)))
        # Every size of the icon, each in as many screen pixels as the window pixels it covers,
        # up to the largest the program carries; all but the first come once the window is
        # painted.
        sizes = sorted({min(game.px(size), ICON_SIZES[-1]) for size in ICON_SIZES})
        wait_for("every size of the icon", lambda: game.icon_sizes(prologue) == sizes, WAIT)
        game.screenshot("prologue")

        empty_bar = game.look(prologue, BAR)
        game.click(prologue, LEVEL_UP)
        height = game.grow(prologue, "height", DESIGN[PROLOGUE][1], 265, "growth downwards")
        game.screenshot("grown")
        game.click_and_see(prologue, BARE, SPEECH, "dialogue step 1", attempts=8)
        game.click_and_see(prologue, BARE, SPEECH, "dialogue step 2")
        game.click_and_see(prologue, BARE, BAR, "the bar sweeping down at step 3")
        wait_for("the bar back at Нуб", lambda: game.look(prologue, BAR) == empty_bar, WAIT)
        game.click_and_see(prologue, BARE, TOP_RIGHT_LABEL, '"Чайник"', attempts=8)
        game.click(prologue, BARE)
        width = game.grow(prologue, "width", DESIGN[PROLOGUE][0], 450, "widening")
        game.assert_client(prologue, (width, height), "the grown prologue")
        game.screenshot("widened")

        game.click_and_see(prologue, ANSWER[3], SPEECH, "the devil's reply to a game of riddles")
        for answer, riddle in ((2, 1), (1, 2), (2, 3)):
            game.click_and_see(prologue, BARE, SPEECH, f"riddle {riddle}")
            game.screenshot(f"riddle-{riddle}")
            game.click_and_see(prologue, ANSWER[answer], BAR, f"the bar rising at answer {riddle}")
        game.click(prologue, BARE)
        game.answer(MESSAGE)
        game.screenshot("next")
        game.click(prologue, NEXT)
        hub = game.window(HUB)
        game.gone(PROLOGUE)
        game.assert_client(hub, DESIGN[HUB], "the hub")
        for page in range(4):
            game.screenshot(f"hub-page-{page + 1}")
            game.click_and_see(hub, HUB_NEXT, HUB_SPEECH, f"introduction page {page + 1}")
        game.screenshot("hub")

        game.click(hub, TASKS_BUTTON)
        tasks = game.window(TASKS)
        game.assert_client(tasks, DESIGN[TASKS], "the task window")
        game.place_beside(tasks, hub)
        game.screenshot("tasks")
        actions = ([(CARRY_OUT, None), (SHOWDOWN, MESSAGE), (EAT_AND_SLEEP, "Поесть/поспать"),
                    (CARRY_OUT, None), (WORK, "Работа"), (CARRY_OUT, None)]
                   + [(WORK, "Работа")] * 6 + [(EAT_AND_SLEEP, "Поесть/поспать")]
                   + [(SHOWDOWN, MESSAGE)] * 9)
        for point, box in actions:
            if box is None:
                game.click_and_see(tasks, CARRY_OUT, TASK_TEXT, "the next task")
            else:
                game.click(hub, point)
                game.answer(box)
        game.screenshot("ready-for-the-devil")
        game.click(tasks, CARRY_OUT)
        game.window(MESSAGE)
        game.screenshot("victory")
        game.answer(MESSAGE)
        self.assertFalse(game.s.windows(game.process.pid, HUB))
        credits = game.window(CREDITS)
        game.assert_client(credits, DESIGN[CREDITS], "the credits")
        game.screenshot("credits")
        game.click(credits, GAME_OVER)
        self.assertEqual(game.process.wait(WAIT), 0)


def main():
    global OPTIONS, SESSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--scale", type=float, default=2.0)
    parser.add_argument("--wm", default="openbox", help='a window manager to run, or "none"')
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.wm = None if OPTIONS.wm == "none" else OPTIONS.wm
    OPTIONS.game = os.path.abspath(OPTIONS.game)
    OPTIONS.artefacts = os.path.abspath(OPTIONS.artefacts)
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    # A screen as large in window pixels as the other tests', in as many more screen pixels.
    screen = (rounded(SCREEN[0] * OPTIONS.scale), rounded(SCREEN[1] * OPTIONS.scale))
    with tempfile.TemporaryDirectory(prefix="zulmara-dense-") as workdir:
        SESSION = Session(workdir, os.path.join(OPTIONS.artefacts, "session.log"), OPTIONS.wm,
                          screen)
        e2e_test.OPTIONS, e2e_test.SESSION = OPTIONS, SESSION  # for the runs of the game
        try:
            runner = unittest.TextTestRunner(resultclass=e2e_test.Reporting, verbosity=2)
            result = unittest.main(argv=[sys.argv[0]] + rest, testRunner=runner,
                                   exit=False).result
        finally:
            SESSION.close()
    sys.exit(0 if result.wasSuccessful() else 1)

if __name__ == "__main__":
    main()
