"""The game's Windows program under Wine, on a real X server with openbox, played from outside
with the real pointer and keys as the Linux program's end-to-end test plays it (the moves of
tests/e2e/playbook.py): the prologue opens as its strip, centred; "Качнуться" sweeps the bar
and grows the window downwards over the devil; the window's close box ends the program with
exit code 0. The winning play goes on through the riddles, the hub, the tasks and the
system's message boxes (answered with Enter, as a player does) to the credits, whose link
reaches the desktop's URL handler through the shell and Wine's browser bridge, and GAME OVER
ends the program with 0. Wine draws the windows' frames itself: the X window is the outer
window, the client area inside it.

With --dpi, on a desktop of that density (in a copy of the prefix, set to it): the windows keep
their designs' sizes in window pixels, each the design's times dpi/96 in screen pixels,
rounded as the program rounds them. With --windows-version, Wine reports that Windows to the
program. Screenshots of the main steps stay in the artefacts.

    game_test.py --exe build-win/shell/zulmara.exe --prefix build-win/wineprefix --artefacts DIR
                 [--dpi 192] [--windows-version win7] [unittest options, e.g. a test's name]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import playbook  # noqa: E402
import xsession  # noqa: E402
from playbook import (AUTHOR_ADDRESS, BAR, BARE, DESIGN, HUB, LEVEL_UP, PROLOGUE,  # noqa: E402
                      SPEECH, TOP_RIGHT_LABEL)

WAIT = 60  # seconds: a cold wineserver on a loaded machine
PREFIX = None  # the prefix the program runs in, set to the density asked for


def outer_limit(start, limit, frame_size):
    """Where a window that grows by 5 window pixels a step while its outer size is below limit
    stops, in client pixels."""
    size = start + frame_size
    while size < limit:
        size += 5
    return size - frame_size


class WineGame(playbook.Player):
    """One run of zulmara.exe under Wine, with the player in front of it."""

    def __init__(self, test, session):
        name = test.id().split(".")[-1]
        super().__init__(test, session, os.path.join(OPTIONS.artefacts, name),
                         ["wine", OPTIONS.exe], {"WINEPREFIX": PREFIX, "WINEDEBUG": "-all"},
                         wait=WAIT)
        self.dpi = OPTIONS.dpi
        # Wine's frame around every window's client area, in screen pixels: the same for all
        # of the game's windows, learnt from the first.
        self.border = None

    def px(self, design):
        """Window pixels to screen pixels, as the program's MulDiv rounds them."""
        return (design * self.dpi + 48) // 96

    def windows(self, title):
        """The program's visible windows with this title, but for its taskbar button's: a
        window of no size that carries the application's title, as the boxes do."""
        found = []
        for window in super().windows(title):
            try:
                if self.geometry(window).width > 1:
                    found.append(window)
            except RuntimeError:  # gone in the meantime
                pass
        return found

    def window(self, title, timeout=None):
        """Waits for the program's visible window with this title. The game's own windows come
        up at their designs' client sizes, in Wine's frame, which the first of them shows."""
        window = super().window(title, timeout)
        if title in DESIGN:
            client = tuple(map(self.px, DESIGN[title]))
            if self.border is None:
                g = self.geometry(window)
                side = (g.width - client[0]) // 2
                self.border = xsession.Frame(side, g.height - client[1] - side, side, side)
            self.test.assertEqual(self.client_size(window), client, f'"{title}" at its size')
        return window

    def client_size(self, window):
        """The client area's size in screen pixels."""
        g, b = self.geometry(window), self.border
        return g.width - b.left - b.right, g.height - b.top - b.bottom

    def on_screen(self, window, point):
        g = self.geometry(window)
        return (g.x + self.border.left + self.px(point[0]),
                g.y + self.border.top + self.px(point[1]))

    def screen_region(self, window, region):
        x, y, w, h = region
        left, top = self.on_screen(window, (x, y))
        return left, top, self.px(x + w) - self.px(x), self.px(y + h) - self.px(y)

    def close(self, window):
        """The close box at the right end of Wine's title bar."""
        g = self.geometry(window)
        self.s.click_at(g.x + g.width - self.border.right - self.px(9),
                        g.y + self.border.top // 2)

    def place_beside(self, window, other):
        """Drags the window by its title bar to the right of the other one."""
        g, o = self.geometry(window), self.geometry(other)
        to_x = o.x + o.width + self.px(8)
        grab = (g.x + self.px(40), g.y + self.border.top // 2)
        self.s.drag(*grab, to_x + self.px(40), grab[1])
        xsession.wait_for("the window to move", lambda: self.geometry(window).x == to_x, WAIT)


class Game(playbook.WinningPlay, unittest.TestCase):
    def setUp(self):
        self.scale = OPTIONS.dpi / 96
        screen = (round(xsession.SCREEN[0] * self.scale), round(xsession.SCREEN[1] * self.scale))
        workdir = tempfile.mkdtemp(prefix="session-", dir=OPTIONS.artefacts)
        self.addCleanup(shutil.rmtree, workdir, True)
        self.session = xsession.Session(workdir,
                                        os.path.join(OPTIONS.artefacts, "xvfb.log"), wm="openbox",
                                        screen=screen)
        self.addCleanup(self.session.close)

    # ---- Pieces of play -----------------------------------------------------------------

    def open_prologue(self, game):
        """The prologue's strip as the program opens it, centred on the screen by its outer
        size; Wine's frame is learnt from it."""
        prologue = game.window(PROLOGUE)
        g = game.geometry(prologue)
        self.assertGreater(game.border.top, game.border.left, "a title bar above the client area")
        screen = self.session.screen
        self.assertEqual((g.x, g.y), ((screen[0] - g.width) // 2, (screen[1] - g.height) // 2),
                         "centred")
        game.screenshot("prologue-strip")
        return prologue

    def frame_in_window_pixels(self, game):
        """The frame the program counts in a window's outer size, in window pixels."""
        b = game.border
        return xsession.Frame(*(round(side * 96 / game.dpi) for side in
                                (b.left, b.top, b.right, b.bottom)))

    def grow(self, game, window, axis, limit, what):
        """Watches the window grow along one axis, 5 window pixels a step, until its outer
        size reaches the limit; the other sides stay put. Returns the client size reached, in
        window pixels."""
        start = game.geometry(window)
        design = DESIGN[PROLOGUE][0 if axis == "width" else 1]
        frame = self.frame_in_window_pixels(game)
        final = outer_limit(design, limit, frame.left + frame.right if axis == "width" else
                            frame.top + frame.bottom)
        border = game.border.left + game.border.right if axis == "width" else \
            game.border.top + game.border.bottom
        seen = game.watch_size(window, lambda g: getattr(g, axis) >= game.px(final) + border)
        sizes = [getattr(g, axis) for _, g in seen]
        steps = {game.px(size) + border for size in range(design, final + 1, 5)}
        self.assertTrue(set(sizes) <= steps, f"{what} in steps of 5 window pixels: {sizes}")
        self.assertEqual(sizes, sorted(sizes), f"{what} only")
        self.assertGreaterEqual(len(sizes), 10, f"{what}: an animation, not a jump: {sizes}")
        for _, g in seen:
            self.assertEqual((g.x, g.y), (start.x, start.y), f"{what}: its corner stays")
            other = "height" if axis == "width" else "width"
            self.assertEqual(getattr(g, other), getattr(start, other), f"{what} only")
        time.sleep(0.3)
        self.assertEqual(getattr(game.geometry(window), axis), game.px(final) + border,
                         f"{what} has stopped at the first step past {limit}")
        return final

    def level_up(self, game, prologue):
        """"Качнуться": the bar sweeps up (13 ticks of 300 ms), then the window grows downwards
        until its outer height is 265 window pixels or more."""
        game.click(prologue, LEVEL_UP)
        self.grow(game, prologue, "height", 265, "growth downwards")
        game.screenshot("prologue-grown")

    # ---- The tests ----------------------------------------------------------------------

    def test_level_up_grows_the_prologue_and_its_close_box_ends_the_game(self):
        game = WineGame(self, self.session)
        prologue = self.open_prologue(game)
        self.level_up(game, prologue)
        # The close box answers once the window is enabled again, a tick after the growth.
        deadline = time.monotonic() + WAIT
        while not game.ended() and time.monotonic() < deadline:
            game.close(prologue)
            try:
                game.process.wait(1)
            except subprocess.TimeoutExpired:
                pass
        self.assertEqual(game.exit_code(), 0)

    def test_winning_playthrough_to_game_over(self):
        game = WineGame(self, self.session)
        prologue = self.open_prologue(game)
        empty_bar = game.look(prologue, BAR)
        self.level_up(game, prologue)
        # The devil speaks; the first click lands one tick after the growth has ended.
        game.click_until_seen(prologue, BARE, SPEECH, "dialogue step 1")
        game.click_and_see(prologue, BARE, SPEECH, "dialogue step 2")
        game.click_and_see(prologue, BARE, BAR, "the bar sweeping down at step 3")
        xsession.wait_for("the bar back at Нуб", lambda: game.look(prologue, BAR) == empty_bar,
                          WAIT)
        game.click_until_seen(prologue, BARE, TOP_RIGHT_LABEL, '"Хакер" becoming "Чайник"')
        game.click(prologue, BARE)
        self.grow(game, prologue, "width", 450, "widening")
        game.screenshot("widened")

        hub = self.riddles_to_the_hub(game, prologue, riddle_shots=True)
        game.screenshot("hub")
        self.read_the_introduction(game, hub)
        self.assertEqual(game.client_size(hub), tuple(map(game.px, DESIGN[HUB])),
                         "the hub is already at its full height")
        tasks = self.open_the_tasks(game, hub)
        self.get_ready_for_the_devil(game, hub, tasks)
        # Wine's shell hands the address on canonicalised: the bare host gets its root path.
        self.beat_the_devil(game, tasks, AUTHOR_ADDRESS + "/")


class Reporting(playbook.Reporting):
    def without_a_game(self, test):
        session = getattr(test, "session", None)
        return session.describe() if session is not None else "(no session)"


def prefix_for(dpi, version):
    """A copy of the build's prefix set to the density, and to the Windows version Wine reports
    to the programs where one is asked for (about 3 s): a test's own, whose Wine server no
    other test starts or ends."""
    prefix = os.path.join(OPTIONS.artefacts, "wineprefix")
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cp", "-a", OPTIONS.prefix, prefix], check=True)
    env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
    env.pop("DISPLAY", None)
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                    "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=env, capture_output=True,
                   check=True)
    if version is not None:
        subprocess.run(["wine", "winecfg", "/v", version], env=env, capture_output=True,
                       check=True)
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    return prefix


def main():
    global OPTIONS, PREFIX
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--windows-version", help="the Windows Wine reports, win7 say")
    OPTIONS, rest = parser.parse_known_args()
    for name in ("exe", "prefix", "artefacts"):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    PREFIX = prefix_for(OPTIONS.dpi, OPTIONS.windows_version)
    try:
        runner = unittest.TextTestRunner(resultclass=Reporting, verbosity=2)
        result = unittest.main(argv=[sys.argv[0]] + rest, testRunner=runner, exit=False).result
    finally:
        shutil.rmtree(PREFIX, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
