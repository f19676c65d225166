#!/usr/bin/env python3
"""The game's start-up as a native Wayland program, beside the first window's twin and a bare
Qt program, in a headless weston of its own, and one table of it. bench/run.sh runs it:

    wlbench.py --game PATH --twin PATH --bare PATH --shim LIB [--runs N] [--raw FILE]

Start-up is the wall time from the start to the program's first commit of a surface with a
buffer attached: its first frame, handed to the compositor. The shim (bench/first_commit.c,
loaded into each program) tells that moment on a pipe, on the same clock. Memory is the peak
resident set (VmHWM) then. The programs take turns in every round; the first round warms the
file cache and is left out."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WAIT = 20  # seconds for a first frame


def start_weston(runtime, log):
    socket = os.path.join(runtime, "bench")
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280",
         "--height=800", "--socket=bench", "--idle-time=0"],
        env={**os.environ, "XDG_RUNTIME_DIR": runtime}, stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + WAIT
    while not os.path.exists(socket):
        if weston.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("weston did not start; see its log")
        time.sleep(0.05)
    return weston


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def first_frame(program, env, shim):
    """Starts the program and returns its start-up in ms and its peak memory in KiB."""
    read, write = os.pipe()
    run_env = {**env, "LD_PRELOAD": shim, "ZULMARA_FIRST_COMMIT_FD": str(write)}
    started = time.monotonic_ns()
    process = subprocess.Popen([program], env=run_env, pass_fds=(write,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        with os.fdopen(read) as told:
            line = told.readline()
        if not line:
            raise SystemExit(f"{program} drew no frame (exit code {process.poll()})")
        memory = peak_kib(process.pid)
        return (int(line) - started) / 1e6, memory
    finally:
        process.kill()
        process.wait()


def paired_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--twin", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--raw")
    options, _ = parser.parse_known_args()  # the X table's options pass through run.sh too
    programs = {"game": options.game, "twin": options.twin, "bare": options.bare}
    runtime = tempfile.mkdtemp(prefix="zulmara-wlbench-")
    os.chmod(runtime, 0o700)
    times = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    raw = open(options.raw, "a") if options.raw else None
    weston = None
    try:
        with open(os.path.join(runtime, "weston.log"), "w") as log:
            weston = start_weston(runtime, log)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "bench",
               "QT_QPA_PLATFORM": "wayland"}
        for round_ in range(options.runs + 1):
            for name, program in programs.items():
                ms, kib = first_frame(program, env, os.path.abspath(options.shim))
                if raw:
                    raw.write(f"wayland {name} {round_} {ms:.2f} 0 {kib}\n")
                if round_ == 0:
                    continue
                times[name].append(ms)
                memory[name].append(kib)
    finally:
        if weston is not None:
            weston.terminate()
            weston.wait()
        if raw:
            raw.close()
        shutil.rmtree(runtime, ignore_errors=True)

    def row(what, game, other, ratio, target, verdict):
        print(f"{what:<44} {game:>12} {other:>12} {ratio:>8} {target:>9} {verdict}")

    def ms(v):
        return f"{v:.1f} ms"

    game, twin, bare = (times[n] for n in ("game", "twin", "bare"))
    ratio, medians = paired_ratio(game, twin), statistics.median(game) / statistics.median(twin)
    verdict = lambda met: "met" if met else "MISSED"  # noqa: E731
    print(f"\nNative Wayland: headless weston 1280x800, scale 1, pixman; "
          f"load average {os.getloadavg()[0]:.2f}\n")
    row("", "game", "twin Qt", "ratio", "target", "")
    row(f"start-up to first frame committed, median of {options.runs}",
        ms(statistics.median(game)), ms(statistics.median(twin)), f"{ratio:.2f}", "<= 1.05",
        verdict(ratio <= 1.05))
    row("  ratio of the medians", "", "", f"{medians:.2f}", "<= 1.05", verdict(medians <= 1.05))
    row("  fastest-slowest", f"{min(game):.0f}-{max(game):.0f} ms",
        f"{min(twin):.0f}-{max(twin):.0f} ms", "", "", "")
    row("  bare Qt, its frame drawn by Qt", "", ms(statistics.median(bare)),
        f"{paired_ratio(game, bare):.2f}", "", "")
    mem = paired_ratio(memory["game"], memory["twin"])
    row("peak resident memory (VmHWM), median",
        f"{statistics.median(memory['game']) / 1024:.1f} MiB",
        f"{statistics.median(memory['twin']) / 1024:.1f} MiB", f"{mem:.3f}", "<= 1.05",
        verdict(mem <= 1.05))
    return 0


if __name__ == "__main__":
    sys.exit(main())
