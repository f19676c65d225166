"""The web version as a screen reader gets it: the page's accessibility tree through the DevTools
protocol (Accessibility.getFullAXTree) at the start, at the first riddle, with a box open and
in the hub. What was found is written to the artefacts folder."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_test import Play, main  # noqa: E402
from playbook import ANSWER, BARE, HUB, MESSAGE, NEXT, PROLOGUE, RIDDLE_ANSWERS  # noqa: E402


def tree(game, name):
    """The tree's nodes that a screen reader announces: role, name, value and states."""
    nodes = game.d.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    seen = []
    for node in nodes:
        if node.get("ignored"):
            continue
        role = node.get("role", {}).get("value", "")
        if role in ("none", "generic", "StaticText", "InlineTextBox", "LineBreak", "RootWebArea",
                    "LabelText", "paragraph", "main"):
            continue
        states = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
        seen.append({"role": role, "name": node.get("name", {}).get("value", ""),
                     "value": node.get("value", {}).get("value"),
                     **{k: states[k] for k in ("disabled", "readonly", "valuemin", "valuemax",
                                               "focusable", "modal") if k in states}})
    with open(os.path.join(game.artefacts, f"{name}.json"), "w") as f:
        json.dump(seen, f, ensure_ascii=False, indent=1)
    return seen


def find(nodes, role, name=None):
    return [n for n in nodes if n["role"] == role and (name is None or n["name"] == name)]


class AccessibilityTest(Play, unittest.TestCase):
    def test_what_a_screen_reader_gets(self):
        game = self.page("accessibility")
        self.open_prologue(game)
        start = tree(game, "start")
        self.assertEqual(len(find(start, "dialog", PROLOGUE)), 1, "the window by its caption")
        self.assertEqual(len(find(start, "button", "Качнуться")), 1)
        bar = find(start, "progressbar")
        self.assertEqual(len(bar), 1)
        self.assertEqual((bar[0]["value"], bar[0].get("valuemin"), bar[0].get("valuemax")),
                         (0, 0, 100))

        self.to_the_answers(game)
        game.click_and_see(PROLOGUE, ANSWER[3], "the devil's reply to a game of riddles")
        game.click_and_see(PROLOGUE, BARE, "riddle 1")
        riddle = tree(game, "riddle")
        self.assertEqual(len(find(riddle, "group", "Что ответить:")), 1, "the group box")
        self.assertEqual(len(find(riddle, "link")), 3, "the answers as links")
        memo = find(riddle, "textbox")
        self.assertEqual(len(memo), 1, "the riddle's text")
        self.assertTrue(memo[0].get("readonly"))
        self.assertIn("Юзер", memo[0]["value"])
        picture = find(riddle, "image")
        self.assertEqual(len(picture), 1)
        self.assertTrue(picture[0]["name"], "the picture by its description")
        self.assertEqual(find(riddle, "progressbar")[0]["value"], 0)

        for i, (answer, _) in enumerate(RIDDLE_ANSWERS):
            game.click_and_see(PROLOGUE, ANSWER[answer], "the bar rising")
            if i + 1 < len(RIDDLE_ANSWERS):
                game.click_and_see(PROLOGUE, BARE, "the next riddle")
        game.click(PROLOGUE, BARE)
        game.window(MESSAGE)
        box = tree(game, "box")
        self.assertEqual(len(find(box, "dialog", MESSAGE)), 1, "the box by the game's title")
        self.assertEqual(len(find(box, "button", "ОК")), 1)
        self.assertEqual(len(find(box, "button", PROLOGUE)), 0)
        self.acknowledge(game)
        game.click(PROLOGUE, NEXT)
        game.window(HUB)
        hub = tree(game, "hub")
        self.assertEqual(len(find(hub, "dialog", HUB)), 1)
        self.assertEqual(len(find(hub, "dialog", PROLOGUE)), 0, "the prologue is gone")
        self.assertEqual(len(find(hub, "image")), 1)
        self.assertEqual(len(find(hub, "link", "Далее >>")), 1)


if __name__ == "__main__":
    main(__doc__)
