"""What the page shows, kept at the steps of a play for look_test.py to hold one engine's page to
another's and to the windows' designs: every window and box on the screen, each control's box
as laid out and as the rules placed it, where its text lies line by line and what the rules
measured of it, whether it is disabled, and the step's screenshot.

A Recorder writes <folder>/look.json and the screenshots beside it (<step>.png)."""

import json
import os
import shutil

# Every window and box on the screen, relative to the window's outer corner in CSS pixels.
SCENE = """
  const tk = Module.toolkit;
  const rect = (r, o) => [r.left - (o ? o.left : 0), r.top - (o ? o.top : 0), r.width, r.height];
  const px = (v) => v === "" ? null : parseFloat(v);
  const shown = (e) => e.getClientRects().length > 0;
  const kinds = ".control, .box .message, .box .buttons button, .caption";
  const windows = [...document.querySelectorAll("#desktop > .win:not([hidden]), dialog.box[open]")];
  return { view: [document.documentElement.clientWidth, document.documentElement.clientHeight],
           ratio: devicePixelRatio,
           windows: windows.map((w) => {
    const o = w.getBoundingClientRect();
    const controls = [...w.querySelectorAll(kinds)].filter(shown).map((e) => {
      const lines = [];
      const walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      for (let n; (n = walk.nextNode());) {
        if (!n.textContent.trim() || n.parentElement.closest(kinds) !== e) continue;
        const range = document.createRange();
        range.selectNodeContents(n);
        for (const r of range.getClientRects()) {
          if (r.width > 0) lines.push({ text: n.textContent, box: rect(r, o) });
        }
      }
      const p = e.parentElement.getBoundingClientRect();
      const s = e.style;
      return {
        kind: e.tagName === "BUTTON" && !e.classList.contains("button") ? "box-button"
              : e.classList.contains("caption") ? "caption"
              : e.classList.contains("message") ? "message"
              : [...e.classList].find((c) => c !== "control" && c !== "disabled"),
        text: e.tagName === "TEXTAREA" ? e.value : e.textContent,
        box: rect(e.getBoundingClientRect(), o),
        // Where the rules put it in its parent, and where it is.
        placed: e.classList.contains("control") ? [px(s.left), px(s.top), px(s.width), px(s.height)]
                                                : null,
        inParent: rect(e.getBoundingClientRect(), p),
        disabled: !!e.disabled || e.classList.contains("disabled"),
        lines: lines,
        measured: lines.map((l) => tk.measure(l.text)),
        inner: [e.clientLeft, e.clientTop, e.clientWidth, e.clientHeight],
        // The memo's text paper: inside its frame, without a scroll bar the browser draws.
        paper: ((t) => t && (({ left, top }) => [left - o.left + t.clientLeft,
                                                 top - o.top + t.clientTop, t.clientWidth,
                                                 t.clientHeight])(t.getBoundingClientRect()))(
          e.tagName === "TEXTAREA" ? e : e.querySelector("textarea")),
      };
    });
    return { caption: w.querySelector(".caption").textContent, box: rect(o), controls,
             z: (w.tagName === "DIALOG" ? 1e6 : 0) + (+w.style.zIndex || 0) };
  }) };"""

# The laid-out width of words of the design's texts, wherever they are on the screen.
WORDS = """
  const found = {};
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n; (n = walk.nextNode());) {
    for (const word of arguments[0]) {
      const at = n.textContent.indexOf(word);
      if (at < 0 || word in found) continue;
      const range = document.createRange();
      range.setStart(n, at);
      range.setEnd(n, at + word.length);
      const r = range.getBoundingClientRect();
      if (r.width > 0) found[word] = { laid: r.width, measured: Module.toolkit.measure(word) };
    }
  }
  return found;"""

# Words whose widths the look's report gives: a button's, and the longest word of the devil's
# first speech, in its label of fixed width.
MEASURED_WORDS = ["Качнуться", "информационного"]


class Recorder:
    """Keeps the scene of each step of one play of one engine at one density in a folder."""

    def __init__(self, folder, game, scale):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.game = game
        self.record = {"engine": game.engine, "version": game.b.version, "scale": scale,
                       "program": None, "steps": [], "words": {}}

    def step(self, name, screenshot):
        game = self.game
        if self.record["program"] is None:
            self.record["program"] = game.program()
        scene = game.js(SCENE)
        scene["name"] = name
        scene["screenshot"] = f"{len(self.record['steps']) + 1:02d}-{name}.png"
        shutil.copyfile(screenshot, os.path.join(self.folder, scene["screenshot"]))
        self.record["steps"].append(scene)
        for word, widths in game.js(WORDS, MEASURED_WORDS).items():
            self.record["words"].setdefault(word, widths)
        with open(os.path.join(self.folder, "look.json"), "w") as f:
            json.dump(self.record, f, ensure_ascii=False, indent=1)
