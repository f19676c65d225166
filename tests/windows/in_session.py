"""Runs a Windows program under Wine on an X server of its own (Xvfb, no window manager) and
ends with the program's exit code: the tests that open windows.

    in_session.py --prefix build-win/wineprefix --artefacts DIR -- program.exe [arguments...]
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    program = options.program[1:] if options.program[:1] == ["--"] else options.program
    os.makedirs(options.artefacts, exist_ok=True)
    session = xsession.Session(options.artefacts, os.path.join(options.artefacts, "xvfb.log"))
    try:
        env = {**os.environ, **session.env, "WINEPREFIX": os.path.abspath(options.prefix),
               "WINEDEBUG": "-all", "LANG": "C.UTF-8"}
        code = subprocess.run(["wine", *program], env=env, preexec_fn=xsession.dies_with_us
                              ).returncode
    finally:
        session.close()
    if code != 0:
        print(f"in_session.py: {os.path.basename(program[0])} ended with exit code {code}",
              file=sys.stderr)
    sys.exit(code)
