"""The web version played in headless Chromium as a player plays it: real pointer clicks at
the windows' design coordinates and real keys, the prologue's growth in the windows' real
sizes, the boxes answered, the link's new tab, won to the end, lost by overwork, and the
whole game by keys alone; at a device scale factor given on the command line. Screenshots of
every step stay in the artefacts folder."""

import argparse
import math
import os
import sys
import unittest

from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from browser import FRAME, WAIT, Page  # noqa: E402
from engines import ENGINES  # noqa: E402
from look import Recorder  # noqa: E402
from playbook import (ANSWER, AUTHOR_ADDRESS, BARE, CARRY_OUT, CREDITS, DESIGN,  # noqa: E402
                      EAT_AND_SLEEP, GAME_OVER, HUB, HUB_NEXT, LEVEL_UP, LINK, MESSAGE, NEXT,
                      PROLOGUE, READY_FOR_THE_DEVIL, RIDDLE_ANSWERS, SHOWDOWN, TASKS,
                      TASKS_BUTTON, WORK)
from xsession import wait_for  # noqa: E402

OUTER = (FRAME[0] + FRAME[2], FRAME[1] + FRAME[3])


def outer(title):
    w, h = DESIGN[title]
    return w + OUTER[0], h + OUTER[1]


def outer_limit(start, limit, frame):
    """The outer size a growth of 5 px a tick stops at: the first at or past the limit."""
    size = start + frame
    while size < limit:
        size += 5
    return size


class Play:
    """The player's steps, for a unittest.TestCase; `args` are the command line's."""

    args = None

    def page(self, name, language="ru", scripts=True):
        a = self.args
        return Page(self, a.site, os.path.join(a.artefacts, name), a.scale, language, scripts,
                    jspi=not getattr(a, "without_jspi", False), engine=a.engine)

    # ---- Steps --------------------------------------------------------------------------

    def open_prologue(self, game):
        game.window(PROLOGUE)
        self.assertEqual(game.program(), "zulmara-jspi.js" if game.jspi else "zulmara.js")
        x, y, w, h = game.geometry(PROLOGUE)
        self.assertEqual((w, h), outer(PROLOGUE))
        view = game.js("return [document.documentElement.clientWidth,"
                       " document.documentElement.clientHeight]")
        self.assertEqual((x, y), ((view[0] - w) // 2, (view[1] - h) // 2), "centred")
        game.screenshot("prologue")

    def level_up(self, game):
        start = game.geometry(PROLOGUE)
        final = outer_limit(86, 265, OUTER[1])
        game.click(PROLOGUE, LEVEL_UP)
        wait_for("the window disabled", lambda: game.js(
            game.FIND + "return all[0].inert", PROLOGUE), WAIT)
        game.close(PROLOGUE)  # a disabled window's close box does nothing
        seen = game.watch_size(PROLOGUE, lambda g: g[3] >= final)
        heights = [g[3] for g in seen]
        self.assertEqual(heights, sorted(heights), "the window only grows")
        self.assertTrue(all((h - start[3]) % 5 == 0 for h in heights), heights)
        self.assertEqual(heights[-1], final)
        self.assertGreaterEqual(len(heights), 10, f"an animation, not a jump: {heights}")
        for g in seen:
            self.assertEqual(g[:3], start[:3], "it grows downwards, its top-left corner in place")
        game.screenshot("grown")
        self.assertTrue(game.visible(PROLOGUE))

    def to_the_answers(self, game):
        self.open_prologue(game)
        self.level_up(game)
        game.click_and_see(PROLOGUE, BARE, "dialogue step 1")
        game.click_and_see(PROLOGUE, BARE, "dialogue step 2")
        game.click_and_see(PROLOGUE, BARE, "the bar sweeping down at step 3")
        game.click_and_see(PROLOGUE, BARE, '"Хакер" becoming "Чайник"')
        start = game.geometry(PROLOGUE)
        final = outer_limit(261, 450, OUTER[0])
        game.click(PROLOGUE, BARE)
        seen = game.watch_size(PROLOGUE, lambda g: g[2] >= final)
        widths = [g[2] for g in seen]
        self.assertEqual(widths, sorted(widths))
        self.assertEqual(widths[-1], final)
        self.assertGreaterEqual(len(widths), 10, f"an animation, not a jump: {widths}")
        for g in seen:
            self.assertEqual((g[0], g[1], g[3]), (start[0], start[1], start[3]))
        game.screenshot("widened")

    def acknowledge(self, game, title=MESSAGE):
        game.window(title)
        game.keys(Keys.ENTER)
        game.gone(title)

    def to_the_hub(self, game):
        self.to_the_answers(game)
        game.click_and_see(PROLOGUE, ANSWER[3], "the devil's reply to a game of riddles")
        for answer, riddle in RIDDLE_ANSWERS:
            game.click_and_see(PROLOGUE, BARE, f"riddle {riddle}")
            game.screenshot(f"riddle-{riddle}")
            game.click_and_see(PROLOGUE, ANSWER[answer], f"the bar rising at answer {riddle}")
        game.click(PROLOGUE, BARE)
        game.window(MESSAGE)
        game.screenshot("carried-off")
        self.assertEqual(game.js("return [...document.querySelectorAll('dialog[open] .buttons button')]"
                                 ".map(b => b.textContent)"), ["ОК"])
        # A click on the box's caption leaves the keyboard on "ОК": Enter still answers it.
        game.click_caption(MESSAGE)
        game.keys(Keys.ENTER)
        game.gone(MESSAGE)
        game.click(PROLOGUE, NEXT)
        game.window(HUB)
        game.gone(PROLOGUE)
        self.assertEqual(game.geometry(HUB)[2:], outer(HUB))
        game.screenshot("hub")
        for page in range(4):
            game.click_and_see(HUB, HUB_NEXT, f"introduction page {page + 1}")
        self.assertEqual(game.geometry(HUB)[2:], outer(HUB), "the hub is at its full height")

    def ask_yes(self, game, button, title):
        game.click(HUB, button)
        game.window(title)
        self.assertTrue(game.visible(HUB))
        self.assertEqual(game.js("return [...document.querySelectorAll('dialog[open] .buttons button')]"
                                 ".map(b => b.textContent)"), ["Да", "Нет"])
        game.keys(Keys.ENTER)  # Yes is the default button
        game.gone(title)

    def ready_for_the_devil(self, game):
        """From the first task to the devil's, with the hub and the task window shown."""
        for move, *what in READY_FOR_THE_DEVIL:
            if move == "task":
                game.click_and_see(TASKS, CARRY_OUT, what[0])
                self.assertFalse(game.visible(MESSAGE), f"no refusal at {what[0]}")
            elif move == "showdown":
                game.click(HUB, SHOWDOWN)
                self.acknowledge(game)
            else:
                self.ask_yes(game, *what)


class GameTest(Play, unittest.TestCase):

    def test_closing_the_prologue_ends_the_game(self):
        game = self.page("close")
        self.open_prologue(game)
        game.close(PROLOGUE)
        self.assertEqual(game.exit_code(), 0)
        game.screenshot("the-end")

    def test_a_page_given_the_keyboard_late_puts_it_on_the_button(self):
        game = self.page("focus-late")
        game.focus(False)
        game.d.get(game.server.url)
        game.window(PROLOGUE)
        game.focus(True)
        wait_for('the keyboard on "Качнуться"', lambda: game.focused() == "Качнуться", WAIT)
        game.keys(" ")
        wait_for("the window growing", lambda: game.geometry(PROLOGUE)[3] > outer(PROLOGUE)[1],
                 WAIT)

    def test_a_page_without_scripts_says_so(self):
        game = self.page("no-scripts", scripts=False)
        wait_for("the page", lambda: game.d.find_element("tag name", "body").text, WAIT)
        self.assertIn("Для игры нужен JavaScript", game.d.find_element("tag name", "body").text)
        game.screenshot("no-scripts")

    def test_a_browser_without_webassembly_says_so(self):
        game = self.page("no-webassembly")
        # As a browser without it: the page asks before it loads the game.
        game.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "delete window.WebAssembly"})
        game.d.get(game.server.url)
        wait_for("the page's words", lambda: "WebAssembly" in game.js(
            "return document.body.innerText"), WAIT)
        self.assertFalse(game.windows(PROLOGUE))
        game.screenshot("no-webassembly")

    def only_the_fonts_first_files(self, game):
        """Every text the game showed was drawn from the first files of the font's faces, which
        the page preloads: none of the letters that come only where a text needs them."""
        self.assertEqual(game.js("return performance.getEntriesByType('resource')"
                                 ".map((e) => e.name).filter((n) => /-rest\\.woff2$/.test(n))"),
                         [])

    def test_winning_play_to_game_over(self):
        game = self.page("win")
        if self.args.look:  # what each step shows, for the look of every engine
            game.looks = Recorder(self.args.look, game, self.args.scale)
        self.to_the_hub(game)
        game.click(HUB, TASKS_BUTTON)
        game.window(TASKS)
        self.assertEqual(game.geometry(TASKS)[2:], outer(TASKS))
        game.place_beside(TASKS, HUB)
        game.screenshot("tasks")
        self.ready_for_the_devil(game)
        game.screenshot("ready-for-the-devil")
        game.click(TASKS, CARRY_OUT)
        game.window(MESSAGE)
        self.assertFalse(game.visible(TASKS))
        self.assertFalse(game.visible(HUB))
        game.screenshot("victory")
        self.acknowledge(game)
        game.window(CREDITS)
        self.assertEqual(game.geometry(CREDITS)[2:], outer(CREDITS))
        # The picture in the screen pixels it takes, from the size drawn for this density.
        self.assertEqual(game.js("return [...document.querySelectorAll('.win:not([hidden]) "
                                 "canvas')].map(c => [c.width, c.height])"),
                         [[math.ceil(150 * self.args.scale - 1e-6),
                           math.ceil(145 * self.args.scale - 1e-6)]])
        game.screenshot("credits")
        for times in (1, 2):
            game.click(CREDITS, LINK)
            wait_for(f"tab {times} at the author's address",
                     lambda: len(game.opened_tabs()) == times, WAIT)
        self.assertEqual(game.opened_tabs(), [AUTHOR_ADDRESS + "/"] * 2)
        game.click(CREDITS, GAME_OVER)
        self.assertEqual(game.exit_code(), 0)
        game.screenshot("the-end")
        self.only_the_fonts_first_files(game)

    def test_death_by_overwork(self):
        """With the hub's question open, the task window still takes clicks, whose handlers
        run before the question returns; then work to death."""
        game = self.page("overwork")
        self.to_the_hub(game)
        game.click(HUB, TASKS_BUTTON)
        game.window(TASKS)
        game.place_beside(TASKS, HUB)
        game.click(HUB, WORK)
        game.window("Работа")
        self.assertTrue(game.js(game.FIND + "return all[0].inert", HUB), "the hub waits")
        game.click_and_see(TASKS, CARRY_OUT, "Billy's shares while the hub asks")
        self.assertIn("Пока заданий нет.", game.look(TASKS))
        game.screenshot("task-during-question")
        game.press_button("Работа", "Да")  # the keyboard went with the click to the tasks
        game.gone("Работа")
        self.assertFalse(game.js(game.FIND + "return all[0].inert", HUB))
        for _ in range(8):
            self.ask_yes(game, WORK, "Работа")
            self.assertFalse(game.visible(MESSAGE))
        self.ask_yes(game, WORK, "Работа")
        game.window(MESSAGE)
        game.screenshot("death")
        self.assertFalse(game.ended(), "the end waits for the box")
        self.acknowledge(game)
        self.assertEqual(game.exit_code(), 0)
        self.only_the_fonts_first_files(game)

    def test_the_whole_game_by_keys_alone(self):
        """As the keyboard suite plays it, in a browser that speaks English: the boxes' own
        words follow it. Going from one window to another is the window switcher's business."""
        game = self.page("keys", language="en-US")
        game.window(PROLOGUE)
        self.assertEqual(game.focused(), "Качнуться")
        game.keys(" ")
        wait_for("the window grown", lambda: game.geometry(PROLOGUE)[3] >= 265, WAIT)
        wait_for("the window enabled", lambda: not game.js(
            game.FIND + "return all[0].inert", PROLOGUE), WAIT)
        for step in range(1, 4):
            game.keys(" ")
        wait_for("the bar back down", lambda: not game.js(
            game.FIND + "return all[0].inert", PROLOGUE), WAIT)
        game.keys(" ")
        self.assertIn("Чайник", game.look(PROLOGUE))
        game.keys(" ")
        wait_for("the answers uncovered", lambda: game.geometry(PROLOGUE)[2] >= 450, WAIT)
        game.screenshot("answers")
        answers = game.js("return [...document.querySelectorAll('[role=link]')]"
                          ".map(e => e.getAttribute('aria-label'))")
        game.choose(answers[2])
        for answer, _ in RIDDLE_ANSWERS:
            game.keys(" ")
            game.choose(game.js("return [...document.querySelectorAll('[role=link]')]"
                                ".map(e => e.getAttribute('aria-label'))")[answer - 1])
        game.keys(" ")
        game.window(MESSAGE)
        self.assertEqual(game.js("return [...document.querySelectorAll('dialog[open] .buttons button')]"
                                 ".map(b => b.textContent)"), ["OK"])
        self.acknowledge(game)
        game.choose("Далее")
        game.window(HUB)
        game.screenshot("hub-by-keys")
        for _ in range(4):
            game.choose("Далее >>")
        game.choose("Задания")
        game.window(TASKS)
        game.screenshot("tasks-by-keys")

        def task():
            game.switch_to(TASKS)
            game.choose("Выполнить!")

        def showdown():
            game.switch_to(HUB)
            game.tab_to("Разборки")
            game.click_caption(HUB)  # the title bar clicked keeps the focus where it was
            game.keys(" ")  # Space presses a button as Enter does
            self.acknowledge(game)

        def ask(button, title, answer=Keys.ENTER):
            game.switch_to(HUB)
            stats = game.look(HUB)
            game.choose(button)
            game.window(title)
            self.assertEqual(game.js("return [...document.querySelectorAll('dialog[open] .buttons button')]"
                                     ".map(b => b.textContent)"), ["Yes", "No"])
            game.keys(answer)
            game.gone(title)
            if answer == Keys.ESCAPE:
                self.assertEqual(game.look(HUB), stats)

        ask("Поесть/поспать", "Поесть/поспать", Keys.ESCAPE)  # Esc says no: nothing changes
        for move, *what in READY_FOR_THE_DEVIL:
            if move == "task":
                task()
            elif move == "showdown":
                showdown()
            else:
                ask({EAT_AND_SLEEP: "Поесть/поспать", WORK: "Работа"}[what[0]], what[1])
        game.screenshot("ready-by-keys")
        task()
        game.window(MESSAGE)
        self.acknowledge(game)
        game.window(CREDITS)
        game.choose(AUTHOR_ADDRESS)
        wait_for("a tab at the author's address", lambda: len(game.opened_tabs()) == 1, WAIT)
        game.choose("GAME OVER")
        self.assertEqual(game.exit_code(), 0)
        game.screenshot("the-end-by-keys")
        self.only_the_fonts_first_files(game)


def main(doc=__doc__):
    """Runs the tests of the calling module with the site, artefacts and scale given."""
    parser = argparse.ArgumentParser(description=doc)
    parser.add_argument("--site", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--scale", type=float, default=1)
    parser.add_argument("--without-jspi", action="store_true",
                        help="as a browser that cannot suspend WebAssembly by itself")
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    parser.add_argument("--look", help="a folder for what the winning play's steps show")
    Play.args, rest = parser.parse_known_args()
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
