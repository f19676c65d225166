#!/usr/bin/python3
"""The built game natively on a headless Wayland desktop (weston or kwin, tests/wayland/
desktops.py), played from outside with the desktop's own pointer and keys, with the moves of
the X11 tests (tests/e2e/playbook.py): won to GAME OVER, lost by overwork, and ended by the
prologue's close box, which a disabled window refuses. With --xwayland, the X11 program through
weston's XWayland, to the hub.

    wayland_test.py --game build/shell/zulmara --desktop weston|kwin [--scale 1|2]
                    [--xwayland] [--fake-input build/tests/wayland/fake_input]
                    --artefacts DIR [unittest options]

The program starts as a Wayland desktop starts it (WAYLAND_DISPLAY, XDG_SESSION_TYPE, the
desktop's bus and DISPLAY where it has an XWayland), without being told which window system to
use. Every window and box is checked as it first shows, in the screen's pixels: a title bar
with its caption and a close box and nothing else, and the client area at its designed size;
the pictures are the files made for the screen's density, exactly, where the client area's
design puts them, which proves both where the client area is and that it is drawn sharp. Where
each window landed is written to DIR/placements.txt; a screenshot of every step stays in DIR."""

import argparse
import os
import re
import subprocess
import sys
import time
import unittest
from dataclasses import astuple

import numpy

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import playbook  # noqa: E402
from desktops import DESKTOPS, Rect  # noqa: E402
from playbook import (BAR, BARE, CREDITS, DESIGN, HUB, LEVEL_UP, MESSAGE, PROLOGUE,  # noqa: E402
                      SPEECH, TASKS, TOP_RIGHT_LABEL, WAIT)
from xsession import Frame, Geometry, Timeout, wait_for  # noqa: E402

OPTIONS = None
DESKTOP = None
ASSETS = os.path.join(here, "..", "..", "assets")

# The design's tool window: a 3-pixel frame and a title bar of 19 above the client area.
TOOL_WINDOW_FRAME = Frame(3, 22, 3, 3)
# The prologue grown and widened: outer sizes 111 -> 266 and 267 -> 452 of the design's.
GROWN_CLIENT = (446, 241)
# Each window's picture and where its design puts it in the client area.
PICTURES = {PROLOGUE: ("devil", (8, 96)), HUB: ("portrait", (8, 8)),
            CREDITS: ("credits", (8, 8))}
# What a Wayland desktop tells the programs it starts, by compositor.
CURRENT_DESKTOP = {"weston": "weston", "kwin": "KDE"}


def outer_limit(start, limit, frame_size):
    """Where a window that grows by 5 px a step while its outer size is below limit stops."""
    size = start + frame_size
    while size < limit:
        size += 5
    return size - frame_size


def decoded(path):
    """A picture file's pixels, as ImageMagick decodes it."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=20).stdout
    _, width, height, _, pixels = re.match(rb"(P6)\s+(\d+)\s+(\d+)\s+(\d+)\s(.*)", ppm,
                                           re.S).groups()
    return numpy.frombuffer(pixels, numpy.uint8).reshape(int(height), int(width), 3)


def things_on(strip, gap):
    """What is drawn on a title bar, left to right, as ranges of columns: ink is a pixel unlike
    both its row's and its column's most common colour (so that a gradient either way is
    background), and inked columns closer than gap make one thing."""
    packed = (strip[:, :, 0].astype(numpy.int64) << 16) | (strip[:, :, 1].astype(numpy.int64) << 8) \
        | strip[:, :, 2]

    def most_common(values):
        colours, counts = numpy.unique(values, return_counts=True)
        return colours[counts.argmax()]

    def unlike(colour, values):
        channels = lambda v: numpy.stack([(v >> 16) & 255, (v >> 8) & 255, v & 255], -1)
        return numpy.abs(channels(values) - channels(colour)).sum(-1) > 48

    rows = numpy.array([most_common(row) for row in packed])
    columns = numpy.array([most_common(column) for column in packed.T])
    ink = unlike(rows[:, None], packed) & unlike(columns[None, :], packed)
    things, start, last = [], None, None
    for x in numpy.flatnonzero(ink.any(axis=0)):
        if start is not None and x - last > gap:
            things.append((start, last + 1))
            start = None
        if start is None:
            start = x
        last = x
    if start is not None:
        things.append((start, last + 1))
    return things


class WaylandGame(playbook.Player):
    """One run of the program on the desktop, with the player in front of it."""

    def __init__(self, test, native=True):
        name = test.id().split(".")[-1]
        self.desktop = DESKTOP
        self.scale = DESKTOP.scale
        self.native = native
        env = {"XDG_RUNTIME_DIR": DESKTOP.runtime, "XDG_SESSION_TYPE": "wayland",
               "XDG_CURRENT_DESKTOP": CURRENT_DESKTOP[DESKTOP.name],
               "DBUS_SESSION_BUS_ADDRESS": DESKTOP.env["DBUS_SESSION_BUS_ADDRESS"],
               **DESKTOP.wayland_env()}
        if not native:
            env["QT_QPA_PLATFORM"] = "xcb"  # as where Qt's Wayland platform is not installed
        # The frame around each client area, in screen pixels: the compositor's where it
        # draws the frame, else the program's own, learnt from the first window.
        self.frame = None
        self.checked = set()  # the titles whose windows have been checked
        super().__init__(test, DESKTOP, os.path.join(OPTIONS.artefacts, name), [OPTIONS.game],
                         env)
        self.placements = open(os.path.join(self.artefacts, "placements.txt"), "w")
        test.addCleanup(self.placements.close)

    def px(self, value):
        """Window pixels to screen pixels."""
        return value * self.scale

    # ---- Windows ------------------------------------------------------------------------

    def windows(self, title):
        # Through XWayland the compositor sees the X server, not the program.
        return [w.id for w in self.desktop.windows()
                if w.title == title and (w.pid == self.process.pid or not self.native)]

    def info(self, window):
        found = [w for w in self.desktop.windows() if w.id == window]
        if not found:
            raise Timeout(f"window {window} has gone")
        return found[0]

    def client_area(self, info):
        if info.surface != info.outer:  # the compositor's frame around the program's surface
            return info.surface
        f = self.frame
        s = info.surface
        return Rect(s.x + f.left, s.y + f.top, s.width - f.left - f.right,
                    s.height - f.top - f.bottom)

    def geometry(self, window):
        c = self.client_area(self.info(window))
        return Geometry(c.x, c.y, c.width, c.height, True)

    def window(self, title, timeout=None):
        """Waits for the window with this title; the first time a title shows, its window is
        checked, and where it landed is written down."""
        window = super().window(title, timeout)
        info = self.info(window)
        self.test.assertEqual(info.native, self.native,
                              f'"{title}" is a {"Wayland" if info.native else "X11"} window')
        if self.native:  # every window under the one entry of the installed desktop file's
            self.test.assertEqual(info.app_id, "zulmara", f'"{title}": the app id')
        if self.frame is None:
            self.frame = self.learn_frame(title, info)
            if self.native:  # the program draws the tool window's frame itself
                self.test.assertEqual(self.frame, Frame(*map(self.px, astuple(TOOL_WINDOW_FRAME))),
                                      f'"{title}": the tool window\'s frame')
        if title not in self.checked:
            self.checked.add(title)
            self.check_window(title, window)
        return window

    def learn_frame(self, title, info):
        """The frame around the client area, from the first window, which shows at its
        designed size: drawn by the compositor around the program's surface, or by the
        program on it, as wide on the left, right and bottom."""
        o, s = info.outer, info.surface
        if s != o:
            return Frame(s.x - o.x, s.y - o.y, o.right - s.right, o.bottom - s.bottom)
        width, height = (self.px(v) for v in DESIGN[title])
        side = (s.width - width) // 2
        return Frame(side, s.height - height - side, side, side)

    def place(self, title, window):
        """Where the window landed, as the compositor put it, in the desktop's own pixels."""
        o = self.info(window).outer.scaled(1 / self.scale)
        screen = (self.desktop.screen[0] // self.scale, self.desktop.screen[1] // self.scale)
        line = (f'"{title}": outer {o.width} x {o.height} at ({o.x}, {o.y}) on {screen[0]} x '
                f'{screen[1]}; centred would be ({(screen[0] - o.width) // 2}, '
                f'{(screen[1] - o.height) // 2})')
        self.placements.write(line + "\n")
        self.placements.flush()
        self.trace(line)
        return o

    def check_window(self, title, window):
        """A window or box as it first shows: fully on the screen, its title bar the caption
        and a close box alone, its client area at its design's size and its picture sharp."""
        self.desktop.park_pointer()
        info = self.info(window)
        self.place(title, window)
        # Through XWayland the frame is the window manager's, weston's, with its invisible
        # shadow: there, the client area must be in view, and the title bar is weston's own.
        o = info.outer if self.native else self.client_area(info)
        self.test.assertTrue(o.x >= 0 and o.y >= 0 and o.right <= self.desktop.screen[0]
                             and o.bottom <= self.desktop.screen[1],
                             f'"{title}" wholly on the screen: {o}')
        if self.native:
            self.check_title_bar(title, window)
        else:
            things, strip = self.title_bar_things(window)
            self.trace(f'"{title}": {len(things)} things on the window manager\'s title bar, '
                       f'at columns {things} of {strip.width}')
        if title in DESIGN:
            c = self.client_area(info)
            self.test.assertEqual((c.width, c.height), tuple(map(self.px, DESIGN[title])),
                                  f'"{title}": the client area at its design\'s size')
        if title in PICTURES and title != PROLOGUE:  # the prologue's shows once it has grown
            self.check_picture(title, window)
        self.screenshot("first-" + re.sub(r"\W", "-", title))

    def title_bar(self, window):
        """The title bar's pixels, inside the frame's outer edge, and where they are."""
        info = self.info(window)
        o, c = info.outer, self.client_area(info)
        side = c.x - o.x
        strip = Rect(o.x + side, o.y + side, o.width - 2 * side, c.y - o.y - side)
        return self.desktop.grab((strip.x, strip.y, strip.width, strip.height)), strip

    def title_bar_things(self, window):
        """What is on the title bar, within its middle rows and inside its outermost columns:
        a frame's corners may be rounded, and its outline blended with what is behind."""
        pixels, strip = self.title_bar(window)
        edge = self.px(1)
        things = things_on(pixels[self.px(3):strip.height - self.px(2), edge:-edge], self.px(5))
        return [(start + edge, end + edge) for start, end in things], strip

    def check_title_bar(self, title, window):
        things, strip = self.title_bar_things(window)
        self.test.assertGreaterEqual(strip.height, self.px(14), f'"{title}": a title bar')
        what = f'"{title}": the caption and the close box on the title bar, nothing else: ' \
               f'{len(things)} things at columns {things} of {strip.width}'
        self.test.assertEqual(len(things), 2, what)
        (caption_start, caption_end), (box_start, box_end) = things
        self.test.assertGreater(caption_end - caption_start, self.px(12), what)
        self.test.assertLessEqual(box_end - box_start, self.px(24), what)
        self.test.assertGreaterEqual(box_end, strip.width - self.px(8), what + ": the box at "
                                     "the right end")

    def title_colour(self, window):
        """How coloured the title bar is: the spread of its mean colour between its brightest
        and darkest channel (0 for a grey)."""
        pixels, _ = self.title_bar(window)
        colour = pixels.reshape(-1, 3).mean(axis=0)
        return colour.max() - colour.min()

    def close_box(self, window):
        """The middle of the title bar's last thing, the close box."""
        things, strip = self.title_bar_things(window)
        start, end = things[-1]
        return strip.x + (start + end) // 2, strip.y + strip.height // 2

    def check_picture(self, title, window):
        """The window's picture is its file for the screen's density, pixel for pixel where
        its design puts it; at scale 2 it is not the single-density file enlarged."""
        name, (x, y) = PICTURES[title]
        suffix = f"@{self.scale}x" if self.scale > 1 else ""
        expected = decoded(os.path.join(ASSETS, f"{name}{suffix}.jpg")).astype(int)
        height, width, _ = expected.shape
        c = self.geometry(window)
        shown = self.desktop.grab((c.x + self.px(x), c.y + self.px(y), width, height)).astype(int)
        difference = numpy.abs(shown - expected).mean()
        self.trace(f'"{title}": {name}{suffix}.jpg {difference:.2f} off on average')
        self.test.assertLess(difference, 3, f'"{title}": {name}{suffix}.jpg where the design '
                             f'puts it, sharp ({difference:.2f} off on average)')
        if self.scale > 1:
            enlarged = decoded(os.path.join(ASSETS, f"{name}.jpg")).repeat(
                self.scale, 0).repeat(self.scale, 1).astype(int)
            blurred = numpy.abs(shown - enlarged).mean()
            self.test.assertLess(difference * 2, blurred, f'"{title}": drawn at the screen\'s '
                                 f'density, not enlarged ({difference:.2f} against {blurred:.2f})')

    # ---- The player ---------------------------------------------------------------------

    def on_screen(self, window, point):
        g = self.geometry(window)
        return g.x + self.px(point[0]), g.y + self.px(point[1])

    def screen_region(self, window, region):
        x, y = self.on_screen(window, region[:2])
        return x, y, self.px(region[2]), self.px(region[3])

    def look(self, window, region):
        """The region's pixels, without the pointer's image where the compositor draws it
        into them: the pointer stays where it is while the player watches."""
        x, y, w, h = self.screen_region(window, region)
        pixels = self.desktop.grab((x, y, w, h))
        if self.desktop.draws_cursor:
            px, py = self.desktop.pointer
            size = self.px(32)
            pixels[max(0, py - y):max(0, py + size - y), max(0, px - x):max(0, px + size - x)] = 0
        return pixels.tobytes()

    def press_enter_in(self, box):
        """Enter answers a box with its default button: OK, or Yes. The player looks at the
        box first."""
        g = self.geometry(box)
        self.s.move_pointer(g.x + g.width // 2, g.y + g.height // 4)
        self.s.key("Return")

    def close(self, window):
        """The close box on the window's title bar."""
        self.s.click_at(*self.close_box(window))

    def move_to(self, window, x, y):
        """Drags the window by its title bar until its outer top-left corner is at x, y."""
        w, c = self.info(window).outer, self.geometry(window)
        grab = (c.x + self.px(40), (w.y + c.y) // 2)
        self.s.drag(*grab, grab[0] + x - w.x, grab[1] + y - w.y)
        wait_for("the window to move", lambda: (self.info(window).outer.x,
                                                self.info(window).outer.y) == (x, y), WAIT)
        self.desktop.park_pointer()  # the hand leaves the title bar

    def place_beside(self, window, other):
        """Drags the window by its title bar beside the other one: to its right where there is
        room, else to its left, 8 window pixels apart."""
        o, w = self.info(other).outer, self.info(window).outer
        to_x = o.right + self.px(8)
        if to_x + w.width > self.desktop.screen[0]:
            to_x = o.x - self.px(8) - w.width
        self.move_to(window, to_x, w.y)
        self.place(self.info(window).title + " beside", window)


class OnWayland(playbook.WinningPlay, unittest.TestCase):
    """The Wayland program's plays: the moves of the X11 tests, and what Wayland changes of
    what a player sees checked on the way."""

    def tearDown(self):
        DESKTOP.check_running()

    # ---- Pieces of play -----------------------------------------------------------------

    def open_the_tasks(self, game, hub):
        tasks = super().open_the_tasks(game, hub)
        if game.native:
            # The window just dragged by its title bar has the keyboard, the hub has not:
            # their title bars show it, the one coloured, the other grey.
            self.assertGreater(game.title_colour(tasks), 40, "the active title bar")
            self.assertLess(game.title_colour(hub), 20, "the inactive title bar")
        return tasks

    def open_prologue(self, game):
        prologue = game.window(PROLOGUE)
        if DESKTOP.name == "kwin":  # kwin centres new windows; the others do not
            o = game.info(prologue).outer
            centred = ((DESKTOP.screen[0] - o.width) / 2, (DESKTOP.screen[1] - o.height) / 2)
            self.assertTrue(abs(o.x - centred[0]) <= 1 and abs(o.y - centred[1]) <= 1,
                            f"centred: {o}")
        game.screenshot("prologue")
        # Where the compositor put the strip, the window grown and widened may not fit on the
        # screen (weston's spots are anywhere): the player drags it where it does.
        o = game.info(prologue).outer
        grown = (game.px(GROWN_CLIENT[0]) + o.width - game.px(DESIGN[PROLOGUE][0]),
                 game.px(GROWN_CLIENT[1]) + o.height - game.px(DESIGN[PROLOGUE][1]))
        if o.x + grown[0] > DESKTOP.screen[0] or o.y + grown[1] > DESKTOP.screen[1]:
            game.move_to(prologue, min(o.x, DESKTOP.screen[0] - grown[0]),
                         min(o.y, DESKTOP.screen[1] - grown[1]))
            game.place(PROLOGUE + " where it fits grown", prologue)
        return prologue

    def grow(self, game, window, axis, start, limit, what):
        """Watches the window grow along one axis by 5 window pixels a step until the outer
        size the design counts (its tool-window frame) reaches the limit; the other sides stay
        put. Returns the client size reached, in window pixels."""
        frame = TOOL_WINDOW_FRAME.top + TOOL_WINDOW_FRAME.bottom if axis == "height" else \
            TOOL_WINDOW_FRAME.left + TOOL_WINDOW_FRAME.right
        final = outer_limit(start, limit, frame)
        first = game.geometry(window)
        seen = game.watch_size(window, lambda g: getattr(g, axis) >= game.px(final))
        sizes = [getattr(g, axis) for _, g in seen]
        steps = {game.px(size) for size in range(start, final + 1, 5)}
        self.assertTrue(set(sizes) <= steps, f"{what} in steps of 5 window pixels: {sizes}")
        self.assertEqual(sizes, sorted(sizes), f"{what} only")
        self.assertGreaterEqual(len(sizes), 10, f"{what}: an animation, not a jump: {sizes}")
        other = "height" if axis == "width" else "width"
        for _, g in seen:
            self.assertEqual((g.x, g.y, getattr(g, other)), (first.x, first.y,
                                                              getattr(first, other)),
                             f"{what}: the top-left corner and the other side stay")
        time.sleep(0.3)
        self.assertEqual(getattr(game.geometry(window), axis), game.px(final),
                         f"{what} has stopped at the first step past {limit}")
        return final

    def to_the_answers(self, game):
        """From the start to the devil's first question, the answers uncovered; the grown
        prologue checked on the way."""
        prologue = self.open_prologue(game)
        empty_bar = game.look(prologue, BAR)
        clicked = time.monotonic()
        game.click(prologue, LEVEL_UP)
        self.grow(game, prologue, "height", DESIGN[PROLOGUE][1], 265, "growth downwards")
        self.assertGreaterEqual(time.monotonic() - clicked, 13 * 0.3,
                                "the window grows only after the bar's 13 ticks of 300 ms")
        game.desktop.park_pointer()
        game.check_picture(PROLOGUE, prologue)
        game.screenshot("grown")
        # The devil speaks; the first click lands one tick after the growth has ended.
        game.click_until_seen(prologue, BARE, SPEECH, "dialogue step 1")
        game.click_and_see(prologue, BARE, SPEECH, "dialogue step 2")
        game.click_and_see(prologue, BARE, BAR, "the bar sweeping down at step 3")
        wait_for("the bar back at Нуб", lambda: game.look(prologue, BAR) == empty_bar, WAIT)
        game.click_until_seen(prologue, BARE, TOP_RIGHT_LABEL, '"Хакер" becoming "Чайник"')
        game.click(prologue, BARE)
        width = self.grow(game, prologue, "width", DESIGN[PROLOGUE][0], 450, "widening")
        g = game.geometry(prologue)
        self.assertEqual((g.width, g.height), tuple(map(game.px, GROWN_CLIENT)),
                         "the grown prologue's client area")
        self.assertEqual(width, GROWN_CLIENT[0])
        game.screenshot("widened")
        return prologue

    def play_to_the_hub(self, game):
        prologue = self.to_the_answers(game)
        hub = self.riddles_to_the_hub(game, prologue, riddle_shots=True)
        game.screenshot("hub")
        self.read_the_introduction(game, hub)
        g = game.geometry(hub)
        self.assertEqual((g.width, g.height), tuple(map(game.px, DESIGN[HUB])),
                         "the hub is already at its full height")
        return hub

    # ---- The tests ----------------------------------------------------------------------

    def test_closing_the_prologue_by_its_close_box_ends_the_game(self):
        game = WaylandGame(self)
        prologue = self.open_prologue(game)
        game.close(prologue)
        self.assertEqual(game.exit_code(), 0)

    def test_the_close_box_does_nothing_while_the_window_is_disabled(self):
        """While the bar sweeps up the prologue is disabled, its close box too; once it has
        grown and taken input again, the close box ends the game."""
        game = WaylandGame(self)
        prologue = self.open_prologue(game)
        empty_bar = game.look(prologue, BAR)
        game.click(prologue, LEVEL_UP)
        wait_for("the bar rising", lambda: game.look(prologue, BAR) != empty_bar, WAIT, 0)
        game.close(prologue)
        game.watch_size(prologue, lambda g: g.height >= game.px(GROWN_CLIENT[1]))
        self.assertFalse(game.ended(), "the close box of the disabled window was refused")
        # The window takes input again one tick after its growth, which nothing shows.
        deadline = time.monotonic() + WAIT
        while not game.ended() and time.monotonic() < deadline:
            game.close(prologue)
            try:
                game.process.wait(1)
            except subprocess.TimeoutExpired:
                pass
        self.assertEqual(game.exit_code(), 0)

    def test_winning_playthrough_to_game_over(self):
        game = WaylandGame(self)
        hub = self.play_to_the_hub(game)
        tasks = self.open_the_tasks(game, hub)
        self.get_ready_for_the_devil(game, hub, tasks)
        self.beat_the_devil(game, tasks)

    def test_death_by_overwork(self):
        game = WaylandGame(self)
        hub = self.play_to_the_hub(game)
        self.work_to_death(game, hub)


class ThroughXWayland(OnWayland):
    """The X11 program on the Wayland desktop, through its XWayland: to the hub."""

    def test_to_the_hub(self):
        game = WaylandGame(self, native=False)
        self.play_to_the_hub(game)
        game.close(game.window(HUB))
        self.assertEqual(game.exit_code(), 0)


class Reporting(playbook.Reporting):
    def without_a_game(self, test):
        return DESKTOP.describe()


def main():
    global OPTIONS, DESKTOP
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--desktop", choices=sorted(DESKTOPS), required=True)
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--fake-input", help="the built tests/wayland/fake_input, for kwin")
    parser.add_argument("--artefacts", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.game = os.path.abspath(OPTIONS.game)
    OPTIONS.artefacts = os.path.abspath(OPTIONS.artefacts)
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    extra = {"fake_input": OPTIONS.fake_input} if OPTIONS.desktop == "kwin" else {}
    DESKTOP = DESKTOPS[OPTIONS.desktop](os.path.join(OPTIONS.artefacts, "desktop"),
                                        OPTIONS.scale, **extra)
    try:
        suite = ThroughXWayland if OPTIONS.xwayland else OnWayland
        tests = unittest.defaultTestLoader.loadTestsFromTestCase(suite)
        if OPTIONS.xwayland:
            tests = unittest.TestSuite(t for t in tests if t.id().endswith("test_to_the_hub"))
        elif rest:
            tests = unittest.TestSuite(t for t in tests if any(t.id().endswith(n) for n in rest))
        runner = unittest.TextTestRunner(resultclass=Reporting, verbosity=2)
        result = runner.run(tests)
    finally:
        left = DESKTOP.close()
    print(f"{DESKTOP.name} and its bus ended; what they had left running, ended after them: "
          f"{', '.join(left) or 'nothing'}")
    leftovers = DESKTOP.leftovers()
    if leftovers:
        print(f"still there after the desktop: {', '.join(leftovers)}")
    sys.exit(0 if result.wasSuccessful() and not leftovers else 1)


if __name__ == "__main__":
    main()
