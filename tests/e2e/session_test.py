#!/usr/bin/env python3
"""The X session the end-to-end tests play in: a window shown the moment the session is up is
seen (and framed, under a window manager), and what goes wrong is reported with the logs."""

import ctypes
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Session, Timeout, wait_for  # noqa: E402

TITLE = "probe"


def new_window(session, mapped):
    """A plain window of this process's own on the session's display, with its title and pid,
    mapped at once or not at all."""
    lib, dpy = session.xlib.lib, session.xlib.dpy
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    lib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_int]
    lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    window = lib.XCreateSimpleWindow(dpy, lib.XDefaultRootWindow(dpy), 100, 100, 200, 100, 0, 0,
                                     0xFFFFFF)
    lib.XStoreName(dpy, window, TITLE.encode())
    pid = ctypes.c_long(os.getpid())
    cardinal = 6  # XA_CARDINAL
    lib.XChangeProperty(dpy, window, lib.XInternAtom(dpy, b"_NET_WM_PID", False), cardinal, 32,
                        0, ctypes.byref(pid), 1)
    if mapped:
        lib.XMapWindow(dpy, window)
    lib.XSync(dpy, False)
    return window


class SessionTest(unittest.TestCase):
    def session(self, wm):
        workdir = tempfile.mkdtemp(prefix="zulmara-session-")
        self.addCleanup(shutil.rmtree, workdir, ignore_errors=True)
        return Session(workdir, os.path.join(workdir, "session.log"), wm)

    def test_a_window_shown_as_soon_as_the_session_is_up_is_seen(self):
        for wm in (None, "openbox"):
            with self.subTest(wm=wm):
                session = self.session(wm)
                self.addCleanup(session.close)
                window = new_window(session, mapped=True)
                try:
                    found = wait_for(f"the window under {wm}",
                                     lambda: session.windows(os.getpid(), TITLE), 5)
                except Timeout as e:
                    raise self.failureException(f"{e}\n{session.describe(os.getpid())}") from None
                self.assertEqual(found, [window])
                if wm:
                    self.assertIsNotNone(session.frame_extents(window), "framed")

    def test_the_report_names_a_window_never_mapped(self):
        session = self.session("openbox")
        self.addCleanup(session.close)
        window = new_window(session, mapped=False)
        report = session.describe(os.getpid())
        self.assertRegex(report, rf'0x{window:x} "{TITLE}" 200x100\S* at \S+ IsUnMapped '
                                 rf"pid {os.getpid()} WM_STATE - .*<- the program's")
        self.assertRegex(report, rf"client \d+ connected .*pid={os.getpid()} ")
        self.assertIn("---- openbox (pid", report)

    def test_a_window_manager_that_ends_at_once_fails_the_session_with_the_logs(self):
        with self.assertRaises(RuntimeError) as failed:
            self.session("false")
        self.assertIn("false exited with 1", str(failed.exception))
        self.assertIn("---- the X server on :", str(failed.exception))


if __name__ == "__main__":
    unittest.main(verbosity=2)
