"""The Windows installer under Wine, in a prefix of its own: a silent install puts zulmara.exe
and its uninstaller in Program Files, a Start-menu shortcut and an entry in the installed
programs; the installed program opens its window and ends with 0 when it is closed; a silent
uninstall leaves no file, shortcut or registry key of it. Prints how long each step took. With
--windows-version, Wine reports that Windows (win7, say) to the installer and what it starts.

    installer_test.py --installer Zulmara-1.0.0-win64.exe --version 1.0.0
                      --template build-win/wineprefix --prefix DIR --artefacts DIR
                      [--windows-version win7]

The prefix is a copy of the build's own (cp -a, about a second) rather than a new wineboot
(about 20 s): the same freshly made, never installed-into prefix, with its fonts.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xsession  # noqa: E402

NAME = "Зульмара"
PUBLISHER = "Melvigor"
TITLE = "Зульмара"  # the first window's
WAIT = 120  # seconds: a cold wineserver on a loaded machine
INSTALLED = r"C:\Program Files\Zulmara"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Zulmara"


def registry(path):
    """A Wine registry file (system.reg, user.reg) as {key: {value name: string}}; string
    values only, with Wine's escapes undone (\\x417 is U+0417)."""
    keys, values = {}, None
    unescape = lambda s: re.sub(r'\\(x[0-9a-fA-F]{1,4}|.)',
                                lambda m: chr(int(m[1][1:], 16)) if m[1][0] == "x" and len(m[1]) > 1
                                else m[1], s)
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key = re.match(r"^\[(.*)\] \d+", line)
            if key:
                values = keys.setdefault(unescape(key[1]), {})
                continue
            value = re.match(r'^(?:"((?:[^"\\]|\\.)*)"|@)="((?:[^"\\]|\\.)*)"$', line.rstrip("\n"))
            if value and values is not None:
                values[unescape(value[1]) if value[1] is not None else ""] = unescape(value[2])
    return keys


class Installer(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(OPTIONS.prefix, ignore_errors=True)
        subprocess.run(["cp", "-a", OPTIONS.template, OPTIONS.prefix], check=True)
        self.drive_c = os.path.join(OPTIONS.prefix, "drive_c")
        self.env = {**os.environ, "WINEPREFIX": OPTIONS.prefix, "WINEDEBUG": "-all",
                    "LANG": "C.UTF-8"}
        self.env.pop("DISPLAY", None)  # the silent steps show nothing
        if OPTIONS.windows_version:
            subprocess.run(["wine", "winecfg", "/v", OPTIONS.windows_version], env=self.env,
                           capture_output=True, timeout=WAIT, check=True)
            subprocess.run(["wineserver", "--wait"], env=self.env, timeout=WAIT, check=True)

    def wine(self, *command):
        """Runs a program in the prefix and waits for the prefix's wineserver to end, which
        also waits for the uninstaller's copy of itself and saves the registry files."""
        start = time.monotonic()
        result = subprocess.run(["wine", *command], env=self.env, timeout=WAIT,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=WAIT, check=True)
        return result.returncode, time.monotonic() - start

    def path(self, windows_path):
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def ours(self):
        """Every registry key that names the program or its maker."""
        found = []
        for hive in ("system.reg", "user.reg"):
            for key in registry(os.path.join(OPTIONS.prefix, hive)):
                if re.search(r"zulmara|melvigor", key, re.I):
                    found.append(f"{hive}: {key}")
        return found

    def test_install_run_uninstall(self):
        menu = os.path.join(self.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", NAME)
        self.assertFalse(self.ours(), "the fresh prefix already knows the program")

        code, took = self.wine(OPTIONS.installer, "/S")
        print(f"\ninstall: {took:.1f} s", file=sys.stderr)
        self.assertEqual(code, 0)
        for name in ("zulmara.exe", "Uninstall.exe", "LICENSE.txt"):
            self.assertTrue(os.path.isfile(self.path(INSTALLED + "\\" + name)), name)
        with open(os.path.join(menu, NAME + ".lnk"), "rb") as f:
            self.assertIn("zulmara.exe".encode("utf-16-le"), f.read(), "the shortcut's target")
        entry = registry(os.path.join(OPTIONS.prefix, "system.reg")).get(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no entry in the installed programs")
        self.assertEqual({k: entry.get(k) for k in ("DisplayName", "DisplayVersion", "Publisher",
                                                    "DisplayIcon", "UninstallString")},
                         {"DisplayName": NAME, "DisplayVersion": OPTIONS.version,
                          "Publisher": PUBLISHER, "DisplayIcon": INSTALLED + r"\zulmara.exe",
                          "UninstallString": f'"{INSTALLED}\\Uninstall.exe"'})

        self.run_installed()

        code, took = self.wine(INSTALLED + r"\Uninstall.exe", "/S")
        print(f"uninstall: {took:.1f} s", file=sys.stderr)
        self.assertEqual(code, 0)
        self.assertFalse(os.path.exists(self.path(INSTALLED)), "the program's folder is left")
        self.assertFalse(os.path.exists(menu), "the Start-menu folder is left")
        self.assertEqual(self.ours(), [], "registry keys are left")
        shutil.rmtree(OPTIONS.prefix)  # kept only when something failed

    def run_installed(self):
        session = xsession.Session(OPTIONS.artefacts, os.path.join(OPTIONS.artefacts, "xvfb.log"),
                                   wm="openbox")
        try:
            env = {**session.env, "WINEPREFIX": OPTIONS.prefix, "WINEDEBUG": "-all",
                   "LANG": "C.UTF-8"}
            start = time.monotonic()
            program = subprocess.Popen(["wine", INSTALLED + r"\zulmara.exe"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       preexec_fn=xsession.dies_with_us)
            try:
                window = xsession.wait_for("the window", lambda: session.windows(program.pid, TITLE),
                                           WAIT, 0.05)[0]
                print(f"the installed program's window: {time.monotonic() - start:.1f} s",
                      file=sys.stderr)
                session.screenshot(os.path.join(OPTIONS.artefacts, "installed.png"))
                session.ask_to_close(window)
                self.assertEqual(program.wait(WAIT), 0)
            except xsession.Timeout as e:
                raise AssertionError(f"{e}\n{session.describe(program.pid)}") from None
            finally:
                if program.poll() is None:
                    program.kill()
            subprocess.run(["wineserver", "--wait"], env=env, timeout=WAIT, check=True)
        finally:
            session.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("installer", "version", "template", "prefix", "artefacts"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--windows-version", help="the Windows Wine reports, win7 say")
    OPTIONS, rest = parser.parse_known_args()
    for name in ("installer", "template", "prefix", "artefacts"):
        setattr(OPTIONS, name, os.path.abspath(getattr(OPTIONS, name)))
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)
