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
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (SCREEN, Frame, Session, Timeout, dies_with_us, indented,  # noqa: E402
                      process_state, tail, wait_for)

OPTIONS = None
SESSION = None

# Where the player looks and clicks: client coordinates from the windows' designs.
PROLOGUE = "Тарвенод"
LEVEL_UP = (117, 60)  # "Качнуться"
BARE = (30, 60)  # a spot of the prologue window with nothing on it
NEXT = (341, 188)  # "Далее"
ANSWER = {1: (344, 50), 2: (344, 82), 3: (344, 114)}  # inside "Что ответить:"
RIDDLE = (264, 144, 161, 89)  # the riddle's text
BAR = (32, 16, 177, 17)  # the skill bar
SPEECH = (144, 96, 97, 129)  # the devil's red speech
TOP_RIGHT_LABEL = (216, 16, 40, 13)  # "Хакер", later "Чайник"

HUB = "Zurozadaviza zi"
HUB_NEXT = (272, 118)  # "Далее >>"
HUB_SPEECH = (112, 16, 193, 81)
TASKS_BUTTON, SHOWDOWN, EAT_AND_SLEEP, WORK = (36, 152), (168, 152), (256, 152), (100, 152)

TASKS = "Задания"
CARRY_OUT = (197, 126)  # "Выполнить!"
TASK_TEXT = (8, 8, 241, 145)

CREDITS = "Титры"
LINK = (214, 70)
GAME_OVER = (232, 140)
AUTHOR_ADDRESS = "http://melvigor.example"

MESSAGE = "Зульмара"  # every ShowMessage box carries the application's title

# The frame the toolkit counts where the window system reports none: a tool window's.
TOOL_WINDOW_FRAME = Frame(3, 22, 3, 3)

# The prologue's client size once grown down and widened: 111 -> 266 and 267 -> 452 outer
# with the counted tool-window frame; 107 -> 267 and 263 -> 453 in openbox's 1/20/1/1 frame.
GROWN_CLIENT = {None: (446, 241), "openbox": (451, 246)}

WAIT = 15  # seconds: generous, for a loaded machine


def outer_limit(start, limit, frame_size):
    """Where a window that grows by 5 px a step while its outer size is below limit stops."""
    size = start + frame_size
    while size < limit:
        size += 5
    return size - frame_size


class Game:
    """One run of the program, with the player in front of it."""

    def __init__(self, test, env=None):
        """env: more of the program's environment."""
        self.test = test
        self.s = SESSION
        name = test.id().split(".")[-1]
        self.artefacts = os.path.join(OPTIONS.artefacts, name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.shots = 0
        self.started = time.monotonic()
        self.trace_file = open(os.path.join(self.artefacts, "trace.txt"), "w")
        home = tempfile.mkdtemp(prefix="home-", dir=SESSION.workdir)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        # The desktop's URL handler, recording what it is asked to open.
        bin_dir = os.path.join(home, "bin")
        os.mkdir(bin_dir)
        self.opened = os.path.join(home, "opened.txt")
        recorder = os.path.join(bin_dir, "xdg-open")
        with open(recorder, "w") as f:
            # One line a request, its arguments separated by tabs.
            f.write(f'#!/bin/sh\nIFS="$(printf "\\t")"\nprintf "%s\\n" "$*" >> "{self.opened}"\n')
        os.chmod(recorder, 0o755)
        env = {"PATH": bin_dir + os.pathsep + "/usr/bin:/bin", "DISPLAY": SESSION.display,
               "HOME": home, "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "xcb",
               "LANG": "C.UTF-8", **(env or {})}
        self.log = open(os.path.join(self.artefacts, "program.log"), "w")
        self.process = subprocess.Popen([OPTIONS.game], env=env, stdout=self.log,
                                        stderr=self.log, stdin=subprocess.DEVNULL,
                                        preexec_fn=dies_with_us)
        test.addCleanup(self.stop)
        test.game = self  # for the report on a failure

    def describe(self):
        """What the program was doing, then what the session was, for a failed test's output."""
        return "\n".join([
            f"---- the program ({process_state(self.process)}): the end of its log:",
            indented(lambda: tail(self.log.name, 30)),
            "---- the test's own steps, in seconds from the program's start:",
            indented(lambda: tail(self.trace_file.name, 15)),
            self.s.describe(self.process.pid)])

    def trace(self, message):
        self.trace_file.write(f"{time.monotonic() - self.started:8.3f} {message}\n")
        self.trace_file.flush()

    def stop(self):
        if self.process.poll() is None:
            self.screenshot("left-running")
            self.process.kill()
            self.process.wait()
        self.log.close()
        self.trace_file.close()

    def screenshot(self, name):
        self.shots += 1
        self.trace(f"screenshot {name}")
        self.s.screenshot(os.path.join(self.artefacts, f"{self.shots:02d}-{name}.png"))

    # ---- Windows ------------------------------------------------------------------------

    def window(self, title, timeout=WAIT):
        """Waits for the program's visible window with this title."""
        self.trace(f'wait for "{title}"')
        found = wait_for(f'window "{title}"',
                         lambda: self.ended() or self.s.windows(self.process.pid, title),
                         timeout)
        if found is True:
            self.test.fail(f'the program ended (exit {self.process.returncode}) instead of '
                           f'showing "{title}"')
        self.test.assertEqual(len(found), 1, f'one window "{title}"')
        window = found[0]
        if self.s.wm:
            wait_for(f'the frame of "{title}"', lambda: self.s.frame_extents(window), timeout)
        return window

    def gone(self, title, timeout=WAIT):
        wait_for(f'window "{title}" to go', lambda: not self.s.windows(self.process.pid, title),
                 timeout)

    def visible(self, title):
        return bool(self.s.windows(self.process.pid, title))

    def frame(self, window):
        """The frame the toolkit counts in a window's outer size."""
        return self.s.frame_extents(window) or TOOL_WINDOW_FRAME

    def geometry(self, window):
        return self.s.geometry(window)

    def opened_urls(self):
        """What the desktop's URL handler has been asked to open, one request a line."""
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()

    def ended(self):
        return self.process.poll() is not None

    def exit_code(self, timeout=WAIT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            raise Timeout(f"the program did not end within {timeout} s")

    # ---- The player ---------------------------------------------------------------------

    def click(self, window, point):
        g = self.geometry(window)
        self.s.click_at(g.x + point[0], g.y + point[1])

    def look(self, window, region):
        g = self.geometry(window)
        x, y, w, h = region
        return self.s.pixels(g.x + x, g.y + y, w, h)

    def click_and_see(self, window, point, region, what):
        """Clicks and waits until the region of the window looks different."""
        self.trace(f"click for {what}")
        g = self.geometry(window)
        self.s.move_pointer(g.x + point[0], g.y + point[1])
        before = self.look(window, region)
        self.click(window, point)
        wait_for(what, lambda: self.look(window, region) != before, WAIT, 0)

    def click_until_seen(self, window, point, region, what):
        """Clicks until the region changes. For a window that becomes usable again one timer
        tick after its animation has visibly ended: nothing on screen shows that tick, so the
        player clicks again when the first click did nothing."""
        self.trace(f"click until {what}")
        g = self.geometry(window)
        self.s.move_pointer(g.x + point[0], g.y + point[1])
        before = self.look(window, region)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            self.click(window, point)
            self.trace("click")
            try:
                # A click that is taken shows well within this, even on a busy machine; a
                # second click while the first one's repaint is pending would play two steps.
                wait_for(what, lambda: self.look(window, region) != before, 2.0, 0)
                return
            except Timeout:
                continue
        raise Timeout(f"timed out after {WAIT} s waiting for {what}")

    def press_enter_in(self, box):
        """Enter answers a box with its default button: OK, or Yes. The player looks at the
        box first: on a bare X server the keyboard goes where the pointer is."""
        g = self.geometry(box)
        self.s.move_pointer(g.x + g.width // 2, g.y + g.height // 4)  # over the text
        self.s.key("Return")

    def acknowledge(self, title=MESSAGE):
        """A box is up; the player closes it with Enter."""
        self.press_enter_in(self.window(title))
        self.gone(title)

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

    def watch_size(self, window, done, timeout=WAIT):
        """Polls the window's real geometry until done(geometry); returns every distinct
        geometry seen, with the time it was first seen."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            g = self.geometry(window)
            if not seen or seen[-1][1] != g:
                seen.append((time.monotonic(), g))
            if done(g):
                return seen
            if time.monotonic() > deadline:
                raise Timeout(f"window size stuck at {g.width} x {g.height}; seen: "
                              f"{[(s.width, s.height) for _, s in seen]}")
            time.sleep(0.005)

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


class Reporting(unittest.TextTestResult):
    """A failed test's output says what the program, the X server, the window manager and the
    windows on the display were doing when it failed: CI keeps nothing else. A failure is
    reported before the test's clean-up, while the program still runs."""

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.add_report(self.failures, test)

    def addError(self, test, err):
        super().addError(test, err)
        self.add_report(self.errors, test)

    def add_report(self, outcomes, test):
        game = getattr(test, "game", None)
        try:
            report = game.describe() if game is not None else SESSION.describe()
        except Exception as e:  # a report must not hide the failure it explains
            report = f"(no report: {e!r})"
        failed, text = outcomes[-1]
        outcomes[-1] = (failed, text + report + "\n")


class EndToEnd(unittest.TestCase):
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
        game.click_and_see(prologue, ANSWER[3], SPEECH, "the devil's reply to a game of riddles")
        for answer, riddle in ((2, 1), (1, 2), (2, 3)):
            game.click_and_see(prologue, BARE, SPEECH, f"riddle {riddle}")
            game.click_and_see(prologue, ANSWER[answer], BAR, f"the bar rising at answer {riddle}")
        game.screenshot("riddles-won")
        game.click(prologue, BARE)
        game.window(MESSAGE)
        game.screenshot("carried-off")
        game.acknowledge()
        game.click(prologue, NEXT)
        hub = game.window(HUB)
        game.gone(PROLOGUE)
        g = game.geometry(hub)
        self.assertEqual((g.width, g.height), (315, 218))
        game.screenshot("hub")
        for page in range(4):
            game.click_and_see(hub, HUB_NEXT, HUB_SPEECH, f"introduction page {page + 1}")
        g = game.geometry(hub)
        self.assertEqual((g.width, g.height), (315, 218), "the hub is already at its full height")
        return hub

    def carry_out(self, game, tasks, what):
        game.click_and_see(tasks, CARRY_OUT, TASK_TEXT, what)
        self.assertFalse(game.visible(MESSAGE), f"no refusal at {what}")

    def showdown(self, game, hub):
        game.click(hub, SHOWDOWN)
        game.acknowledge()

    def ask_yes(self, game, hub, button, title):
        game.click(hub, button)
        box = game.window(title)
        self.assertTrue(game.visible(HUB))
        game.press_enter_in(box)  # Yes is the default button
        game.gone(title)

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
        game.click(hub, TASKS_BUTTON)
        tasks = game.window(TASKS)
        game.place_beside(tasks, hub)
        game.screenshot("tasks")
        self.carry_out(game, tasks, "Billy's shares")
        self.showdown(game, hub)
        self.ask_yes(game, hub, EAT_AND_SLEEP, "Поесть/поспать")
        self.carry_out(game, tasks, "the sinner's job")
        self.ask_yes(game, hub, WORK, "Работа")
        self.carry_out(game, tasks, "the headman's fee")
        for _ in range(6):
            self.ask_yes(game, hub, WORK, "Работа")
        self.ask_yes(game, hub, EAT_AND_SLEEP, "Поесть/поспать")
        for _ in range(9):
            self.showdown(game, hub)
        game.screenshot("ready-for-the-devil")
        game.click(tasks, CARRY_OUT)
        game.window(MESSAGE)
        self.assertFalse(game.visible(TASKS))
        self.assertFalse(game.visible(HUB))
        game.screenshot("victory")
        game.acknowledge()
        credits = game.window(CREDITS)
        game.screenshot("credits")
        for times in (1, 2):
            game.click(credits, LINK)
            wait_for(f"request {times} to open the author's address",
                     lambda: len(game.opened_urls()) == times, WAIT)
        self.assertEqual(game.opened_urls(), [AUTHOR_ADDRESS] * 2)
        game.click(credits, GAME_OVER)
        self.assertEqual(game.exit_code(), 0)

    def test_death_by_overwork(self):
        game = Game(self)
        hub = self.play_to_the_hub(game)
        for _ in range(9):
            self.ask_yes(game, hub, WORK, "Работа")
            self.assertFalse(game.visible(MESSAGE))
        self.ask_yes(game, hub, WORK, "Работа")
        game.window(MESSAGE)
        game.screenshot("death")
        self.assertFalse(game.ended(), "the end waits for the box")
        game.acknowledge()
        self.assertEqual(game.exit_code(), 0)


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
