#!/usr/bin/env python3
"""The built game on a real X server, played from outside as a player plays it.

    e2e_test.py --game build/shell/zulmara --artefacts DIR [--wm none|openbox] [unittest options]

Each test starts the program afresh on the session's own Xvfb, clicks with the real pointer
at window coordinates, answers the boxes with the keyboard, reads real window sizes and
keeps screenshots under DIR. The animations run on the program's own clock: the test waits
for what it can see (window sizes, windows coming and going, pixels) rather than for time."""

import argparse
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from playbook import (ANSWER, BAR, BARE, LEVEL_UP, PROLOGUE, RIDDLE,  # noqa: E402
                      SPEECH, TOP_RIGHT_LABEL, WAIT, Player, WinningPlay)
import playbook  # noqa: E402
from xsession import SCREEN, Frame, Session, wait_for  # noqa: E402

OPTIONS = None
SESSION = None

# The frame the toolkit counts where the window system reports none: a tool window's.
TOOL_WINDOW_FRAME = Frame(3, 22, 3, 3)

# The prologue's client size once grown down and widened: 111 -> 266 and 267 -> 452 outer
# with the counted tool-window frame; 107 -> 267 and 263 -> 453 in openbox's 1/20/1/1 frame.
GROWN_CLIENT = {None: (446, 241), "openbox": (451, 246)}


def outer_limit(start, limit, frame_size):
    """Where a window that grows by 5 px a step while its outer size is below limit stops."""
    size = start + frame_size
    while size < limit:
        size += 5
    return size - frame_size


class Game(Player):
    """One run of the program, with the player in front of it."""

    def __init__(self, test, env=None):
        """env: more of the program's environment."""
        name = test.id().split(".")[-1]
        super().__init__(test, SESSION, os.path.join(OPTIONS.artefacts, name), [OPTIONS.game],
                         {"QT_QPA_PLATFORM": "xcb", **(env or {})})

    def frame(self, window):
        """The frame the toolkit counts in a window's outer size."""
        return self.s.frame_extents(window) or TOOL_WINDOW_FRAME

    def close(self, window):
        """The close box of the window's frame, or where there is no frame, the Close of the
        program's taskbar button: both ask the window to close."""
        if self.s.wm:
            g = self.geometry(window)
            f = self.s.frame_extents(window)
            # Openbox's close button sits at the right end of its title bar.
            self.s.click_at(g.x + g.width + f.right - 10, g.y - f.top // 2)
        else:
            self.s.ask_to_close(window)

    def place_beside(self, window, other):
        """Moves the window off the other one, as a player drags a window aside."""
        g, o = self.geometry(window), self.geometry(other)
        f = self.frame(other)
        to_x = o.x + o.width + f.right + 8 + self.frame(window).left
        if self.s.wm:
            fw = self.s.frame_extents(window)
            grab_y = g.y - fw.top // 2
            self.s.drag(g.x + 40, grab_y, to_x + 40, grab_y)
        else:
            self.s.move_window(window, to_x, g.y)
        wait_for("the window to move", lambda: self.geometry(window).x == to_x, WAIT)


class Reporting(playbook.Reporting):
    def without_a_game(self, test):
        return SESSION.describe()


class EndToEnd(WinningPlay, unittest.TestCase):
    def tearDown(self):
        # A window manager that went away would leave the windows unframed mid-test.
        if SESSION.wm_process is not None:
            self.assertIsNone(SESSION.wm_process.poll(), f"{SESSION.wm} has exited")

    # ---- Pieces of play -----------------------------------------------------------------

    def open_prologue(self, game):
        """The prologue window as the program opens it; returns it and the empty bar's look."""
        prologue = game.window(PROLOGUE)
        g = game.geometry(prologue)
        self.assertEqual((g.width, g.height), (261, 86))
        # Centred by the outer size the toolkit counts at the first show, where the real
        # frame, if any, has its top-left corner.
        real = game.s.frame_extents(prologue) or Frame(0, 0, 0, 0)
        counted = TOOL_WINDOW_FRAME
        self.assertEqual(g.x - real.left, (SCREEN[0] - (261 + counted.left + counted.right)) // 2)
        self.assertEqual(g.y - real.top, (SCREEN[1] - (86 + counted.top + counted.bottom)) // 2)
        game.screenshot("prologue")
        return prologue, game.look(prologue, BAR)

    def level_up(self, game, prologue):
        """Presses "Качнуться" and watches the bar's sweep hand over to the window's growth
        downwards, in real window sizes."""
        start = game.geometry(prologue)
        frame = game.frame(prologue)
        final_height = outer_limit(86, 265, frame.top + frame.bottom)
        self.assertEqual(final_height, GROWN_CLIENT[game.s.wm][1])
        empty_bar = game.look(prologue, BAR)
        # Taken before the click: the interval measured to the first step seen is at least
        # the real one, so a growth that starts too early cannot pass unnoticed.
        clicked = time.monotonic()
        game.click(prologue, LEVEL_UP)
        wait_for("the bar rising", lambda: game.look(prologue, BAR) != empty_bar, WAIT, 0)
        # While the bar sweeps up the window is disabled: a request to close it does nothing.
        game.close(prologue)
        seen = game.watch_size(prologue, lambda g: g.height >= final_height)
        game.screenshot("grown")
        first_step = next(t for t, g in seen if g.height > 86)
        self.assertGreaterEqual(first_step - clicked, 13 * 0.3,
                                "the window grows only after the bar's 13 ticks of 300 ms")
        heights = [g.height for _, g in seen]
        self.assertEqual(heights, sorted(heights), "the window only grows")
        self.assertTrue(all((h - 86) % 5 == 0 for h in heights), f"steps of 5 px: {heights}")
        self.assertEqual(heights[-1], final_height)
        self.assertGreaterEqual(len(heights), 10, f"an animation, not a jump: {heights}")
        seen = self.without_frame_glitch(game, prologue, start, seen)
        for _, g in seen:
            self.assertEqual((g.x, g.y, g.width), (start.x, start.y, 261),
                             "the window grows downwards, its top-left corner in place; seen: "
                             + str([(round(t - clicked, 3), g) for t, g in seen]))
        time.sleep(0.2)
        self.assertEqual(game.geometry(prologue).height, final_height, "growth has stopped")
        self.assertTrue(game.visible(PROLOGUE), "the close request while disabled was ignored")

    def without_frame_glitch(self, game, window, start, seen):
        """Under openbox a fixed-size Qt window that changes its size may show its client area
        for a moment at the frame's own top-left corner, over the title bar, before openbox
        puts it back (seen in about one run in five at the first step, with a plain Qt window
        too). Those samples are set aside and logged; the last one must be in place."""
        extents = game.s.frame_extents(window)
        if extents is None:
            return seen
        corner = (start.x - extents.left, start.y - extents.top)
        glitches = [(t, g) for t, g in seen[:-1] if (g.x, g.y) == corner]
        for t, g in glitches:
            game.trace(f"client area at the frame's corner for a moment: {g}")
        return [(t, g) for t, g in seen if (t, g) not in glitches]

    def widen(self, game, prologue):
        """Dialogue step 5 widens the window to the right over the answers."""
        start = game.geometry(prologue)
        frame = game.frame(prologue)
        final_width = outer_limit(261, 450, frame.left + frame.right)
        self.assertEqual(final_width, GROWN_CLIENT[game.s.wm][0])
        game.click(prologue, BARE)
        seen = game.watch_size(prologue, lambda g: g.width >= final_width)
        widths = [g.width for _, g in seen]
        self.assertEqual(widths, sorted(widths))
        self.assertTrue(all((w - 261) % 5 == 0 for w in widths), f"steps of 5 px: {widths}")
        self.assertEqual(widths[-1], final_width)
        self.assertGreaterEqual(len(widths), 10, f"an animation, not a jump: {widths}")
        seen = self.without_frame_glitch(game, prologue, start, seen)
        for _, g in seen:
            self.assertEqual((g.x, g.y, g.height), (start.x, start.y, start.height))
        time.sleep(0.2)
        self.assertEqual(game.geometry(prologue).width, final_width, "widening has stopped")
        game.screenshot("widened")

    def to_the_answers(self, game):
        """From the start to the devil's first question, the answers uncovered."""
        prologue, empty_bar = self.open_prologue(game)
        self.level_up(game, prologue)
        # The devil speaks; the first click lands one tick after the growth has ended.
        game.click_until_seen(prologue, BARE, SPEECH, "dialogue step 1")
        game.click_and_see(prologue, BARE, SPEECH, "dialogue step 2")
        game.click_and_see(prologue, BARE, BAR, "the bar sweeping down at step 3")
        wait_for("the bar back at Нуб", lambda: game.look(prologue, BAR) == empty_bar, WAIT)
        game.screenshot("bar-down")
        # One tick after the bar is empty the window takes clicks again.
        game.click_until_seen(prologue, BARE, TOP_RIGHT_LABEL, '"Хакер" becoming "Чайник"')
        self.widen(game, prologue)
        return prologue

    def play_to_the_hub(self, game):
        prologue = self.to_the_answers(game)
        hub = self.riddles_to_the_hub(game, prologue)
        g = game.geometry(hub)
        self.assertEqual((g.width, g.height), (315, 218))
        game.screenshot("hub")
        self.read_the_introduction(game, hub)
        g = game.geometry(hub)
        self.assertEqual((g.width, g.height), (315, 218), "the hub is already at its full height")
        return hub

    # ---- The tests ----------------------------------------------------------------------

    def test_closing_the_prologue_before_level_up(self):
        game = Game(self)
        prologue = game.window(PROLOGUE)
        game.screenshot("prologue")
        game.close(prologue)
        self.assertEqual(game.exit_code(), 0)

    def test_level_up_grows_the_window_then_closing_it_ends_the_game(self):
        game = Game(self)
        prologue, _ = self.open_prologue(game)
        self.level_up(game, prologue)
        game.close(prologue)
        self.assertEqual(game.exit_code(), 0)

    def test_keys_in_the_riddle_text_leave_the_riddle_as_it_is(self):
        """A mouse player clicks into the first riddle to read on and presses Space and
        PageDown, the keys that scroll a text: the riddle stays and the game goes on. A click
        on the bare window there would end the game."""
        game = Game(self)
        prologue = self.to_the_answers(game)
        game.click_and_see(prologue, ANSWER[3], SPEECH, "the devil's reply to a game of riddles")
        game.click_and_see(prologue, BARE, SPEECH, "riddle 1")
        riddle = game.look(prologue, SPEECH)
        game.click(prologue, (RIDDLE[0] + 40, RIDDLE[1] + 20))
        for key in ("space", "Next"):
            game.s.key(key)
        # The keys came before this click: once the answer shows, they have been handled.
        game.click_and_see(prologue, ANSWER[2], BAR, "the bar rising at the right answer")
        game.screenshot("riddle-after-keys")
        self.assertFalse(game.ended(), "the keys in the riddle's text ended the game")
        self.assertNotEqual(game.look(prologue, SPEECH), riddle, "the devil answers the answer")
        game.close(prologue)
        self.assertEqual(game.exit_code(), 0)

    def test_winning_playthrough_to_game_over(self):
        game = Game(self)
        hub = self.play_to_the_hub(game)
        tasks = self.open_the_tasks(game, hub)
        self.get_ready_for_the_devil(game, hub, tasks)
        self.beat_the_devil(game, tasks)

    def test_death_by_overwork(self):
        game = Game(self)
        hub = self.play_to_the_hub(game)
        self.work_to_death(game, hub)


def main():
    global OPTIONS, SESSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--wm", default="none", help='a window manager to run, or "none"')
    OPTIONS, rest = parser.parse_known_args()
    if OPTIONS.wm == "none":
        OPTIONS.wm = None
    OPTIONS.game = os.path.abspath(OPTIONS.game)
    OPTIONS.artefacts = os.path.abspath(OPTIONS.artefacts)
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="zulmara-e2e-")
    SESSION = Session(workdir, os.path.join(OPTIONS.artefacts, "session.log"), OPTIONS.wm)
    try:
        runner = unittest.TextTestRunner(resultclass=Reporting, verbosity=2)
        program = unittest.main(argv=[sys.argv[0]] + rest, testRunner=runner, exit=False)
    finally:
        SESSION.close()
        shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
