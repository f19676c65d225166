"""The game's first window as the page draws it before the program has come, in headless
Chromium: the program held back by the server (as a slow network would hold it), the player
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

from selenium.webdriver.common.action_chains import ActionChains

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from a11y_test import find, tree  # noqa: E402
from browser import WAIT, Page  # noqa: E402
from game_test import OUTER, outer, outer_limit  # noqa: E402
from phone_test import PORTRAIT  # noqa: E402
from playbook import BARE, LEVEL_UP, PROLOGUE  # noqa: E402
from xsession import wait_for  # noqa: E402

# The program's script, which the server holds back until the test lets it come.
PROGRAM = r"^/zulmara[^/]*\.js(\?|$)"

# Every frame's look of the desk while the program comes and takes over: each element's tag,
# whether it is hidden and its box, and the desk's fit; a frame unlike the last one is kept.
RECORD = """
  const desk = document.getElementById('desktop');
  const look = () => JSON.stringify([desk.style.transform,
    ...[...desk.querySelectorAll('*')].map((e) => {
      const r = e.getBoundingClientRect();
      return [e.tagName, e.className, e.hidden, r.left, r.top, r.width, r.height];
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

    def __init__(self, test, site, artefacts, metrics=None):
        self.metrics = metrics
        super().__init__(test, site, artefacts, held=PROGRAM)
        self.d.set_script_timeout(5)
        wait_for("the page's first window", lambda: self.answers(
            "return !!performance.getEntriesByName('drawn').length"), WAIT)

    def prepare(self):
        super().prepare()
        if self.metrics:  # a phone: its screen and touch
            width, height, density = self.metrics
            self.d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                   {"enabled": True, "maxTouchPoints": 5})
            self.d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": density, "mobile": True})

    def answers(self, script):
        """The script's answer, or None while the page is still coming."""
        try:
            return self.js(script)
        except Exception:
            return None

    def release(self):
        self.trace("the program comes")
        self.server.release()

    def taken_over(self):
        """Waits for the program to have taken the window over and handled what was queued."""
        wait_for("the program's take-over", lambda: self.ended() or self.js(
            "return !!Module.toolkit.ready") and self.settled(), WAIT)

    def window_shot(self, name):
        """The window's pixels as a PNG, kept in the artefacts folder."""
        x, y, w, h = self.js(
            "const r = document.querySelector('#desktop > .win').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height]")
        shot = self.d.execute_cdp_cmd("Page.captureScreenshot", {
            "clip": {"x": x, "y": y, "width": w, "height": h, "scale": 1}})["data"]
        self.screenshot(name)
        return shot


class FirstWindowTest(unittest.TestCase):
    args = None

    def page(self, name, metrics=None):
        return HeldPage(self, self.args.site, os.path.join(self.args.artefacts, name), metrics)

    def nothing_moves(self, name, metrics=None):
        game = self.page(name, metrics)
        self.assertFalse(game.js("return performance.getEntriesByName('script').length"),
                         "the program ran before it was let come")
        self.assertEqual(len(find(tree(game, "before"), "dialog", PROLOGUE)), 1,
                         "one window for a screen reader before the program")
        time.sleep(0.2)  # the window's first frame, with its font
        before = game.window_shot("first-frame")
        game.js(RECORD)
        game.release()
        game.taken_over()
        time.sleep(0.2)  # a few frames more
        game.js("window.framesDone = true")
        frames = game.js("return window.framesSeen")
        after = game.window_shot("taken-over")
        self.assertEqual(len(frames), 1, f"the window changed as the program took it over: "
                         f"{frames[0]} then {frames[1:]}")
        self.assertEqual(before, after, "the window's pixels changed as the program took over")
        self.assertEqual(len(find(tree(game, "after"), "dialog", PROLOGUE)), 1,
                         "one window for a screen reader once taken over")
        self.assertEqual(game.focused(), "Качнуться")
        return game

    def test_taken_over_on_a_desktop_without_a_change(self):
        game = self.nothing_moves("desktop")
        x, y, w, h = game.geometry(PROLOGUE)
        view = game.js("return [document.documentElement.clientWidth,"
                       " document.documentElement.clientHeight]")
        self.assertEqual((x, y, w, h), ((view[0] - w) // 2, (view[1] - h) // 2) + outer(PROLOGUE))

    def test_taken_over_on_a_phone_without_a_change(self):
        game = self.nothing_moves("phone", PORTRAIT)
        self.assertGreater(game.js("return Module.toolkit.scale"), 1, "fitted to the phone")



# What the player does before the program has come (the player's moves on the page), and what
# the game has done with it once the program has come: grown as "Качнуться" makes it grow,
# ended, or stayed the strip it was.
def level_up(game):
    game.click(PROLOGUE, LEVEL_UP)


def level_up_by_key(game):
    ActionChains(game.d).send_keys(" ").perform()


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
    FirstWindowTest.args, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
