#!/usr/bin/python3
"""The built game as a screen reader meets it: on a private Xvfb, with the desktop's
accessibility bus (at-spi2-core), read and played through AT-SPI alone (python3-pyatspi).

    dbus-run-session -- /usr/bin/python3 a11y_test.py --game build/shell/zulmara --artefacts DIR

It needs a session bus of its own, which dbus-run-session gives it. With --desktop weston or
kwin, the program runs natively on that headless Wayland desktop (tests/wayland/desktops.py)
instead, which brings its own bus. Each test starts the program afresh; what the screen reader
finds at each point is written to DIR as text, one object a line: role, name, states and
actions, as a screen reader would speak them."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Session, dies_with_us, wait_for  # noqa: E402

import pyatspi  # noqa: E402

OPTIONS = None
SESSION = None
PLATFORM = {}  # how the program reaches the window system
WAIT = 15  # seconds: generous, for a loaded machine

DEVIL = ("Мультяшный красный чёртик с рогами, хвостом и большими глазами, в кедах, "
         "с жёлтыми вилами")
FIRST_RIDDLE = (
    "Юзер Вася Чайников решил приобрести себе компьютер. Новый компьютер стоит в фирме 1000 "
    "у.е. Но, поскольку у Васи уже был блок питания, он решил докупить остальное и собрать "
    "компьютер самостоятельно Он купил материнскую плату за 100 у.е., процессор за 200 у.е., "
    "винчестер за 150 у.е и монитор за 300 у.е. Сколько у.е. сэкономил Вася Чайников, если на "
    "третьей секунде работы его блок питания сжег все остальные комплектующие?")


# ---- Reading the tree -------------------------------------------------------------------

def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def showing(node):
    return "showing" in states(node)


def heard(node, depth=0):
    """The tree as lines: what a screen reader can tell of each object."""
    line = f"{'  ' * depth}{node.getRoleName()} «{node.name}»"
    shown = sorted(states(node) & {"showing", "focused", "sensitive", "focusable"})
    line += " [" + ", ".join(shown) + "]"
    if actions(node):
        line += " actions: " + ", ".join(actions(node))
    if node.getRoleName() == "text":
        text = node.queryText()
        line += f" reads «{text.getText(0, text.characterCount)}»"
    try:
        value = node.queryValue()
        line += f" value {value.currentValue:g} of {value.minimumValue:g}..{value.maximumValue:g}"
    except NotImplementedError:
        pass
    lines = [line]
    for child in node:
        if child is not None and child.getRoleName() not in ("filler", "scroll bar"):
            lines += heard(child, depth + 1)
    return lines


def find(root, role, name=None):
    """The first object of the role (and name) under root, depth first, or None."""
    for child in root:
        if child is None:
            continue
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def press(node):
    """The object's press action, as a screen reader's user invokes it. The program answers
    at once and carries the action out right after, as it would a click."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{node.getRoleName()} «{node.name}» offers {names}"
    action.doAction(names.index("Press"))


class Game:
    """One run of the program on the session's X server, with the accessibility bus on."""

    def __init__(self, test):
        self.test = test
        name = test.id().split(".")[-1]
        self.artefacts = os.path.join(OPTIONS.artefacts, name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        home = tempfile.mkdtemp(prefix="home-", dir=SESSION.workdir)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
               "LANG": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **PLATFORM}
        self.log = open(os.path.join(self.artefacts, "program.log"), "w")
        self.process = subprocess.Popen([OPTIONS.game], env=env, stdout=self.log,
                                        stderr=self.log, stdin=subprocess.DEVNULL,
                                        preexec_fn=dies_with_us)
        test.addCleanup(self.stop)
        self.app = wait_for("the program on the accessibility bus", self._application, WAIT, 0.1)

    def _application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def frame(self, name, role="frame"):
        return wait_for(f"{role} «{name}»", lambda: find(self.app, role, name), WAIT, 0.05)

    def keep(self, name, node):
        """Writes what the screen reader finds under node to the artefacts."""
        with open(os.path.join(self.artefacts, name + ".txt"), "w") as f:
            f.write("\n".join(heard(node)) + "\n")

    def until(self, what, probe):
        return wait_for(what, probe, WAIT, 0.05)


class Accessibility(unittest.TestCase):
    def test_prologue_as_a_screen_reader_finds_it(self):
        game = Game(self)
        window = game.frame("Тарвенод")
        game.keep("start", window)
        self.assertEqual(actions(window), ["Press"], "a click on the bare window")

        level_up = find(window, "push button", "Качнуться")
        self.assertEqual(actions(level_up), ["Press"])
        self.assertTrue({"focused", "showing"} <= states(level_up))
        for name in ("Нуб", "Хакер"):
            self.assertTrue(showing(find(window, "label", name)), name)
        bar = find(window, "progress bar").queryValue()
        self.assertEqual((bar.currentValue, bar.minimumValue, bar.maximumValue), (0, 0, 100))

        # Beyond the strip's edges: not shown, and nothing to press.
        devil = find(window, "image", DEVIL)
        self.assertIsNotNone(devil, "the picture is described")
        self.assertFalse(showing(devil))
        self.assertFalse(showing(find(window, "panel", "Что ответить:")))
        for answer in ("Answer1", "Answer2", "Answer3"):
            link = find(window, "link", answer)
            self.assertFalse(showing(link), answer)
            self.assertEqual(actions(link), [], answer)
        self.assertFalse(showing(find(window, "push button", "Далее")))

    def test_first_riddle_answered_through_the_actions(self):
        game = Game(self)
        window = game.frame("Тарвенод")
        speech = window.getChildAtIndex(3)  # the devil's words, in the order the window made them
        self.assertEqual(speech.getRoleName(), "label")

        press(find(window, "push button", "Качнуться"))
        game.until("the window disabled while the bar rises",
                   lambda: "sensitive" not in states(window))
        self.assertEqual(actions(window), [])
        game.until("the devil in view", lambda: "sensitive" in states(window) and
                   showing(find(window, "image", DEVIL)))
        self.assertEqual(speech.name, "Где ты нашёл эту программу, смертный? Это совершенно "
                         "секретная разработка из самых глубин информационного ада!")

        press(window)
        game.until("the devil's next word", lambda: speech.name.startswith("Ты думал"))
        press(window)
        game.until("and the next", lambda: speech.name.startswith("Теперь ты снова"))
        press(window)
        game.until("the bar sweeping down", lambda: "sensitive" not in states(window))
        game.until("the bar back at nothing", lambda: "sensitive" in states(window))
        press(window)
        game.until("«Хакер» renamed", lambda: find(window, "label", "Чайник"))
        press(window)
        offer = game.until("the answers in view", lambda: (
            lambda link: link if link is not None and actions(link) else None)(
                find(window, "link", "Предложить поиграть")))
        press(offer)
        game.until("the reply", lambda: speech.name.startswith("Хочешь сыграть"))
        press(window)
        game.until("the first riddle",
                   lambda: speech.name == "Отгадай загадку, которую я тебе послал.")
        riddle = find(window, "text")
        self.assertTrue(showing(riddle))
        text = riddle.queryText()
        self.assertEqual(text.getText(0, text.characterCount), FIRST_RIDDLE)
        game.keep("first-riddle", window)

        press(find(window, "link", "Нисколько. Он зря потратил 750 у.е."))
        game.until("the right answer's reply",
                   lambda: speech.name == "Какой ты умный! Ну что ж, пойдём дальше.")
        self.assertEqual(find(window, "progress bar").queryValue().currentValue, 30)

        # On to hell through the two other riddles.
        for answer in ("Да фиг он теперь подберёт!", "52 часа."):
            press(window)
            press(game.until(answer, lambda: find(window, "link", answer)))
        press(window)
        box = game.frame("Зульмара", "dialog")
        self.assertEqual(actions(window), [], "the box keeps the player from the window")
        self.assertIsNotNone(find(box, "label", "Чёрт убил Вас, т.е. забрал с собой в ад. "
                                                "Теперь Вас ждут другие приключения!"))
        press(find(box, "push button"))
        press(game.until("«Далее»", lambda: (lambda b: b if b and showing(b) else None)(
            find(window, "push button", "Далее"))))
        hub = game.frame("Zurozadaviza zi")
        game.until("the hub in view", lambda: showing(hub))
        game.keep("hub", hub)
        self.assertIn("focused", states(find(hub, "link", "Далее >>")))
        self.assertEqual([find(hub, "label", n) is not None for n in ("100", "0", "20")],
                         [True] * 3)


def main():
    global OPTIONS, SESSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--desktop", help="a headless Wayland desktop to run the program on")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.game = os.path.abspath(OPTIONS.game)
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    if OPTIONS.desktop:
        sys.exit(on_wayland(rest))
    workdir = tempfile.mkdtemp(prefix="zulmara-a11y-")
    # The accessibility bus on this session bus, as a desktop session starts it.
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=dies_with_us)
    SESSION = Session(workdir, os.path.join(OPTIONS.artefacts, "xvfb.log"))
    PLATFORM.update({"DISPLAY": SESSION.display, "QT_QPA_PLATFORM": "xcb"})
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    finally:
        SESSION.close()
        launcher.terminate()
        launcher.wait()
        shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)


def on_wayland(rest):
    """The tests with the program started as a Wayland desktop starts it, on the desktop's
    own bus and accessibility bus; returns the exit code."""
    global SESSION
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wayland"))
    from desktops import DESKTOPS  # noqa: E402
    SESSION = DESKTOPS[OPTIONS.desktop](os.path.join(OPTIONS.artefacts, "desktop"))
    # pyatspi finds the accessibility bus through the session bus when it is first used.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = SESSION.env["DBUS_SESSION_BUS_ADDRESS"]
    PLATFORM.update({"XDG_RUNTIME_DIR": SESSION.runtime, "XDG_SESSION_TYPE": "wayland",
                     **SESSION.wayland_env()})
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    finally:
        SESSION.close()
    leftovers = SESSION.leftovers()
    if leftovers:
        print(f"still there after the desktop: {', '.join(leftovers)}")
    return 0 if result.wasSuccessful() and not leftovers else 1


if __name__ == "__main__":
    main()
