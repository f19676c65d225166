"""The game played from outside on a real X session, by any build of it: where the player looks
and clicks in each window, the player's hands and eyes on one run of the program, and the
moves that win the game. The Linux program's tests (e2e_test.py, density_test.py) and the
Windows program's under Wine (tests/windows/game_test.py) play with these.

Points and regions are client coordinates of the windows' designs, in window pixels; a player
on a dense screen or in a window with a frame of its own maps them to the screen (on_screen,
screen_region)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from xsession import Timeout, dies_with_us, indented, process_state, tail, wait_for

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

# The client areas the windows' designs give them, in window pixels.
DESIGN = {PROLOGUE: (261, 86), HUB: (315, 218), TASKS: (258, 164), CREDITS: (302, 161)}

# The right answer to each riddle, after the offer to play (the third answer).
RIDDLE_ANSWERS = ((2, 1), (1, 2), (2, 3))  # (answer, riddle)

# From the first task to the devil's: a task carried out ("task", what it is), a showdown
# ("showdown"), or a question of the hub answered Yes ("ask", button, the box's title).
READY_FOR_THE_DEVIL = (
    [("task", "Billy's shares"), ("showdown",), ("ask", EAT_AND_SLEEP, "Поесть/поспать"),
     ("task", "the sinner's job"), ("ask", WORK, "Работа"), ("task", "the headman's fee")]
    + [("ask", WORK, "Работа")] * 6 + [("ask", EAT_AND_SLEEP, "Поесть/поспать")]
    + [("showdown",)] * 9)

WAIT = 15  # seconds: generous, for a loaded machine


class Player:
    """One run of the program on the session, with the player in front of it: command is how
    it starts, env more of its environment, and whatever it is asked to open with the
    desktop's URL handler is recorded. Screenshots and logs go to artefacts."""

    def __init__(self, test, session, artefacts, command, env=None, wait=WAIT):
        self.test = test
        self.s = session
        self.wait = wait
        self.artefacts = artefacts
        shutil.rmtree(artefacts, ignore_errors=True)
        os.makedirs(artefacts)
        self.shots = 0
        self.started = time.monotonic()
        self.trace_file = open(os.path.join(self.artefacts, "trace.txt"), "w")
        home = tempfile.mkdtemp(prefix="home-", dir=session.workdir)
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
        env = {"PATH": bin_dir + os.pathsep + "/usr/bin:/bin", "DISPLAY": session.display,
               "HOME": home, "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8", **(env or {})}
        self.log = open(os.path.join(self.artefacts, "program.log"), "w")
        self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=self.log,
                                        stdin=subprocess.DEVNULL, preexec_fn=dies_with_us)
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

    def window(self, title, timeout=None):
        """Waits for the program's visible window with this title."""
        timeout = timeout or self.wait
        self.trace(f'wait for "{title}"')
        found = wait_for(f'window "{title}"',
                         lambda: self.ended() or self.windows(title), timeout)
        if found is True:
            self.test.fail(f'the program ended (exit {self.process.returncode}) instead of '
                           f'showing "{title}"')
        self.test.assertEqual(len(found), 1, f'one window "{title}"')
        window = found[0]
        if self.s.wm:
            wait_for(f'the frame of "{title}"', lambda: self.s.frame_extents(window), timeout)
        return window

    def gone(self, title, timeout=None):
        wait_for(f'window "{title}" to go', lambda: not self.windows(title),
                 timeout or self.wait)

    def visible(self, title):
        return bool(self.windows(title))

    def windows(self, title):
        """The program's visible windows with this title."""
        return self.s.windows(self.process.pid, title)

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

    def exit_code(self, timeout=None):
        try:
            return self.process.wait(timeout or self.wait)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            raise Timeout(f"the program did not end within {timeout or self.wait} s")

    # ---- The player ---------------------------------------------------------------------

    def on_screen(self, window, point):
        """A point of the window's client area on the screen."""
        g = self.geometry(window)
        return g.x + point[0], g.y + point[1]

    def screen_region(self, window, region):
        """A region of the window's client area on the screen: x, y, width, height."""
        x, y = self.on_screen(window, region[:2])
        return x, y, region[2], region[3]

    def click(self, window, point):
        self.s.click_at(*self.on_screen(window, point))

    def look(self, window, region):
        return self.s.pixels(*self.screen_region(window, region))

    def click_and_see(self, window, point, region, what):
        """Clicks and waits until the region of the window looks different."""
        self.trace(f"click for {what}")
        self.s.move_pointer(*self.on_screen(window, point))
        before = self.look(window, region)
        self.click(window, point)
        wait_for(what, lambda: self.look(window, region) != before, self.wait, 0)

    def click_until_seen(self, window, point, region, what):
        """Clicks until the region changes. For a window that becomes usable again one timer
        tick after its animation has visibly ended: nothing on screen shows that tick, so the
        player clicks again when the first click did nothing."""
        self.trace(f"click until {what}")
        self.s.move_pointer(*self.on_screen(window, point))
        before = self.look(window, region)
        deadline = time.monotonic() + self.wait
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
        raise Timeout(f"timed out after {self.wait} s waiting for {what}")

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

    def watch_size(self, window, done, timeout=None):
        """Polls the window's real geometry until done(geometry); returns every distinct
        geometry seen, with the time it was first seen."""
        seen = []
        deadline = time.monotonic() + (timeout or self.wait)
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

    def without_a_game(self, test):
        """The report of a test that failed before its program started."""
        return "(no program started)"

    def add_report(self, outcomes, test):
        game = getattr(test, "game", None)
        try:
            report = game.describe() if game is not None else self.without_a_game(test)
        except Exception as e:  # a report must not hide the failure it explains
            report = f"(no report: {e!r})"
        failed, text = outcomes[-1]
        outcomes[-1] = (failed, text + report + "\n")


class WinningPlay:
    """The moves that win the game from the devil's offer of riddles on, and the one that loses
    it in the hub, for a unittest.TestCase; `game` is a Player of one run."""

    def riddles_to_the_hub(self, game, prologue, riddle_shots=False):
        """From the answers uncovered, through the riddles, to the hub's first page; with
        riddle_shots, a screenshot of each riddle before it is answered."""
        game.click_and_see(prologue, ANSWER[3], SPEECH, "the devil's reply to a game of riddles")
        for answer, riddle in RIDDLE_ANSWERS:
            game.click_and_see(prologue, BARE, SPEECH, f"riddle {riddle}")
            if riddle_shots:
                game.screenshot(f"riddle-{riddle}")
            game.click_and_see(prologue, ANSWER[answer], BAR, f"the bar rising at answer {riddle}")
        game.screenshot("riddles-won")
        game.click(prologue, BARE)
        game.window(MESSAGE)
        game.screenshot("carried-off")
        game.acknowledge()
        game.click(prologue, NEXT)
        hub = game.window(HUB)
        game.gone(PROLOGUE)
        return hub

    def read_the_introduction(self, game, hub):
        for page in range(4):
            game.click_and_see(hub, HUB_NEXT, HUB_SPEECH, f"introduction page {page + 1}")

    def open_the_tasks(self, game, hub):
        game.click(hub, TASKS_BUTTON)
        tasks = game.window(TASKS)
        game.place_beside(tasks, hub)
        game.screenshot("tasks")
        return tasks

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

    def get_ready_for_the_devil(self, game, hub, tasks):
        for move, *what in READY_FOR_THE_DEVIL:
            if move == "task":
                self.carry_out(game, tasks, *what)
            elif move == "showdown":
                self.showdown(game, hub)
            else:
                self.ask_yes(game, hub, *what)
        game.screenshot("ready-for-the-devil")

    def beat_the_devil(self, game, tasks, address=AUTHOR_ADDRESS):
        """The last task, the victory and the credits, whose link asks the desktop to open the
        author's address twice (as the desktop gets it: address), and GAME OVER ends the
        program with 0."""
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
                     lambda: len(game.opened_urls()) == times, game.wait)
        self.assertEqual(game.opened_urls(), [address] * 2)
        game.click(credits, GAME_OVER)
        self.assertEqual(game.exit_code(), 0)

    def work_to_death(self, game, hub):
        """From the hub's first page on: work until the health is gone; the box that says so
        ends the program with 0 once it is answered."""
        for _ in range(9):
            self.ask_yes(game, hub, WORK, "Работа")
            self.assertFalse(game.visible(MESSAGE))
        self.ask_yes(game, hub, WORK, "Работа")
        game.window(MESSAGE)
        game.screenshot("death")
        self.assertFalse(game.ended(), "the end waits for the box")
        game.acknowledge()
        self.assertEqual(game.exit_code(), 0)
