"""The game's first window as the page draws it before the program has come, in an engine's
browser (engines.py): the program held back by the server (as a slow network would hold it), the player
presses "Качнуться", a key, the bare window or the close box meanwhile, and once the program
has come the game answers each as it answers them later, in order. And the program takes the
window over without a change on the screen: every frame from before it came to after it took
over shows each element in the same place, and the window's pixels are the same; on a
desktop's screen and on a phone's. Screenshots of the first frame and of the frame after the
take-over stay in the artefacts folder."""

import argparse
import os
import sys
import time
import unittest

from PIL import Image, ImageChops


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from a11y_test import find, tree  # noqa: E402
from browser import WAIT, Page  # noqa: E402
from engines import ENGINES  # noqa: E402
from game_test import OUTER, outer, outer_limit  # noqa: E402
from phone_test import PORTRAIT  # noqa: E402
from playbook import BARE, LEVEL_UP, PROLOGUE  # noqa: E402
from xsession import wait_for  # noqa: E402

# The program's script, which the server holds back until the test lets it come.
PROGRAM = r"^/zulmara[^/]*\.js(\?|$)"

# Every frame's look of the desk while the program comes and takes over: each element's tag,
# whether it is hidden and its box, and the desk's fit; a frame unlike the last one is kept.
# A label's box is drawn nowhere (its text is): the program sizes it by its text as this
# engine measures it, which may be a pixel more than the build's engine measured.
RECORD = """
  const desk = document.getElementById('desktop');
  const look = () => JSON.stringify([desk.style.transform,
    ...[...desk.querySelectorAll('*')].map((e) => {
      const r = e.getBoundingClientRect();
      const label = e.closest('.label');
      return [e.tagName, e.className, e.hidden, r.left, r.top,
              label ? null : r.width, label ? null : r.height];
    })]);
  const frames = window.framesSeen = [];
  const tick = () => {
    const seen = look();
    if (frames[frames.length - 1] !== seen) frames.push(seen);
    if (!window.framesDone) requestAnimationFrame(tick);
  };
  tick();"""


class HeldPage(Page):
    """The game's page with its program held back until release()."""

    def __init__(self, test, site, artefacts, engine, phone=None):
        super().__init__(test, site, artefacts, engine=engine, phone=phone, held=PROGRAM)
        wait_for("the page's first window", lambda: self.js(
            "return !!performance.getEntriesByName('drawn').length"), WAIT)

    def release(self):
        self.trace("the program comes")
        self.server.release()

    def taken_over(self):
        """Waits for the program to have taken the window over and handled what was queued."""
        wait_for("the program's take-over", lambda: self.ended() or self.js(
            "return !!Module.toolkit.ready && !Module.toolkit.fitFrame") and self.settled(),
            WAIT)

    def shot(self, name):
        """The page's pixels, from a screenshot kept in the artefacts folder."""
        with Image.open(self.screenshot(name)) as shot:
            return shot.convert("RGB")

    def dialogs(self, name):
        """How many windows of the prologue a screen reader is told of (Chromium alone tells
        the test its accessibility tree): one, or None where the engine does not tell."""
        if self.engine != "chromium":
            return None
        return len(find(tree(self, name), "dialog", PROLOGUE))


class FirstWindowTest(unittest.TestCase):
    args = None

    def page(self, name, phone=None):
        a = self.args
        return HeldPage(self, a.site, os.path.join(a.artefacts, name), a.engine, phone)

    def nothing_moves(self, name, phone=None):
        game = self.page(name, phone)
        self.assertFalse(game.js("return performance.getEntriesByName('script').length"),
                         "the program ran before it was let come")
        self.assertIn(game.dialogs("before"), (1, None), "one window for a screen reader")
        time.sleep(0.2)  # the window's first frame, with its font
        before = game.shot("first-frame")
        game.js(RECORD)
        game.release()
        game.taken_over()
        time.sleep(0.2)  # a few frames more
        game.js("window.framesDone = true")
        frames = game.js("return window.framesSeen")
        after = game.shot("taken-over")
        self.assertEqual(len(frames), 1, f"the window changed as the program took it over: "
                         f"{frames[0]} then {frames[1:]}")
        # The same to the eye: text drawn again may have its edges a step apart (WebKit).
        unlike = max(high for _, high in ImageChops.difference(before, after).getextrema())
        self.assertLessEqual(unlike, 2, "the page's pixels changed as the program took over")
        self.assertIn(game.dialogs("after"), (1, None), "one window for a screen reader")
        claimed, drawn, made = game.js(
            "const t = Module.toolkit; return [t.claimed, t.drawn,"
            " document.querySelectorAll('#desktop .win, #desktop .control').length]")
        self.assertEqual((claimed, drawn), (made, made),
                         "the program took every element of the window over")
        self.assertEqual(game.focused(), "Качнуться")
        return game

    def test_taken_over_on_a_desktop_without_a_change(self):
        game = self.nothing_moves("desktop")
        x, y, w, h = game.geometry(PROLOGUE)
        view = game.js("return [document.documentElement.clientWidth,"
                       " document.documentElement.clientHeight]")
        self.assertEqual((x, y, w, h), ((view[0] - w) // 2, (view[1] - h) // 2) + outer(PROLOGUE))

    def test_taken_over_on_a_phone_without_a_change(self):
        if self.args.engine == "webkit":
            self.skipTest("WebKitGTK emulates no phone")
        game = self.nothing_moves("phone", PORTRAIT)
        self.assertGreater(game.js("return Module.toolkit.scale"), 1, "fitted to the phone")



# What the player does before the program has come (the player's moves on the page), and what
# the game has done with it once the program has come: grown as "Качнуться" makes it grow,
# ended, or stayed the strip it was.
def level_up(game):
    game.click(PROLOGUE, LEVEL_UP)


def level_up_by_key(game):
    game.b.keys(" ")


def close(game):
    game.close(PROLOGUE)


def level_up_and_close(game):
    game.click(PROLOGUE, LEVEL_UP)
    game.close(PROLOGUE)  # the window is disabled by then: its close box does nothing


def three_clicks_then_level_up(game):
    # The third click disables the window for the bar's sweep down, which finds it at its
    # least; "Качнуться" is pressed while the window is disabled, so that press is lost, as
    # on the desktop.
    for point in (BARE, (30, 40), (60, 40)):
        game.click(PROLOGUE, point)
        time.sleep(0.5)  # no double click
    game.click(PROLOGUE, LEVEL_UP)


CASES = {"a_press_on_the_button": (level_up, "grows"),
         "space_on_the_focused_button": (level_up_by_key, "grows"),
         "the_close_box": (close, "ends"),
         "a_press_on_the_button_then_the_close_box": (level_up_and_close, "grows"),
         "three_clicks_on_the_window_then_the_button": (three_clicks_then_level_up, "stays")}


def early(name, moves, answer):
    def test(self):
        game = self.page("early-" + name)
        moves(game)
        self.assertGreater(game.js("return Module.toolkit.queue.length"), 0,
                           "the page queued nothing for the program")
        game.release()
        if answer == "ends":
            self.assertEqual(game.exit_code(), 0)
            self.assertFalse(game.js("return !!document.querySelector('dialog[open]')"),
                             "no box before the end")
            return
        game.taken_over()
        if answer == "grows":
            # As "Качнуться" does: the bar up to 60, then the window grows downwards.
            final = outer_limit(86, 265, OUTER[1])
            wait_for("the window grown", lambda: game.geometry(PROLOGUE)[3] >= final, WAIT)
            self.assertEqual(game.js("return document.querySelector('[role=progressbar]')"
                                     ".getAttribute('aria-valuenow')"), "60")
        else:
            time.sleep(1)  # the sweep's first tick enables the window again
            wait_for("the window enabled", lambda: not game.js(
                game.FIND + "return all[0].inert", PROLOGUE), WAIT)
            self.assertEqual(game.geometry(PROLOGUE)[2:], outer(PROLOGUE))
            self.assertIn("Хакер", game.look(PROLOGUE))
        self.assertFalse(game.ended())
        game.screenshot("answered")
    test.__doc__ = f"{name.replace('_', ' ')} before the program has come"
    return test


for case, (moves, answer) in CASES.items():
    setattr(FirstWindowTest, "test_" + case, early(case, moves, answer))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    FirstWindowTest.args, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
