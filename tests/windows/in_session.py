"""Runs a Windows program under Wine on an X server of its own (Xvfb, no window manager) and
ends with the program's exit code: the tests that open windows.

    in_session.py --prefix build-win/wineprefix --artefacts DIR -- program.exe [arguments...]

A suite whose every test passed and whose process then died of a signal as it ended is run once
more, on a new X server, and that run's exit code counts: Wine has faulted while ending a process
in which a thread was still on its way out (its X connections broken, exit code -11; the
suites' own threads no longer are, tests/driver/ThreadTurns.cpp). A fault twice, or before
GoogleTest's last line, fails as any other.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402


def run(program, prefix, artefacts):
    """The program's exit code, and whether GoogleTest's last line said that all passed. Its
    output goes on to ours as it comes."""
    session = xsession.Session(artefacts, os.path.join(artefacts, "xvfb.log"))
    passed = False
    try:
        env = {**os.environ, **session.env, "WINEPREFIX": os.path.abspath(prefix),
               "WINEDEBUG": "-all", "LANG": "C.UTF-8"}
        with subprocess.Popen(["wine", *program], env=env, stdout=subprocess.PIPE,
                              preexec_fn=xsession.dies_with_us) as process:
            for line in process.stdout:
                sys.stdout.buffer.write(line)
                sys.stdout.flush()
                if line.strip():
                    passed = line.startswith(b"[  PASSED  ]")
        code = process.returncode
    finally:
        session.close()
    return code, passed


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    program = options.program[1:] if options.program[:1] == ["--"] else options.program
    name = os.path.basename(program[0])
    os.makedirs(options.artefacts, exist_ok=True)
    code, passed = run(program, options.prefix, options.artefacts)
    if code < 0 and passed:
        print(f"in_session.py: {name} passed every test, then died of signal {-code} as its "
              f"process ended; once more:", file=sys.stderr, flush=True)
        code, passed = run(program, options.prefix, options.artefacts)
    if code != 0:
        print(f"in_session.py: {name} ended with exit code {code}", file=sys.stderr)
    sys.exit(code)
