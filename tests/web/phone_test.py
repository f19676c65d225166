"""The web version on a phone: Chromium's phone emulation (a small screen, a dense one, touch),
the player's fingers as the DevTools protocol's touch events. The whole game won by touch in
portrait, lost by overwork in landscape, the phone turned while the prologue grows, played to
the hub on a smaller phone. After every tap the window in front (or the box) lies wholly inside
the visual viewport, which the page never zooms. Screenshots of every step stay in the
artefacts folder; what the windows' text measured on screen goes to sizes.json there."""

import json
import os
import sys
import time
import unittest

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import WAIT, Page  # noqa: E402
from game_test import Play, main, outer_limit  # noqa: E402
from playbook import (ANSWER, AUTHOR_ADDRESS, BARE, CARRY_OUT, CREDITS, GAME_OVER,  # noqa: E402
                      HUB, HUB_NEXT, LEVEL_UP, LINK, MESSAGE, NEXT, PROLOGUE, RIDDLE_ANSWERS,
                      TASKS, TASKS_BUTTON, WORK)
from xsession import wait_for  # noqa: E402

# Phones: CSS pixels and device pixels to a CSS pixel.
PORTRAIT = (390, 844, 3)
LANDSCAPE = (844, 390, 3)
SMALL = (360, 640, 2)

# The page's whole state as the tests read it: what is in front, where it is drawn, the
# visual viewport and the desk's scale.
FRONT = """
  const box = [...document.querySelectorAll('dialog.box[open]')].pop();
  const wins = [...document.querySelectorAll('#desktop > .win:not([hidden])')];
  const win = wins.sort((a, b) => b.style.zIndex - a.style.zIndex)[0];
  const front = box || win;
  const v = visualViewport;
  const r = front ? front.getBoundingClientRect() : null;
  return {front: front ? front.querySelector('.caption').textContent : null,
          rect: r ? [r.left, r.top, r.right, r.bottom] : null,
          view: [v.offsetLeft, v.offsetTop, v.offsetLeft + v.width, v.offsetTop + v.height],
          zoom: v.scale, scale: Module.toolkit.scale};"""

# Every target a finger may want in the window or box in front: its rectangle as drawn and
# whether a 24 x 24 CSS pixel square about its middle lands on it all over (buttons and close
# boxes, padded where they are drawn smaller); clickable labels count by the space about them.
TARGETS = """
  const box = [...document.querySelectorAll('dialog.box[open]')].pop();
  const wins = [...document.querySelectorAll('#desktop > .win:not([hidden])')];
  const front = box || wins.sort((a, b) => b.style.zIndex - a.style.zIndex)[0];
  const seen = (e) => e.offsetParent !== null || e.closest('dialog[open]');
  const found = [];
  for (const e of front.querySelectorAll('button, [role=link]')) {
    if (!seen(e) || e.disabled) continue;
    const r = e.getBoundingClientRect();
    const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const corners = [[-11.5, -11.5], [11.5, -11.5], [-11.5, 11.5], [11.5, 11.5]].map(
      ([dx, dy]) => document.elementFromPoint(x + dx, y + dy));
    const square = corners.every((c) => e.contains(c)) ||
                   corners.map((c) => c ? c.tagName + '.' + c.className : 'nothing').join();
    found.push({name: e.getAttribute('aria-label') || e.textContent, link: e.matches('[role=link]'),
                rect: [r.left, r.top, r.right, r.bottom], square});
  }
  return found;"""


def distance(point, rect):
    dx = max(rect[0] - point[0], 0, point[0] - rect[2])
    dy = max(rect[1] - point[1], 0, point[1] - rect[3])
    return (dx * dx + dy * dy) ** 0.5


class Phone(Page):
    """The game's page on a phone, played by touch: the Page's player with fingers."""

    def __init__(self, test, site, artefacts, metrics, engine="chromium"):
        self.metrics = metrics
        self.sizes = {}
        self.last_tap = 0
        super().__init__(test, site, artefacts, engine=engine, phone=metrics)

    def turn(self, metrics):
        """The phone held upright or turned on its side."""
        width, height, density = metrics
        self.metrics = metrics
        self.b.viewport(width, height, density)
        self.trace(f"turned to {width} x {height}")

    # ---- Checks after every move --------------------------------------------------------

    def state(self):
        """As the next frame shows it: the page fits the desk to the screen once a frame,
        before the frame is drawn; a fit still to come is done now."""
        return self.js("const t = Module.toolkit;"
                       "if (t.fitFrame) { cancelAnimationFrame(t.fitFrame); t.fitFrame = 0;"
                       " t.fitNow(); }" + FRONT)

    def in_view(self, settle=True):
        """The window or box in front wholly on the screen, and the page not zoomed."""
        if settle:
            wait_for("the page settled", self.settled, WAIT)
        s = self.state()
        self.test.assertEqual(s["zoom"], 1, "the page was zoomed")
        self.test.assertTrue(self.inside(s), f'"{s["front"]}" at {s["rect"]} runs off the '
                             f'screen {s["view"]}')
        return s

    @staticmethod
    def inside(s):
        r, v = s["rect"], s["view"]
        return r is None or (r[0] >= v[0] - 0.5 and r[1] >= v[1] - 0.5 and r[2] <= v[2] + 0.5
                             and r[3] <= v[3] + 0.5)

    def measure(self, name):
        """Notes the scale and the text's size on screen of what is in front, and checks its
        targets for a finger, once it takes input; returns the text's size in CSS pixels."""
        wait_for("the front taking input", lambda: not self.js(
            "return [...document.querySelectorAll('#desktop > .win:not([hidden])')]"
            ".some(w => w.inert && w.style.zIndex == Module.toolkit.top)"
            " && !document.querySelector('dialog.box[open]')"), WAIT)
        s = self.in_view()
        text = 11 * (s["scale"] if not self.js("return !!document.querySelector("
                                                "'dialog.box[open]')") else
                     self.js("return +getComputedStyle([...document.querySelectorAll("
                             "'dialog.box[open]')].pop()).getPropertyValue('--scale') || 1"))
        targets = self.js(TARGETS)
        smallest = None
        for t in targets:
            r = t["rect"]
            size = min(r[2] - r[0], r[3] - r[1])
            if t["link"]:
                # A label smaller than 24 pixels counts by the space about it: no other target
                # within 12 pixels of its middle.
                middle = ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
                others = [o["rect"] for o in targets if o is not t]
                self.test.assertTrue(size >= 24 or all(distance(middle, o) >= 12 for o in others),
                                     f'"{t["name"]}" is small and crowded: {r}')
            else:
                self.test.assertIs(t["square"], True, f'"{t["name"]}" takes no 24 x 24 square: {r}')
                size = max(size, 24)
            smallest = size if smallest is None else min(smallest, size)
        self.sizes[name] = {"front": s["front"], "scale": round(s["scale"], 3),
                            "text": round(text, 1), "smallest target": smallest and round(smallest, 1)}
        with open(os.path.join(self.artefacts, "sizes.json"), "w") as f:
            json.dump(self.sizes, f, ensure_ascii=False, indent=1)
        return text

    # ---- The player's fingers -----------------------------------------------------------

    # Taps closer in time than this are one double tap to the browser.
    DOUBLE_TAP = 0.5  # seconds

    def touch(self, x, y, taps=1):
        """Taps at a point of the page; taps=2 is a double tap. Single taps come as a player's
        do, never so soon after the last as to make a double tap of it."""
        wait = self.last_tap + self.DOUBLE_TAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        for _ in range(taps):
            self.b.tap(x, y)
        self.last_tap = time.monotonic()

    def click_page(self, x, y):
        self.touch(x, y)
        self.in_view()

    def design_point(self, title, point):
        """Where a design point of the window is on the screen."""
        return self.js(self.FIND + """
          const r = all[0].querySelector('.client').getBoundingClientRect();
          const s = Module.toolkit.scale;
          return [r.left + (arguments[1] + 0.5) * s, r.top + (arguments[2] + 0.5) * s];""",
                       title, *point)

    def reachable(self, title, point):
        return self.js(self.FIND + """
          const x = arguments[1], y = arguments[2];
          const v = visualViewport;
          return x >= 0 && y >= 0 && x < v.width && y < v.height &&
                 all[0].contains(document.elementFromPoint(x, y));""",
                       title, *self.design_point(title, point))

    def bring_forward(self, title):
        """A tap on what shows of the window, its title bar first, brings it in front."""
        spot = self.js(self.FIND + """
          const w = all[0];
          const r = w.getBoundingClientRect(), v = visualViewport;
          const own = (e) => e && (e === w || e.matches('.title, .caption, .client'))
                             && w.contains(e);
          for (let y = r.top + 4; y < r.bottom; y += 6)
            for (let x = r.left + 4; x < r.right; x += 6)
              if (x < v.width && y < v.height && x > 0 && y > 0 &&
                  own(document.elementFromPoint(x, y))) return [x, y];
          return null;""", title)
        self.trace(f'bring "{title}" forward')
        if spot:
            self.click_page(*spot)
        elif title == TASKS:  # wholly behind the hub: its button shows it again
            self.click(HUB, TASKS_BUTTON)
        wait_for(f'"{title}" in front', lambda: self.state()["front"] == title, WAIT)

    def click(self, title, point, taps=1):
        if not self.reachable(title, point):
            self.bring_forward(title)
        self.trace(f'tap "{title}" at {point}' + (f" {taps} times" if taps > 1 else ""))
        self.touch(*self.design_point(title, point), taps)
        self.in_view()

    def geometry(self, title):
        """The window's place and outer size in the desk's pixels, which the rules see."""
        return tuple(self.js(self.FIND + "const w = all[0];"
                             "return [parseInt(w.style.left) || 0, parseInt(w.style.top) || 0,"
                             " w.offsetWidth, w.offsetHeight];", title))

    def close(self, title):
        r = self.js(self.FIND + "const b = all[0].querySelector('.close').getBoundingClientRect();"
                    "return [b.left + b.width / 2, b.top + b.height / 2];", title)
        self.click_page(*r)

    def swipe(self, x, y, dx, dy):
        """A finger on the page at x, y, moved by dx, dy CSS pixels and lifted."""
        self.trace(f"swipe at {x:.0f}, {y:.0f} by {dx}, {dy}")
        self.b.swipe(x, y, dx, dy)
        self.last_tap = time.monotonic()

    def drag(self, title, dx, dy):
        """A finger drags the window by its title bar, dx, dy CSS pixels."""
        x, y = self.js(self.FIND + "const c = all[0].querySelector('.caption')"
                       ".getBoundingClientRect(); return [c.left + 8, c.top + c.height / 2];",
                       title)
        self.trace(f'drag "{title}"')
        self.swipe(x, y, dx, dy)
        self.in_view()


class PhoneTest(Play, unittest.TestCase):

    def phone(self, name, metrics):
        return Phone(self, self.args.site, os.path.join(self.args.artefacts, name), metrics,
                     self.args.engine)

    # A phone has no keys: the boxes are answered by a tap.
    def acknowledge(self, game, title=MESSAGE):
        game.window(title)
        game.press_button(title, "ОК")
        game.gone(title)

    def ask_yes(self, game, button, title):
        game.click(HUB, button)
        game.window(title)
        if f"box {title}" not in game.sizes:
            game.screenshot("box-" + title.replace("/", "-"))
        game.measure(f"box {title}")
        game.press_button(title, "Да")
        game.gone(title)

    def riddles(self, game, double_tap):
        """The answers, by taps; with double_tap, the first riddle's right answer by a double
        tap, which counts as one tap there."""
        game.click_and_see(PROLOGUE, ANSWER[3], "the devil's reply to a game of riddles")
        for answer, riddle in RIDDLE_ANSWERS:
            game.click_and_see(PROLOGUE, BARE, f"riddle {riddle}")
            game.screenshot(f"riddle-{riddle}")
            bar = lambda: int(game.js(game.FIND + "return all[0].querySelector("  # noqa: E731
                                      "'[role=progressbar]').getAttribute('aria-valuenow')",
                                      PROLOGUE))
            before = bar()
            if double_tap and riddle == 1:
                self.fingers_on_the_riddle(game)
                game.click(PROLOGUE, ANSWER[answer], taps=2)
                wait_for("the bar risen", lambda: bar() == before + 30, WAIT)
                game.click_and_see(PROLOGUE, BARE, "riddle 2 next, not a step beyond")
                self.assertIn("За четыре часа.", game.look(PROLOGUE))
                self.assertEqual(bar(), before + 30, "a double tap counts once")
                return self.later_riddles(game)
            game.click_and_see(PROLOGUE, ANSWER[answer], f"the bar rising at answer {riddle}")
        self.to_the_message(game)

    def fingers_on_the_riddle(self, game):
        """A swipe scrolls the riddle's text, as does its scroll bar's thumb dragged, and moves
        nothing else; nothing of the page would open an on-screen keyboard. (A long press
        cannot be played here: headless Chromium makes no long press of a held touch, only a
        tap.)"""
        before = json.loads(game.look(PROLOGUE))[0]
        memo = game.js(game.FIND + "const b = all[0].querySelector('textarea')"
                       ".getBoundingClientRect(); return [b.left, b.top, b.width, b.height];",
                       PROLOGUE)
        game.swipe(memo[0] + memo[2] / 2, memo[1] + memo[3] / 2, 0, -memo[3] / 2)
        if game.b.touch_pans:
            wait_for("the riddle's text scrolled", lambda: game.js(
                game.FIND + "return all[0].querySelector('textarea').scrollTop", PROLOGUE) > 0,
                WAIT)
        else:
            game.trace(f"{game.engine}'s driven touch does not pan: the swipe scrolls nothing")
        # A finger drags the scroll bar's thumb to the end of the text, on the scaled desk.
        thumb = game.js(game.FIND + "const b = all[0].querySelector('.scroll .thumb')"
                        ".getBoundingClientRect(); return [b.left, b.top, b.width, b.height];",
                        PROLOGUE)
        game.swipe(thumb[0] + thumb[2] / 2, thumb[1] + thumb[3] / 2, 0, memo[3])
        wait_for("the riddle's text at its end", lambda: game.js(
            game.FIND + "const t = all[0].querySelector('textarea');"
            "return t.scrollTop >= t.scrollHeight - t.clientHeight - 1", PROLOGUE), WAIT)
        game.in_view()
        self.assertEqual(json.loads(game.look(PROLOGUE))[0], before, "the dialogue moved")
        self.assertEqual(game.js(
            "return [...document.querySelectorAll('input, textarea, [contenteditable]')]"
            ".filter(e => !(e.readOnly && e.inputMode === 'none')).length"), 0,
            "something that would open an on-screen keyboard")

    def later_riddles(self, game):
        game.click_and_see(PROLOGUE, ANSWER[RIDDLE_ANSWERS[1][0]], "the bar rising at answer 2")
        game.click_and_see(PROLOGUE, BARE, "riddle 3")
        game.screenshot("riddle-3")
        game.click_and_see(PROLOGUE, ANSWER[RIDDLE_ANSWERS[2][0]], "the bar rising at answer 3")
        self.to_the_message(game)

    def to_the_message(self, game):
        game.click(PROLOGUE, BARE)
        game.window(MESSAGE)
        game.measure("box after the riddles")
        game.screenshot("carried-off")
        # A tap on the box's caption leaves the keyboard on "ОК" (a phone's keyboard too).
        game.click_caption(MESSAGE)
        game.keys(Keys.ENTER)
        game.gone(MESSAGE)

    def to_the_hub_by_touch(self, game, double_tap=False):
        self.open_prologue(game)
        game.measure("prologue")
        self.level_up(game)
        game.measure("prologue grown")
        game.click_and_see(PROLOGUE, BARE, "dialogue step 1")
        game.click_and_see(PROLOGUE, BARE, "dialogue step 2")
        game.click_and_see(PROLOGUE, BARE, "the bar sweeping down at step 3")
        game.click_and_see(PROLOGUE, BARE, '"Хакер" becoming "Чайник"')
        final = outer_limit(261, 450, 6)
        game.click(PROLOGUE, BARE)
        for _ in game.watch_size(PROLOGUE, lambda g: game.in_view(settle=False) and g[2] >= final):
            pass
        text = game.measure("prologue widened")
        turn = game.js("return !document.getElementById('turn-the-phone').hidden")
        upright = game.metrics[1] > game.metrics[0]
        self.assertEqual(turn, upright and text < 10, f"the line that says turn the phone, at {text}")
        game.screenshot("widened")
        self.riddles(game, double_tap)
        game.click(PROLOGUE, NEXT)
        game.window(HUB)
        game.gone(PROLOGUE)
        game.screenshot("hub")
        for page in range(4):
            game.click_and_see(HUB, HUB_NEXT, f"introduction page {page + 1}")
        return game.measure("hub")

    def test_won_by_touch_upright(self):
        game = self.phone("phone-portrait", PORTRAIT)
        # A double tap answers once, in every engine (the page counts a finger's taps).
        self.assertGreaterEqual(self.to_the_hub_by_touch(game, double_tap=True), 12,
                                "the hub's text on an upright phone")
        game.click(HUB, TASKS_BUTTON)
        game.window(TASKS)
        game.measure("tasks")
        game.screenshot("tasks")
        self.ready_for_the_devil(game)
        game.screenshot("ready-for-the-devil")
        game.click(TASKS, CARRY_OUT)
        game.window(MESSAGE)
        game.screenshot("victory")
        self.acknowledge(game)
        game.window(CREDITS)
        game.measure("credits")
        game.screenshot("credits")
        game.click(CREDITS, LINK)
        wait_for("a tab at the author's address", lambda: len(game.opened_tabs()) == 1, WAIT)
        self.assertEqual(game.opened_tabs(), [AUTHOR_ADDRESS + "/"])
        game.click(CREDITS, GAME_OVER)
        self.assertEqual(game.exit_code(), 0)
        game.screenshot("the-end")

    def test_lost_by_overwork_on_its_side(self):
        game = self.phone("phone-landscape", LANDSCAPE)
        self.to_the_hub_by_touch(game)
        game.click(HUB, TASKS_BUTTON)
        game.window(TASKS)
        game.measure("tasks")
        # A finger drags the task window as far as it goes: it stays on the screen.
        game.drag(TASKS, 2000, 2000)
        game.drag(TASKS, -4000, -4000)
        game.screenshot("tasks-dragged")
        for _ in range(10):
            self.ask_yes(game, WORK, "Работа")
        game.window(MESSAGE)
        game.screenshot("death")
        self.acknowledge(game)
        self.assertEqual(game.exit_code(), 0)

    def test_turned_while_the_prologue_grows(self):
        game = self.phone("phone-turned", PORTRAIT)
        self.open_prologue(game)
        game.click(PROLOGUE, LEVEL_UP)
        final = outer_limit(86, 265, 25)
        turns = [LANDSCAPE, PORTRAIT, LANDSCAPE]
        for metrics in turns:
            wait_for("the window growing", lambda: game.geometry(PROLOGUE)[3] > 111 or
                     game.js(game.FIND + "return all[0].inert", PROLOGUE), WAIT)
            game.turn(metrics)
            # The page hears of it at its next frame.
            wait_for("the desk fitted to the turned phone", lambda: game.js(
                "return document.documentElement.clientWidth") == metrics[0] and
                game.inside(game.state()), 1)
            game.in_view(settle=False)
            game.screenshot(f"turned-{metrics[0]}x{metrics[1]}")
        game.watch_size(PROLOGUE, lambda g: game.in_view(settle=False) and g[3] >= final)
        game.measure("prologue grown, on its side")
        game.screenshot("grown")

    def test_a_smaller_phone_to_the_hub(self):
        game = self.phone("phone-small", SMALL)
        self.assertGreaterEqual(self.to_the_hub_by_touch(game), 12,
                                "the hub's text on an upright phone")


if __name__ == "__main__":
    main()
