"""A real X session for the game: its own Xvfb, optionally a window manager, and the player's
hands and eyes on it (xdotool for the pointer and keys, xwininfo and xprop for window
geometry, ImageMagick's import for pixels and screenshots).

Only the Python standard library; ctypes reaches libX11 for the one thing the command-line
tools cannot do without a window manager: ask a window to close, as a taskbar does. When a test
fails, describe() tells what the X server, the window manager and the windows were doing."""

import ctypes
import ctypes.util
import os
import pathlib
import re
import select
import shlex
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass

SCREEN = (1024, 768)
# Longer than Qt's double-click time (400 ms).
DOUBLE_CLICK_PAUSE = 0.5
# How a window manager is run, given the path of a file it is to create once it has started up.
# openbox: --debug puts what it does with each window in its log, for the report on a failed
# test; --startup runs a command at the end of its start-up, which is what the session waits
# for. The _NET_SUPPORTING_WM_CHECK it sets comes before that: the events that arrive in
# between go into a queue of its own that it reads only when the next event comes, so a window
# mapped then would stay unmanaged, hence unmapped and unseen, until something else happened on
# the display.
WINDOW_MANAGERS = {
    "openbox": lambda started: ["openbox", "--debug", "--startup", "touch " + shlex.quote(started)],
}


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
    screen has more pixels: screen=(width, height). The X server writes to log_path, the
    window manager to a log of its own beside it (wm_log_path). With frame_buffer, a folder,
    the screen's pixels are also a file there (Xvfb_screen0, in XWD's format)."""

    def __init__(self, workdir, log_path, wm=None, screen=SCREEN, frame_buffer=None):
        self.workdir = workdir
        self.wm = wm
        self.screen = screen
        self.log = open(log_path, "w")
        self.wm_log_path = None
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset", "-br", "-audit", "2"]
            + (["-fbdir", frame_buffer] if frame_buffer else []),
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, preexec_fn=dies_with_us)
        os.close(write_end)
        # The number, then a newline in a write of its own: Xvfb ends itself ("Cannot write
        # display number to fd") if the pipe is closed before the newline is written.
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                self.xvfb.kill()
                self.xvfb.wait()
                raise RuntimeError(f"Xvfb did not start ({process_state(self.xvfb)}); the end "
                                   f"of its log:\n" + indented(lambda: tail(self.log.name, 30)))
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
                    "HOME": workdir, "XDG_CONFIG_HOME": os.path.join(workdir, "config")}
        self.wm_process = None
        self.last_click = None
        try:
            if wm:
                self._start_wm(log_path)
            self.xlib = Xlib(self.display)
        except (Timeout, RuntimeError) as e:
            report = self.describe()
            self._stop_processes()
            raise type(e)(f"{e}\n{report}") from None

    def _start_wm(self, log_path):
        stem, _ = os.path.splitext(log_path)
        self.wm_log_path = f"{stem}-{self.wm}.log"
        started = os.path.join(self.workdir, f"{self.wm}-started")
        if os.path.exists(started):
            os.remove(started)  # an earlier session's
        command = WINDOW_MANAGERS.get(self.wm, lambda _: [self.wm])(started)
        with open(self.wm_log_path, "w") as wm_log:
            self.wm_process = subprocess.Popen(command, env=self.env, stdout=wm_log,
                                               stderr=wm_log, preexec_fn=dies_with_us)

        def up():
            if self.wm_process.poll() is not None:
                raise RuntimeError(f"{self.wm} exited with {self.wm_process.returncode}")
            if self.wm in WINDOW_MANAGERS:
                return os.path.exists(started)
            return self._wm_running()

        wait_for(f"{self.wm} to start up", up, 20, 0.02)

    def _wm_running(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in out

    def close(self):
        self.xlib.close()
        self._stop_processes()

    def _stop_processes(self):
        for process in (self.wm_process, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()

    # ---- The report on a failed test ----------------------------------------------------

    def describe(self, pid=None):
        """What the X server, the window manager and the windows on the display were doing, for
        a failed test's output; pid is the program's, whose connections and windows it shows."""
        parts = [f"---- the X server on {self.display} ({process_state(self.xvfb)}): its log, "
                 f"with the program's connections only:",
                 indented(lambda: server_log(self.log.name, pid))]
        if self.wm:
            parts += [f"---- {self.wm} ({process_state(self.wm_process)}): the end of its log:",
                      indented(lambda: tail(self.wm_log_path, 40))]
        parts += [f"---- the windows on {self.display} with a name (indented by depth: a client in "
                  f"a frame is one deeper):", indented(lambda: self.window_list(pid))]
        return "\n".join(parts)

    def window_list(self, pid):
        lines = []
        utf8 = {**self.env, "LANG": "C.UTF-8"}  # to print the titles as they are
        look = lambda *command: self.run(*command, check=False, env=utf8, timeout=5)
        tree = look("xwininfo", "-root", "-tree")
        for line in tree.splitlines():
            found = re.match(r'(\s*)(0x[0-9a-f]+) (".*"): \((.*)\)\s+(\S+)\s+(\S+)$', line)
            if not found:
                continue
            depth, window, name, _, size, place = found.groups()
            info = look("xwininfo", "-id", window)
            state = re.search(r"Map State:\s+(\S+)", info)
            props = look("xprop", "-id", window, "_NET_WM_PID", "WM_STATE", "_NET_WM_STATE")
            owner = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", props)
            wm_state = re.search(r"window state: (\w+)", props)
            net_state = re.search(r"_NET_WM_STATE\(ATOM\) = (.+)", props)
            mark = " <- the program's" if owner and pid is not None and int(owner[1]) == pid else ""
            lines.append(f"{' ' * (len(depth) // 3)}{window} {name} {size} at {place} "
                         f"{state[1] if state else '?'} pid {owner[1] if owner else '-'} "
                         f"WM_STATE {wm_state[1] if wm_state else '-'} "
                         f"_NET_WM_STATE {net_state[1] if net_state else '-'}{mark}")
        root = look("xprop", "-root", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW")
        return lines + root.splitlines()

    def run(self, *command, check=True, env=None, timeout=20):
        result = subprocess.run(command, env=env or self.env, capture_output=True, text=True,
                                timeout=timeout)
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
        # A hand rests a moment after the press and before the release: a program that starts
        # its own move loop at the press (Wine's title bars) may come to it late on a busy
        # machine, and would find the button up already.
        self.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
        time.sleep(0.1)
        steps = 8
        for i in range(1, steps + 1):
            self.run("xdotool", "mousemove", str(x + (to_x - x) * i // steps),
                     str(y + (to_y - y) * i // steps))
        time.sleep(0.1)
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


def process_state(process):
    if process.poll() is None:
        return f"pid {process.pid}, running; threads: {threads(process.pid)}"
    return f"pid {process.pid}, exited with {process.returncode}"


def threads(pid):
    """Each thread of a running process: its name, state and where in the kernel it waits."""
    found = []
    try:
        for task in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
            read = lambda name: pathlib.Path(f"/proc/{pid}/task/{task}/{name}").read_text().strip()
            state = read("stat").rsplit(")", 1)[1].split()[0]
            found.append(f"{read('comm')} {state} {read('wchan') or '-'}")
    except OSError:  # it has just ended
        pass
    return ", ".join(found)


def tail(path, count):
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    return lines[-count:] if lines else ["(empty)"]


def server_log(path, pid, count=30):
    """The end of an X server's log run with -audit 2, without the connections of clients other
    than pid (the tools' many short ones)."""
    kept, clients = [], {}
    with open(path, errors="replace") as f:
        for line in f.read().splitlines():
            connected = re.search(r"client (\d+) connected .*pid=(\d+)", line)
            gone = re.search(r"client (\d+) disconnected", line)
            if connected:
                clients[connected[1]] = int(connected[2])
                owner = int(connected[2])
            elif gone:
                owner = clients.pop(gone[1], None)
            else:
                kept.append(line)
                continue
            if owner == pid:
                kept.append(line)
    return kept[-count:] if kept else ["(empty)"]


def indented(lines):
    """Lines for a report, indented; whatever could not be read says why instead."""
    try:
        found = lines()
    except Exception as e:  # a report must not hide the failure it explains
        found = [f"(could not be read: {e!r})"]
    return "\n".join("    " + line for line in found)


def find_program(name):
    path = shutil.which(name)
    if path is None:
        raise RuntimeError(f"{name} is not installed")
    return path
