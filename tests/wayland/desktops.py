"""Headless Wayland desktops for the game, each on a session bus and in a folder of its own,
with the player's hands and eyes on it: the pointer and the keys, the windows as the
compositor has placed them, and the screen's pixels.

- weston, nested on a private Xvfb (its x11 backend): xdotool moves the real pointer and
  presses the keys there, the compositor's own scene graph (its debug protocol) tells where
  each window is, and Xvfb's frame buffer, mapped from a file, gives the pixels at once. Its
  XWayland runs the X11 program too.
- kwin_wayland on a virtual output: its fake-input protocol moves the pointer and presses the
  keys (tests/wayland/fake_input.c), a script asked over D-Bus tells where each window is, and
  its ScreenShot2 D-Bus interface gives the pixels.

Every desktop is laid out in logical pixels (SCREEN) and drawn at its scale; what this module
gives and takes is in the screen's own pixels, as on the X11 tests' dense screens. When a test
ends, so do the compositor, its bus and everything they started; their folder goes with them.

Only the Python standard library, numpy, and GLib's D-Bus (python3-gi)."""

import ctypes
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import (DOUBLE_CLICK_PAUSE, Session, Timeout, dies_with_us,  # noqa: E402
                      indented, process_state, tail, wait_for)

SCREEN = (1280, 800)  # the desktop in logical pixels, at every scale
# Linux's input event codes, as the fake-input protocol takes them.
BUTTON_LEFT = 272
KEY_CODES = {"Return": 28, "space": 57, "Next": 109, "Tab": 15, "Escape": 1}

_libc = ctypes.CDLL(None, use_errno=True)


def adopt_orphans():
    """Whatever a desktop's processes start and leave behind (a bus's services, the
    accessibility registry) becomes this process's child when its parent ends, so that
    end_orphans() can end it."""
    PR_SET_CHILD_SUBREAPER = 36
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1)


def children():
    """This process's children, ended or not, by pid."""
    found = []
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/children") as f:
                found += [int(pid) for pid in f.read().split()]
        except OSError:
            pass
    return found


def end_orphans():
    """Ends every child and waits for it; returns the names of those that were still running
    (the others had ended and only waited to be reaped)."""
    ended = []
    for pid in children():
        try:
            with open(f"/proc/{pid}/stat") as f:
                name, state = f.read().rsplit(")", 1)
            if state.split()[0] != "Z":
                ended.append(name.split("(", 1)[1])
                os.kill(pid, signal.SIGTERM)
        except OSError:  # gone meanwhile
            pass
        deadline = time.monotonic() + 5
        while True:
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done or time.monotonic() > deadline:
                break
            time.sleep(0.01)
        if not done:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
    return ended


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    def scaled(self, scale):
        return Rect(*(round(v * scale) for v in (self.x, self.y, self.width, self.height)))


@dataclass(frozen=True)
class Window:
    """A window as the compositor has it, in screen pixels: outer is its frame, the title bar
    included, whoever draws it; surface is what the program draws (the client area alone where
    the compositor draws the frame)."""
    id: str
    title: str
    pid: int
    outer: Rect
    surface: Rect
    native: bool  # a Wayland client's, not an X11 one's through XWayland
    app_id: str  # the Wayland app id, by which docks find the program's desktop entry


def write_png(path, pixels):
    """An RGB image (height x width x 3 bytes) as a PNG file."""
    height, width, _ = pixels.shape
    rows = numpy.zeros((height, width * 3 + 1), numpy.uint8)
    rows[:, 1:] = pixels.reshape(height, width * 3)
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data)))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows.tobytes(), 1)) + chunk(b"IEND", b""))


class Desktop:
    """What every desktop does; a compositor's class gives the rest. name is how the tests and
    their artefacts call it."""

    name = None
    wm = None  # no X11 window manager: the Players' frame waits do not apply
    draws_cursor = False  # whether the pointer's image is in the screen's pixels

    def __init__(self, artefacts, scale=1):
        self.scale = scale
        self.artefacts = artefacts
        os.makedirs(artefacts, exist_ok=True)
        self.screen = (SCREEN[0] * scale, SCREEN[1] * scale)
        self.workdir = tempfile.mkdtemp(prefix=f"zulmara-{self.name}-")
        self.runtime = os.path.join(self.workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.processes = []  # (name, Popen, log path), in the order they were started
        self.pointer = (0, 0)
        self.last_click = None
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.workdir,
                    "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8",
                    "XDG_CONFIG_HOME": os.path.join(self.workdir, "config"),
                    "XDG_DATA_HOME": os.path.join(self.workdir, "data"),
                    "XDG_CACHE_HOME": os.path.join(self.workdir, "cache")}
        self.display = ""  # the X display of the desktop's XWayland, once it has one
        self.x_displays = []  # every X server's it has started
        adopt_orphans()
        try:
            self.start()
        except Exception as e:
            report = self.describe()
            self.close()
            raise type(e)(f"{e}\n{report}") from None

    # ---- Processes ----------------------------------------------------------------------

    def spawn(self, name, command, env=None, **kwargs):
        log_path = os.path.join(self.artefacts, f"{name}.log")
        with open(log_path, "w") as log:
            process = subprocess.Popen(command, env={**self.env, **(env or {})},
                                       stdout=kwargs.pop("stdout", log), stderr=log,
                                       stdin=kwargs.pop("stdin", subprocess.DEVNULL),
                                       preexec_fn=dies_with_us, **kwargs)
        self.processes.append((name, process, log_path))
        return process

    def check_running(self):
        for name, process, _ in self.processes:
            if process.poll() is not None:
                raise RuntimeError(f"{name} exited with {process.returncode}")

    def start_bus(self):
        """A session bus of the desktop's own, on a socket in its folder, and the desktop's
        accessibility bus on it, as a desktop session starts them."""
        read_end, write_end = os.pipe()
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--address=" + address, f"--print-address={write_end}"],
                   pass_fds=(write_end,))
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], 20)
        printed = os.read(read_end, 1000) if ready else b""
        os.close(read_end)
        if not printed:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = printed.decode().strip()
        self.spawn("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

    def stop_processes(self):
        self.end_own()
        self.left_behind = end_orphans()

    def end_own(self):
        """Ends the processes the desktop started, the last first."""
        for name, process, _ in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def close(self):
        """Ends the desktop: every process it started, whatever those left running, and its
        folder. Returns what was left running after its own processes had ended."""
        self.stop_processes()
        shutil.rmtree(self.workdir, ignore_errors=True)
        return self.left_behind

    def leftovers(self):
        """What is still there of the desktop once it has been closed: processes, its folder,
        its X servers' sockets and locks in the temp folder."""
        found = [f"process {pid}" for pid in children()]
        paths = [self.workdir]
        for display in self.x_displays:
            number = display.lstrip(":")
            paths += [f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock"]
        return found + [path for path in paths if os.path.exists(path)]

    # ---- The report on a failed test ----------------------------------------------------

    def describe(self, pid=None):
        parts = []
        for name, process, log_path in self.processes:
            parts += [f"---- {name} ({process_state(process)}): the end of its log:",
                      indented(lambda: tail(log_path, 25))]
        parts += ["---- the windows, topmost first:",
                  indented(lambda: [f"{w}{' <- the program' if w.pid == pid else ''}"
                                    for w in self.windows()])]
        return "\n".join(parts)

    # ---- Eyes ---------------------------------------------------------------------------

    def windows(self):
        """Every mapped window, topmost first."""
        raise NotImplementedError

    def grab(self, region=None):
        """The screen's pixels as an array of rows of RGB, or a region of them (x, y, width,
        height, in screen pixels)."""
        raise NotImplementedError

    def screenshot(self, path):
        write_png(path, self.grab())

    # ---- Hands --------------------------------------------------------------------------

    def move_pointer(self, x, y):
        raise NotImplementedError

    def button(self, pressed):
        raise NotImplementedError

    def key(self, name):
        raise NotImplementedError

    def click_at(self, x, y):
        # Two clicks on one spot within the double-click time make a double click, which
        # counts once: a player clicking on through a dialogue leaves a pause between clicks.
        if self.last_click is not None:
            when, lx, ly = self.last_click
            pause = DOUBLE_CLICK_PAUSE - (time.monotonic() - when)
            if abs(x - lx) <= 6 * self.scale and abs(y - ly) <= 6 * self.scale and pause > 0:
                time.sleep(pause)
        self.move_pointer(x, y)
        self.button(True)
        self.button(False)
        self.last_click = (time.monotonic(), x, y)

    def drag(self, x, y, to_x, to_y):
        """A press, a slow move and a release, as a hand drags: the program hands a press on
        its title bar to the compositor's move, which must have begun before the pointer
        goes."""
        self.move_pointer(x, y)
        self.button(True)
        time.sleep(0.15)
        steps = 10
        for i in range(1, steps + 1):
            self.move_pointer(x + (to_x - x) * i // steps, y + (to_y - y) * i // steps)
            time.sleep(0.02)
        time.sleep(0.1)
        self.button(False)
        self.last_click = None

    def park_pointer(self):
        """The pointer to the screen's bottom-right corner, where it covers nothing."""
        self.move_pointer(self.screen[0] - 1, self.screen[1] - 1)
        time.sleep(0.1)  # the next frame, without the pointer over the windows


class Weston(Desktop):
    """weston 10 with its desktop shell, nested on a private Xvfb, with XWayland."""

    name = "weston"
    draws_cursor = True

    def start(self):
        self.start_bus()
        # Xvfb's screen is weston's output, in screen pixels; its frame buffer is a file.
        fb = os.path.join(self.workdir, "fb")
        os.mkdir(fb)
        self.x = Session(self.workdir, os.path.join(self.artefacts, "xvfb.log"),
                         screen=self.screen, frame_buffer=fb)
        self.x_displays.append(self.x.display)
        self.fb_path = os.path.join(fb, "Xvfb_screen0")
        config = os.path.join(self.workdir, "weston.ini")
        with open(config, "w") as f:
            # No panel, whose clock would change the screen; a plain black desktop; no
            # animations (the whole screen fades in for a second at the start); no on-screen
            # keyboard.
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                    "background-color=0xff000000\nstartup-animation=none\nanimation=none\n"
                    "close-animation=none\nfocus-animation=none\n[input-method]\npath=\n")
        self.socket = "wayland-zulmara"
        self.spawn("weston", ["weston", "--backend=x11-backend.so", "--use-pixman",
                              f"--width={SCREEN[0]}", f"--height={SCREEN[1]}",
                              f"--scale={self.scale}", f"--socket={self.socket}",
                              f"--config={config}", "--debug", "--xwayland"],
                   {"DISPLAY": self.x.display})
        self.weston_log = self.processes[-1][2]
        wait_for("weston's scene graph", self._shell_up, 20, 0.05)
        found = wait_for("weston's XWayland display",
                         lambda: self.check_running() or re.search(
                             r"xserver listening on display (:\d+)",
                             open(self.weston_log, errors="replace").read()), 20, 0.05)
        self.display = found[1]
        self.x_displays.append(self.display)
        # The pointer enters weston's X window, which it must have done before weston takes
        # it.
        self.x.move_pointer(1, 1)
        self.x.move_pointer(self.screen[0] - 1, self.screen[1] - 1)

    def _shell_up(self):
        self.check_running()
        return "background for output" in self.scene_graph()

    def wayland_env(self):
        return {"WAYLAND_DISPLAY": self.socket}

    def scene_graph(self):
        result = subprocess.run(["weston-debug", "scene-graph"], capture_output=True, text=True,
                                env={**self.env, **self.wayland_env()}, timeout=10)
        return result.stdout

    VIEW = re.compile(r"View \d+ \(role (\S+), PID (\d+), surface ID \d+, (.*), (0x[0-9a-f]+)\):"
                      r"\n\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")

    def windows(self):
        found = []
        for role, pid, what, view, x1, y1, x2, y2 in self.VIEW.findall(self.scene_graph()):
            # An X11 window's view (XWayland's) has no role, and the pid is the X server's.
            title = re.match(r"top-level window '(.*)'( of .*)?$", what)
            if role not in ("xdg_toplevel", "(null)") or title is None:
                continue
            title, app_id = title[1], (title[2] or "")[len(" of "):]
            x1, y1, x2, y2 = (int(v) for v in (x1, y1, x2, y2))
            rect = Rect(x1, y1, x2 - x1, y2 - y1).scaled(self.scale)
            found.append(Window(view, title, int(pid), rect, rect, role == "xdg_toplevel",
                                app_id))
        return found

    def grab(self, region=None):
        raw = numpy.memmap(self.fb_path, numpy.uint8, "r")
        header = struct.unpack(">25I", raw[:100].tobytes())
        header_size, width, height, bytes_per_line, colours = (header[0], header[4], header[5],
                                                               header[12], header[19])
        start = header_size + colours * 12
        pixels = raw[start:start + bytes_per_line * height].reshape(
            height, bytes_per_line // 4, 4)[:, :width, 2::-1]  # BGRX, little-endian
        if region is not None:
            x, y, w, h = region
            pixels = pixels[y:y + h, x:x + w]
        return numpy.array(pixels)

    def move_pointer(self, x, y):
        self.x.move_pointer(x, y)
        self.pointer = (x, y)

    def button(self, pressed):
        self.x.run("xdotool", "mousedown" if pressed else "mouseup", "1")

    def key(self, name):
        self.x.key(name)

    def end_own(self):
        super().end_own()
        if hasattr(self, "x"):  # the X server weston was on, after weston
            self.x.close()


class KWin(Desktop):
    """kwin_wayland 5.27 on a virtual output. fake_input is the path of the built
    tests/wayland/fake_input, for the pointer and the keys."""

    name = "kwin"
    QUERY = """
var found = [];
var all = workspace.clientList();
for (var i = 0; i < all.length; i++) {
  var w = all[i];
  if ((w.normalWindow || w.dialog) && !w.hidden && !w.minimized && !w.deleted)
    found.push({id: w.internalId.toString(), title: w.caption, pid: w.pid, stacking: w.stackingOrder,
                frame: w.frameGeometry, surface: w.bufferGeometry, x11: w.windowId !== undefined,
                app_id: w.desktopFileName});
}
print("zulmara-windows " + JSON.stringify(found));
"""

    def __init__(self, artefacts, scale=1, fake_input=None):
        self.fake_input_path = fake_input
        super().__init__(artefacts, scale)

    def start(self):
        self.start_bus()
        config = self.env["XDG_CONFIG_HOME"]
        os.makedirs(config)
        with open(os.path.join(config, "kdeglobals"), "w") as f:
            f.write("[KDE]\nAnimationDurationFactor=0\n")  # windows come and go at once
        with open(os.path.join(config, "kwinrc"), "w") as f:
            # A window dragged near another one stays where it is dropped.
            f.write("[Windows]\nBorderSnapZone=0\nWindowSnapZone=0\nCenterSnapZone=0\n")
        # Debian's kwin_wayland carries a file capability (to raise its scheduling priority)
        # that some containers refuse to execute; a copy without it, under the same name,
        # works everywhere and does all the tests need.
        bin_dir = os.path.join(self.workdir, "bin")
        os.mkdir(bin_dir)
        kwin = os.path.join(bin_dir, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        self.socket = "wayland-zulmara"
        self.spawn("kwin", [kwin, "--virtual", "--width", str(SCREEN[0]), "--height",
                            str(SCREEN[1]), "--scale", str(self.scale), "--socket", self.socket,
                            "--no-lockscreen", "--no-global-shortcuts",
                            "--no-kactivities"],
                   {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                    "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                    "LP_NUM_THREADS": "2"})  # Mesa's software renderer, as on two cores
        self.kwin_log = self.processes[-1][2]
        from gi.repository import Gio  # noqa: E402 (only where D-Bus is wanted)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_for("kwin's socket", lambda: self.check_running() or os.path.exists(
            os.path.join(self.runtime, self.socket)), 30, 0.05)
        wait_for("kwin on the bus", self._on_bus, 30, 0.05)
        self.script = os.path.join(self.workdir, "windows.js")
        with open(self.script, "w") as f:
            f.write(self.QUERY)
        self.queries = 0
        if self.fake_input_path:  # else no hands: a screen reader's tests play without
            self.hands = self.spawn("fake-input", [self.fake_input_path], self.wayland_env(),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                    bufsize=1)

    def wayland_env(self):
        return {"WAYLAND_DISPLAY": self.socket}

    def call(self, path, interface, method, args=None, reply=None, fds=None):
        from gi.repository import GLib  # noqa: E402
        if fds is None:
            return self.bus.call_sync("org.kde.KWin", path, interface, method, args,
                                      GLib.VariantType(reply) if reply else None, 0, 10000, None)
        return self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", path, interface, method, args,
            GLib.VariantType(reply) if reply else None, 0, 10000, fds, None)[0]

    def _on_bus(self):
        self.check_running()
        try:
            self.call("/KWin", "org.kde.KWin", "currentDesktop", None, "(i)")
            return True
        except Exception:  # not yet
            return False

    def windows(self):
        """kwin runs a script of ours, which prints the windows into its log."""
        from gi.repository import GLib  # noqa: E402
        self.queries += 1
        name = f"zulmara-{self.queries}"
        with open(self.kwin_log, "rb") as log:
            log.seek(0, os.SEEK_END)
            script = self.call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                               GLib.Variant("(ss)", (self.script, name)), "(i)").unpack()[0]
            self.call(f"/{script}", "org.kde.kwin.Script", "run")
            printed = b""
            deadline = time.monotonic() + 10
            while b"zulmara-windows " not in printed or not printed.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise Timeout("kwin did not run its script")
                printed += log.read()
        self.call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                  GLib.Variant("(s)", (name,)), "(b)")
        line = printed.split(b"zulmara-windows ", 1)[1].split(b"\n", 1)[0]
        found = []
        for w in sorted(json.loads(line), key=lambda w: -w["stacking"]):
            rect = lambda r: Rect(round(r["x"]), round(r["y"]), round(r["width"]),
                                  round(r["height"])).scaled(self.scale)
            found.append(Window(w["id"], w["title"], w["pid"], rect(w["frame"]),
                                rect(w["surface"]), not w["x11"], w["app_id"]))
        return found

    def grab(self, region=None):
        from gi.repository import Gio, GLib  # noqa: E402
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(write_end)
        os.close(write_end)
        options = {"include-cursor": GLib.Variant("b", False),
                   "native-resolution": GLib.Variant("b", True)}
        if region is None:
            args = GLib.Variant("(a{sv}h)", (options, 0))
            method = "CaptureActiveScreen"
        else:
            x, y, w, h = (v / self.scale for v in region)
            args = GLib.Variant("(iiuua{sv}h)", (int(x), int(y), int(round(w)), int(round(h)),
                                                 options, 0))
            method = "CaptureArea"
        meta = self.call("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", method, args,
                         "(a{sv})", fds).unpack()[0]
        fds = None
        data = b""
        with os.fdopen(read_end, "rb") as f:
            while True:
                chunk = f.read()
                if not chunk:
                    break
                data += chunk
        width, height, stride = meta["width"], meta["height"], meta["stride"]
        pixels = numpy.frombuffer(data, numpy.uint8)[:stride * height].reshape(
            height, stride // 4, 4)[:, :width, 2::-1]  # QImage's ARGB32: BGRA in memory
        if region is not None:
            pixels = pixels[:region[3], :region[2]]
        return numpy.array(pixels)

    def hand(self, line):
        self.hands.stdin.write(line + "\n")
        answer = self.hands.stdout.readline()
        if answer != "ok\n":
            raise RuntimeError(f"fake_input: {line}: {answer!r} "
                               f"({process_state(self.hands)})")

    def move_pointer(self, x, y):
        self.hand(f"move {x / self.scale} {y / self.scale}")
        self.pointer = (x, y)
        time.sleep(0.02)  # kwin gives the pointer's focus to the window below at its next frame

    def button(self, pressed):
        self.hand(f"button {BUTTON_LEFT} {int(pressed)}")

    def key(self, name):
        self.hand(f"key {KEY_CODES[name]} 1")
        self.hand(f"key {KEY_CODES[name]} 0")


DESKTOPS = {"weston": Weston, "kwin": KWin}
