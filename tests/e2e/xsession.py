"""A real X session for the game: its own Xvfb, optionally a window manager, and the player's
hands and eyes on it (xdotool for the pointer and keys, xwininfo and xprop for window
geometry, ImageMagick's import for pixels and screenshots).

Only the Python standard library; ctypes reaches libX11 for the one thing the command-line
tools cannot do without a window manager: ask a window to close, as a taskbar does."""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass

SCREEN = (1024, 768)
# Longer than Qt's double-click time (400 ms).
DOUBLE_CLICK_PAUSE = 0.5


_libc = ctypes.CDLL(None, use_errno=True)


def dies_with_us():
    """For Popen's preexec_fn: the child is terminated when this process ends, however it
    ends, so that no X server or game outlives a killed test."""
    PR_SET_PDEATHSIG = 1
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout, interval=0.02):
    """Polls probe() until it returns something true; returns that, or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


@dataclass(frozen=True)
class Geometry:
    x: int  # the client area's top-left corner on the screen
    y: int
    width: int  # the client area's size
    height: int
    mapped: bool


@dataclass(frozen=True)
class Frame:
    left: int
    top: int
    right: int
    bottom: int


class Session:
    """Xvfb on a free display, and with wm="openbox" that window manager on it. A dense
    screen has more pixels: screen=(width, height)."""

    def __init__(self, workdir, log_path, wm=None, screen=SCREEN):
        self.workdir = workdir
        self.wm = wm
        self.screen = screen
        self.log = open(log_path, "w")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset", "-br"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, preexec_fn=dies_with_us)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                self.xvfb.kill()
                raise RuntimeError("Xvfb did not start; see " + self.log.name)
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
                    "HOME": workdir, "XDG_CONFIG_HOME": os.path.join(workdir, "config")}
        self.wm_process = None
        self.last_click = None
        if wm:
            self.wm_process = subprocess.Popen([wm], env=self.env, stdout=self.log,
                                               stderr=self.log, preexec_fn=dies_with_us)
            wait_for(f"{wm} to manage the screen", self._wm_running, 20, 0.05)
        self.xlib = Xlib(self.display)

    def _wm_running(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in out

    def close(self):
        self.xlib.close()
        for process in (self.wm_process, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()

    def run(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=20)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}: {result.stderr}")
        return result.stdout

    # ---- Eyes ---------------------------------------------------------------------------

    def windows(self, pid, title):
        """The visible windows of the process with exactly this title."""
        out = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                       "--name", "^" + re.escape(title) + "$", check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = self.run("xwininfo", "-id", str(window))
        field = lambda name: re.search(name + r":\s+(\S+)", out).group(1)
        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")),
                        field("Map State") == "IsViewable")

    def frame_extents(self, window):
        """The window manager's frame around the window, or None where there is none."""
        out = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        if not found:
            return None
        left, right, top, bottom = (int(v) for v in found.groups())
        return Frame(left, top, right, bottom)

    def pixels(self, x, y, width, height):
        """The screen's pixels in the rectangle, as raw RGB bytes."""
        return subprocess.run(
            ["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
             "rgb:-"], env=self.env, capture_output=True, check=True, timeout=20).stdout

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

    # ---- Hands --------------------------------------------------------------------------

    def move_pointer(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))

    def click_at(self, x, y):
        # Two clicks on one spot within the double-click time make a double click, which
        # counts once: a player clicking on through a dialogue leaves a pause between clicks.
        if self.last_click is not None:
            when, lx, ly = self.last_click
            pause = DOUBLE_CLICK_PAUSE - (time.monotonic() - when)
            if abs(x - lx) <= 6 and abs(y - ly) <= 6 and pause > 0:
                time.sleep(pause)
        self.run("xdotool", "mousemove", str(x), str(y), "click", "--delay", "0", "1")
        self.last_click = (time.monotonic(), x, y)

    def key(self, name):
        self.run("xdotool", "key", name)

    def drag(self, x, y, to_x, to_y):
        self.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
        steps = 8
        for i in range(1, steps + 1):
            self.run("xdotool", "mousemove", str(x + (to_x - x) * i // steps),
                     str(y + (to_y - y) * i // steps))
        self.run("xdotool", "mouseup", "1")

    def move_window(self, window, x, y):
        self.run("xdotool", "windowmove", str(window), str(x), str(y))

    def ask_to_close(self, window):
        """What a taskbar's Close or a window manager's close box sends: WM_DELETE_WINDOW."""
        self.xlib.delete_window(window)


class Xlib:
    """The few libX11 calls the command-line tools lack."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]  # to the size of an XEvent

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def close(self):
        if self.dpy:
            self.lib.XCloseDisplay(self.dpy)
            self.dpy = None

    def delete_window(self, window):
        event = Xlib.ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", False)
        event.format = 32
        event.data[0] = self.lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", False)
        event.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.dpy, window, False, 0, ctypes.byref(event))
        self.lib.XSync(self.dpy, False)


def find_program(name):
    path = shutil.which(name)
    if path is None:
        raise RuntimeError(f"{name} is not installed")
    return path
