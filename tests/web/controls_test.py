"""The controls the page draws itself, in headless Chromium with the browser's own input: the
riddle's scroll bar (its arrows, track and thumb under the pointer, held and dragged, the wheel
over it and over the text), the text beside it wrapping at one width, and a disabled button
greyed where an enabled one is dark, in the page's pixels. A finger on the bar: phone_test.py."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import WAIT  # noqa: E402
from game_test import Play, main  # noqa: E402
from playbook import ANSWER, BARE, LEVEL_UP, PROLOGUE, RIDDLE  # noqa: E402
from xsession import wait_for  # noqa: E402

LINE = 13  # a line of the window font
BAR = 16  # the scroll bar's width
EDGE = 2  # the memo's sunken frame
# The riddle's memo, its text area, scroll bar and parts, in the page's CSS pixels.
MEMO = """
  const memo = [...document.querySelectorAll('.win:not([hidden]) .memo')].find(m => m.offsetParent);
  const text = memo.querySelector('textarea'), bar = memo.querySelector('.scroll');
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  };
  return {memo: box(memo), text: box(text), bar: box(bar), up: box(bar.querySelector('.up')),
          down: box(bar.querySelector('.down')), track: box(bar.querySelector('.track')),
          thumb: box(bar.querySelector('.thumb')), top: text.scrollTop,
          end: text.scrollHeight - text.clientHeight, page: text.clientHeight,
          native: text.offsetWidth - text.clientWidth, focused: document.activeElement.tagName};"""


def middle(box):
    return box[0] + box[2] / 2, box[1] + box[3] / 2


class ControlsTest(Play, unittest.TestCase):

    def memo(self):
        return self.game.js(MEMO)

    def press(self, x, y, hold=0.0, to=None):
        """The left button pressed at x, y, held, moved to `to` if given, and released."""
        game = self.game
        game.mouse("mouseMoved", x, y)
        game.mouse("mousePressed", x, y)
        if to:
            for step in range(1, 6):
                game.mouse("mouseMoved", x + (to[0] - x) * step / 5, y + (to[1] - y) * step / 5)
            x, y = to
        time.sleep(hold)
        game.mouse("mouseReleased", x, y)
        time.sleep(0.5)  # the next press is no double click

    def hover(self, x, y):
        """The pointer moved with no button held."""
        self.game.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": "mouseMoved", "x": x, "y": y, "button": "none", "buttons": 0})

    def wheel(self, x, y, pixels):
        self.game.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": pixels})

    def scrolled_to(self, top):
        wait_for(f"the riddle's text at {top}", lambda: self.memo()["top"] == top, WAIT)

    def to_the_first_riddle(self, game):
        self.to_the_answers(game)
        game.click_and_see(PROLOGUE, ANSWER[3], "the devil's reply to a game of riddles")
        game.click_and_see(PROLOGUE, BARE, "riddle 1")

    def test_the_riddles_scroll_bar(self):
        game = self.page("scroll-bar")
        self.to_the_first_riddle(game)
        m = self.memo()
        left, top = game.client(PROLOGUE)
        self.assertEqual([round(v) for v in m["memo"]],
                         [round(left) + RIDDLE[0], round(top) + RIDDLE[1], RIDDLE[2], RIDDLE[3]])
        # Drawn by the page beside the text, inside the frame; the browser's own is hidden, so
        # that the text wraps at the same width in every browser.
        self.assertEqual(m["bar"], [m["memo"][0] + RIDDLE[2] - EDGE - BAR, m["memo"][1] + EDGE,
                                    BAR, RIDDLE[3] - 2 * EDGE])
        self.assertEqual(m["text"][2], RIDDLE[2] - 2 * EDGE - BAR)
        self.assertEqual(m["native"], 0, "the browser's own scroll bar takes room")
        self.assertEqual((m["up"][3], m["down"][3]), (BAR, BAR))
        self.assertEqual(m["thumb"][1], m["track"][1], "the thumb at the top")
        self.assertGreater(m["end"], m["page"], "the first riddle is longer than the memo")
        dialogue, focused = game.look(PROLOGUE), m["focused"]

        self.press(*middle(m["down"]))
        self.scrolled_to(LINE)
        self.press(*middle(m["up"]))
        self.scrolled_to(0)
        self.press(*middle(m["down"]), hold=1.0)  # held, it goes on
        self.assertGreater(self.memo()["top"], 4 * LINE)
        self.press(*middle(m["up"]), hold=1.5)
        self.scrolled_to(0)

        x = m["bar"][0] + BAR / 2
        self.press(x, m["track"][1] + m["track"][3] - 2)  # below the thumb: a page down
        self.scrolled_to(min(m["page"], m["end"]))
        thumb = self.memo()["thumb"]
        self.assertGreater(thumb[1], m["track"][1], "the thumb follows the text")
        self.press(x, thumb[1] + thumb[3] / 2, to=(x, m["bar"][1] + m["bar"][3] + 30))
        self.scrolled_to(m["end"])
        thumb = self.memo()["thumb"]
        self.assertEqual(thumb[1] + thumb[3], m["track"][1] + m["track"][3], "the thumb at the end")
        self.press(x, thumb[1] + 2, to=(x, m["bar"][1] - 30))
        self.scrolled_to(0)

        self.wheel(x, m["track"][1] + 10, 3 * LINE)  # over the bar
        self.scrolled_to(3 * LINE)
        thumb = self.memo()["thumb"]
        self.wheel(*middle(m["text"]), 3 * LINE)  # over the text, as ever
        wait_for("the text scrolled by the wheel", lambda: self.memo()["top"] > 3 * LINE, WAIT)
        wait_for("the thumb following the wheel", lambda: self.memo()["thumb"][1] > thumb[1], WAIT)

        # A press on the thumb that the bar never hears end (let go outside the page, say):
        # the next move without the button held ends it, and the pointer's moves over the bar
        # scroll nothing.
        top, thumb = self.memo()["top"], self.memo()["thumb"]
        self.hover(x, thumb[1] + 2)
        game.d.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": "mousePressed", "x": x, "y": thumb[1] + 2, "button": "left", "buttons": 1,
            "clickCount": 1})
        for y in (thumb[1] + 20, m["bar"][1] + m["bar"][3] - 2):
            self.hover(x, y)
        time.sleep(0.2)
        self.assertEqual(self.memo()["top"], top, "hovering dragged the text")
        game.mouse("mouseReleased", x, m["bar"][1] + m["bar"][3] - 2)
        time.sleep(0.5)

        # None of it was a click on the window, nor took the keyboard.
        game.screenshot("scrolled")
        self.assertEqual(game.look(PROLOGUE), dialogue, "the dialogue moved")
        self.assertEqual(self.memo()["focused"], focused)

    def darkest(self, box):
        """The darkest grey in the rectangle of the page's pixels, inside a button's frame."""
        x, y, w, h = (round(v) for v in box)
        png = self.game.d.get_screenshot_as_png()
        scale = self.args.scale
        grey = subprocess.run(
            ["convert", "png:-", "-crop", f"{round((w - 10) * scale)}x{round((h - 8) * scale)}"
             f"+{round((x + 5) * scale)}+{round((y + 4) * scale)}", "-colorspace", "gray",
             "-depth", "8", "gray:-"], input=png, capture_output=True, check=True).stdout
        return min(grey), max(grey)

    def button(self, label):
        return self.game.js("const b = [...document.querySelectorAll('.win:not([hidden]) button')]"
                            ".find(b => b.textContent === arguments[0]).getBoundingClientRect();"
                            "return [b.left, b.top, b.width, b.height];", label)

    def test_a_disabled_button_is_greyed(self):
        game = self.page("greyed")
        self.open_prologue(game)
        darkest, lightest = self.darkest(self.button("Качнуться"))
        self.assertLess(darkest, 60, "an enabled button's text is dark")
        game.click(PROLOGUE, LEVEL_UP)
        wait_for("the button disabled", lambda: game.js(
            "return [...document.querySelectorAll('button')].some(b => b.disabled)"), WAIT)
        time.sleep(0.2)  # drawn
        darkest, lightest = self.darkest(self.button("Качнуться"))
        self.assertGreater(darkest, 140, "a disabled button's text is grey")
        self.assertLess(darkest, 200, "a disabled button's text is drawn")


if __name__ == "__main__":
    main(__doc__)
