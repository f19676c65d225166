#!/usr/bin/env python3
"""The outer sizes under an X window manager that declares no frame and puts each window into
a frame window far larger than what it draws (frame_wm: 38 px at the sides and the bottom, 59
at the top, as weston's XWayland with its shadow). The toolkit counts a tool window's frame
there, so the prologue grows to the designed client area, 446 x 241, not to one cut by the
frame window's size (376 x 171).

    frame_test.py --game build/shell/zulmara --wm build/tests/frame_wm --artefacts DIR"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
from playbook import BAR, PROLOGUE, WAIT  # noqa: E402
from xsession import Session, dies_with_us, wait_for  # noqa: E402


class FrameRule(e2e_test.EndToEnd):
    def open_prologue(self, game):
        """The prologue at its designed size, in the window manager's frame window."""
        prologue = game.window(PROLOGUE)
        wait_for("the prologue in its frame window", lambda: game.geometry(prologue).y >= 59, WAIT)
        g = game.geometry(prologue)
        self.assertEqual((g.width, g.height), (261, 86))
        return prologue, game.look(prologue, BAR)

    def test_a_frame_window_larger_than_its_frame_keeps_the_designed_client_area(self):
        game = e2e_test.Game(self)
        prologue = self.to_the_answers(game)  # the growth and the widening, in real sizes
        g = game.geometry(prologue)
        self.assertEqual((g.width, g.height), e2e_test.GROWN_CLIENT[None])
        game.close(prologue)
        self.assertEqual(game.exit_code(), 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--wm", required=True, help="frame_wm")
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    options.game = os.path.abspath(options.game)
    options.artefacts = os.path.abspath(options.artefacts)
    os.makedirs(options.artefacts, exist_ok=True)
    e2e_test.OPTIONS = options
    workdir = tempfile.mkdtemp(prefix="zulmara-frame-")
    # A bare session to the tests: the window manager declares nothing they could follow.
    session = e2e_test.SESSION = Session(workdir, os.path.join(options.artefacts, "session.log"))
    wm_log = open(os.path.join(options.artefacts, "frame_wm.log"), "w")
    wm = subprocess.Popen([os.path.abspath(options.wm)], env=session.env, stdout=wm_log,
                          stderr=wm_log, preexec_fn=dies_with_us)
    try:
        wait_for("frame_wm to start", lambda: session._wm_running() or wm.poll() is not None, 20)
        if wm.poll() is not None:
            raise SystemExit(f"frame_wm exited with {wm.returncode}")
        runner = unittest.TextTestRunner(resultclass=e2e_test.Reporting, verbosity=2)
        suite = unittest.defaultTestLoader.loadTestsFromName(
            "FrameRule.test_a_frame_window_larger_than_its_frame_keeps_the_designed_client_area",
            sys.modules[__name__])
        result = runner.run(suite)
    finally:
        wm.kill()
        wm.wait()
        wm_log.close()
        session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
