#!/usr/bin/env python3
"""The Debian package on a clean Debian 12: installed with apt into a minimal root that has
nothing but what apt brings for the dependencies the package declares (no Recommends), then
the game started there against an Xvfb of ours: its first window appears and a close request
ends it with exit code 0. Without a display the installed program says so and exits with 1.

The minimal root is made once with debootstrap, from the archive of this machine's own apt
configuration, and kept in the user's cache folder; every run works on a throw-away overlay
of it (a copy where overlays cannot be mounted) and leaves it as it was. The packages apt
downloads are kept beside it for the next run.

Needs root for debootstrap, mounts and chroot: started as another user it runs itself again
through sudo."""

import argparse
import contextlib
import fcntl
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import Session, dies_with_us, wait_for  # noqa: E402

SUITE = "bookworm"
FIRST_WINDOW = "Тарвенод"
# How this machine's apt reaches its archive, carried into the root with the addresses.
APT_ACCESS = ("Acquire::Check-Valid-Until", "Acquire::Check-Date", "Acquire::http::Proxy",
              "Acquire::https::Proxy", "Acquire::Retries")


def log(message):
    print(message, flush=True)


def run(*command, **kwargs):
    kwargs.setdefault("check", True)
    return subprocess.run(command, **kwargs)


# Making the root and installing into it yield the processors and the disk to the tests
# beside them, some of which time real animations.
YIELDING = ("nice", "-n", "19", "ionice", "-c", "2", "-n", "7")


def chroot(root, *command, **kwargs):
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DEBIAN_FRONTEND": "noninteractive",
           "LANG": "C.UTF-8", "HOME": "/root"}
    return run(*YIELDING, "chroot", root, *command, env=env, **kwargs)


def archives():
    """(address, suite, component) of each Debian 12 archive this machine's apt uses, from
    its sources however they are written."""
    def targets():
        return run("apt-get", "indextargets", "--format",
                   "$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)", "Identifier: Packages",
                   capture_output=True, text=True).stdout
    out = targets()
    if not out.strip():  # apt lists its sources' targets once it has their package lists
        run("apt-get", "update", "-q", stdout=subprocess.DEVNULL)
        out = targets()
    found = []
    for line in out.splitlines():
        kind, uri, suite, component = line.split()
        if kind == "deb" and (suite == SUITE or suite.startswith(SUITE + "-")):
            found.append((uri, suite, component))
    if not any(suite == SUITE for _, suite, _ in found):
        raise SystemExit(f"no {SUITE} archive in this machine's apt configuration")
    return sorted(set(found))


def make_base(base):
    """The minimal root, made beside its final place and moved there once complete."""
    sources = archives()
    mirror = next(uri for uri, suite, _ in sources if suite == SUITE)
    new = base + ".new"
    shutil.rmtree(new, ignore_errors=True)
    log(f"debootstrap --variant=minbase {SUITE} from {mirror}")
    run(*YIELDING, "debootstrap", "--variant=minbase", SUITE, new, mirror,
        stdout=subprocess.DEVNULL)
    lines = {}
    for uri, suite, component in sources:
        lines.setdefault((uri, suite), []).append(component)
    with open(os.path.join(new, "etc/apt/sources.list"), "w") as f:
        for (uri, suite), components in lines.items():
            f.write(f"deb {uri} {suite} {' '.join(components)}\n")
    dump = run("apt-config", "dump", capture_output=True, text=True).stdout.splitlines()
    access = [line for line in dump if line.split(" ", 1)[0] in APT_ACCESS]
    if access:
        with open(os.path.join(new, "etc/apt/apt.conf.d/90this-machine"), "w") as f:
            f.write("\n".join(access) + "\n")
    with mounted_system(new):
        chroot(new, "apt-get", "update", "-q", stdout=subprocess.DEVNULL)
        chroot(new, "apt-get", "clean")
    os.rename(new, base)


@contextlib.contextmanager
def mount(*args, target):
    run("mount", *args, target)
    try:
        yield
    finally:
        # Lazily: detached at once even while something still holds it, so that nothing
        # removed below can reach through it.
        run("umount", "--lazy", target, check=False)


@contextlib.contextmanager
def mounted_system(root):
    """/proc for apt, dpkg and the game; the root has its own few device nodes."""
    with mount("-t", "proc", "proc", target=os.path.join(root, "proc")):
        yield


def mounts_under(path):
    with open("/proc/self/mounts") as f:
        points = [line.split()[1] for line in f]
    return [p for p in points if p == path or p.startswith(path + "/")]


@contextlib.contextmanager
def throw_away_copy(base, scratch):
    """A root to change freely: an overlay on the kept one, or a copy of it."""
    root = os.path.join(scratch, "root")
    upper, work = os.path.join(scratch, "upper"), os.path.join(scratch, "work")
    for d in (root, upper, work):
        os.mkdir(d)
    overlay = run("mount", "-t", "overlay", "overlay", "-o",
                  f"lowerdir={base},upperdir={upper},workdir={work}", root,
                  check=False, capture_output=True).returncode == 0
    if not overlay:
        log("no overlay here: copying the root")
        os.rmdir(root)
        run("cp", "-a", base, root)
    try:
        yield root
    finally:
        if overlay:
            run("umount", "--lazy", root, check=False)


@contextlib.contextmanager
def locked(path):
    with open(path, "w") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        yield


def start_game(root, session, **kwargs):
    env = {"PATH": "/usr/games:/usr/bin:/bin", "HOME": "/root", "LANG": "C.UTF-8",
           "XDG_RUNTIME_DIR": "/run/player", "DISPLAY": session.display}
    return subprocess.Popen([shutil.which("chroot"), root, "/usr/games/zulmara"], env=env,
                            preexec_fn=dies_with_us, **kwargs)


def main():
    cache_home = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--deb", required=True, help="the package, or a folder with one")
    parser.add_argument("--cache", default=os.path.join(cache_home, "zulmara"))
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    args.deb, args.artefacts = os.path.abspath(args.deb), os.path.abspath(args.artefacts)
    if os.path.isdir(args.deb):
        debs = glob.glob(os.path.join(args.deb, "zulmara_*.deb"))
        if len(debs) != 1:
            raise SystemExit(f"not one package in {args.deb}")
        args.deb = debs[0]
    if os.geteuid() != 0:
        os.execvp("sudo", ["sudo", sys.executable, os.path.abspath(__file__), "--deb", args.deb,
                           "--cache", args.cache, "--artefacts", args.artefacts])
    for tool in ("debootstrap", "Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            raise SystemExit(f"needs {tool}")
    os.makedirs(args.cache, exist_ok=True)
    os.makedirs(args.artefacts, exist_ok=True)
    base = os.path.join(args.cache, f"{SUITE}-minbase")
    started = time.monotonic()

    with locked(os.path.join(args.cache, "root.lock")):
        if not os.path.isdir(base):
            make_base(base)
            log(f"made the minimal root in {time.monotonic() - started:.0f} s: {base}")
        else:
            log(f"reusing the minimal root {base}")

    downloads = os.path.join(args.cache, "apt-archives")
    os.makedirs(os.path.join(downloads, "partial"), exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=args.cache)
    try:
        with contextlib.ExitStack() as stack:
            root = stack.enter_context(throw_away_copy(base, scratch))
            stack.enter_context(mounted_system(root))
            stack.enter_context(locked(os.path.join(args.cache, "apt-archives.lock")))
            stack.enter_context(mount("--bind", downloads,
                                      target=os.path.join(root, "var/cache/apt/archives")))
            prove(root, args, scratch, stack)
    finally:
        left = mounts_under(scratch)
        if left:
            log(f"still mounted, not removed: {' '.join(left)}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    log(f"clean root: ok in {time.monotonic() - started:.0f} s")


def prove(root, args, scratch, stack):
    """Installs the package into the root, then plays its start and end on an Xvfb."""
    here = os.path.dirname(os.path.abspath(__file__))
    if os.path.exists("/etc/resolv.conf"):
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc/resolv.conf"))
    os.makedirs(os.path.join(root, "run/player"), mode=0o700)
    shutil.copy(args.deb, os.path.join(root, "tmp"))
    name = os.path.basename(args.deb)

    chroot(root, "apt-get", "update", "-q", stdout=subprocess.DEVNULL)
    install_started = time.monotonic()
    with open(os.path.join(args.artefacts, "apt-get.log"), "w") as apt_log:
        chroot(root, "apt-get", "install", "-y", "-q", "--no-install-recommends", "/tmp/" + name,
               stdout=apt_log, stderr=subprocess.STDOUT)
    installed = time.monotonic()
    log(f"apt-get install ./{name}: {installed - install_started:.1f} s")
    # Of the kept downloads, those the archive no longer has go.
    chroot(root, "apt-get", "autoclean", "-q", stdout=subprocess.DEVNULL)

    session = Session(scratch, os.path.join(args.artefacts, "xvfb.log"))
    stack.callback(session.close)
    game_log = stack.enter_context(open(os.path.join(args.artefacts, "game.log"), "w"))
    game = start_game(root, session, stdout=game_log, stderr=subprocess.STDOUT)
    stack.callback(lambda: game.poll() is None and (game.kill(), game.wait()))

    def first_window():
        if game.poll() is not None:
            raise SystemExit(f"the game ended with exit code {game.returncode}; see game.log")
        return session.windows(game.pid, FIRST_WINDOW)

    window = wait_for(f'the window "{FIRST_WINDOW}"', first_window, 60)[0]
    shown = time.monotonic()
    log(f'first window "{FIRST_WINDOW}": {shown - installed:.1f} s after the install, '
        f"{shown - install_started:.1f} s after apt-get install started")
    session.screenshot(os.path.join(args.artefacts, "first-window.png"))
    session.ask_to_close(window)
    code = game.wait(20)
    if code != 0:
        raise SystemExit(f"closed, the game ended with exit code {code}, not 0")
    log("closed: exit code 0")

    # Without a display, the installed program.
    run("bash", os.path.join(here, "..", "no_display.sh"), shutil.which("chroot"), root,
        "/usr/games/zulmara")

    # On a Wayland display alone, without the recommended Wayland plugin: it says so.
    runtime = tempfile.mkdtemp(dir=os.path.join(root, "tmp"))
    stack.callback(shutil.rmtree, runtime, ignore_errors=True)
    display = stack.enter_context(socket.socket(socket.AF_UNIX))
    display.bind(os.path.join(runtime, "wayland-test"))
    display.listen()
    inside = "/tmp/" + os.path.basename(runtime)
    said = subprocess.run(["chroot", root, "env", "-i", "PATH=/usr/bin:/bin",
                           "XDG_RUNTIME_DIR=" + inside, "WAYLAND_DISPLAY=wayland-test",
                           "/usr/games/zulmara"], capture_output=True, text=True, timeout=60)
    expected = (f'zulmara: cannot show its windows on the Wayland display "{inside}/wayland-test": '
                "Qt's Wayland platform plugin is not installed (package qt6-wayland)\n")
    if said.returncode != 1 or said.stderr != expected:
        raise SystemExit(f"on Wayland without its plugin: exit code {said.returncode}, "
                         f"stderr {said.stderr!r}")
    log("on Wayland without qt6-wayland: says so, exit code 1")


if __name__ == "__main__":
    main()
