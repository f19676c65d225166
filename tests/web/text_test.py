"""The window font's measure in the page, in one engine: the rules' measure of a line
(toolkit.js, width) is the font's own advances and kerning as Chromium lays them out (within a
60th of a pixel a letter in Firefox, which keeps its advances in 60ths), the same numbers in
every engine; and each line the page draws ends where it was measured, in WebKitGTK too, which
lays the font out otherwise, while nothing is changed where the browser lays it out as
measured. Texts: every letter of each face, every kerned pair between two letters of its script
that kern with nothing, lines where scripts meet (kerning is within one script's run), lines
where a face's two files meet (no kerning between them either), and lines of the game.

Usage: text_test.py --site <build-web/site> --engine chromium|firefox|webkit"""

import argparse
import math
import sys
import unittest

import engines
from xsession import wait_for

# Lines of the game, with their widths in Chromium at 11 pixels (its canvas's measureText).
LINES = {"Качнуться": 51.8154296875, "информационного": 93.9033203125, "Далее >>": 48.125,
         "Special for:": 55.02685546875, "http://melvigor.example": 113.1103515625,
         "Награда: 70 рублей": 100.35400390625,
         "Чёрт убил Вас, т.е. забрал с собой в ад. Теперь Вас ждут другие приключения!":
         404.25537109375}
# Where Latin, Cyrillic and punctuation meet: each browser shapes a line in runs of one script.
MIXED = ["x„Тx", "ж„Тж", "„Тж", "AT ТА", "слово A", "1 1", "«Т»", "The «Тест» end", "a (Т) b",
         "Y. Т.", "Т. Y.", "F, Р, F.", "x «Гx»", "Ь’s", "ТА’s", "P. Р.",
         # A face's first file and its second: Ў, ’, «, — and the bold face's digits and
         # punctuation are in the second.
         "ў.", "Т—", "Г«Т»", "A’A", "Р.", "ТА. Т, Т."]
CHROMIUM = 1e-3  # CSS pixels: Chromium's canvas adds the font's advances in floating point
FIREFOX = 1 / 120  # CSS pixels a letter: Firefox rounds each advance to a 60th of a pixel

# The page's measure, the browser's canvas and its layout of each text, in a face, and the
# letter-spacing the page sets on a line of it (fitLine).
MEASURE = """
  const [texts, bold] = arguments;
  const t = Module.toolkit;
  const font = (bold ? "bold " : "") + t.font;
  const g = document.createElement("canvas").getContext("2d");
  g.font = font;
  g.fontKerning = "normal";
  const line = document.createElement("div");
  line.style.cssText = "position: absolute; left: 0; top: 0; white-space: pre";
  line.style.fontWeight = bold ? "bold" : "normal";
  document.body.append(line);
  const laid = () => {
    const r = document.createRange();
    r.selectNodeContents(line);
    return r.getBoundingClientRect().width;
  };
  const found = texts.map((text) => {
    line.textContent = text;
    line.style.letterSpacing = "";
    const canvas = g.measureText(text).width, own = laid();
    if (bold) t.fitLine(line, text, true);
    else t.fitLine(line, text);  // as the toolkit fits a line of the regular face
    return { text, width: t.width(text, bold), measure: t.measure(text), canvas, own,
             fitted: laid(), spacing: line.style.letterSpacing };
  });
  line.remove();
  return found;"""


class TextTest(unittest.TestCase):
    site = None
    engine = None

    @classmethod
    def setUpClass(cls):
        cls.server = engines.Server(cls.site)
        cls.b = engines.launch(cls.engine)
        try:
            cls.b.get(cls.server.url)
            wait_for("the game's page with its font, the program run", lambda: cls.b.js(
                "return !!(window.Module && Module.toolkit && Module.toolkit.ready) &&"
                " document.fonts.check('11px Zulmara') &&"
                " document.fonts.check('bold 11px Zulmara')"), engines.WAIT)
            faces = cls.b.js("return Module.toolkit.faces")
            # Every letter's file, the second ones too, which nothing of the game asks for.
            letters = {bold: faces["bold" if bold else "normal"]["letters"] for bold in (0, 1)}
            cls.b.js("document.fonts.load('11px Zulmara', arguments[0]);"
                     "document.fonts.load('bold 11px Zulmara', arguments[1])",
                     letters[0], letters[1])
            wait_for("the font's every file", lambda: cls.b.js(
                "return document.fonts.check('11px Zulmara', arguments[0]) &&"
                " document.fonts.check('bold 11px Zulmara', arguments[1])",
                letters[0], letters[1]), engines.WAIT)
            cls.found = {}
            for bold in (False, True):
                face = faces["bold" if bold else "normal"]
                pairs = [p[i:i + 2] for p in face["kerning"].values() for i in range(0, len(p), 2)]
                kerned = set("".join(pairs))
                # Between two letters of its script that kern with nothing: the pair's own
                # kerning, in one run.
                plain = {script: next(c for c in letters if c not in kerned)
                         for script, letters in face["scripts"].items()}
                script = lambda pair: next((s for s, letters in face["scripts"].items()  # noqa
                                            if set(pair) & set(letters)), "Latn")
                texts = list(face["letters"]) + [plain[script(p)] + p + plain[script(p)]
                                                 for p in pairs] + MIXED + list(LINES)
                cls.found[bold] = cls.b.js(MEASURE, texts, bold)
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.b.quit()
        cls.server.stop()

    def each(self):
        for bold, found in self.found.items():
            for f in found:
                yield ("bold " if bold else "") + repr(f["text"]), f

    def test_the_measure_is_the_fonts_as_chromium_lays_it_out(self):
        problems = []
        for name, f in self.each():
            if not name.startswith("bold") and f["text"] in LINES and \
                    abs(f["width"] - LINES[f["text"]]) > CHROMIUM:
                problems.append(f"{name} measured {f['width']}, not {LINES[f['text']]}")
            if not name.startswith("bold") and f["measure"] != math.ceil(f["width"]):
                problems.append(f"{name}: the rules' measure {f['measure']} for {f['width']}")
            if self.engine == "chromium":
                near = CHROMIUM
            elif self.engine == "firefox":
                near = FIREFOX * len(f["text"]) + 1e-4
            else:
                continue  # WebKitGTK rounds each advance to a pixel: the lines are fitted
            if abs(f["canvas"] - f["width"]) > near:
                problems.append(f"{name}: {self.engine} lays it out {f['canvas']} wide, "
                                f"measured {f['width']}")
        self.assertFalse(problems, "\n".join(problems[:40]))

    def test_each_line_ends_where_it_was_measured(self):
        problems = []
        spaced = 0
        for name, f in self.each():
            letters = len(f["text"])
            # Where the browser lays it out as measured, as it lays it out; else fitted.
            near = FIREFOX * letters + 1e-4 if self.engine == "firefox" else 0.02
            if abs(f["fitted"] - f["width"]) > near:
                problems.append(f"{name} ends at {f['fitted']} (its own {f['own']}), "
                                f"measured {f['width']}")
            spaced += bool(f["spacing"])
        if self.engine in ("chromium", "firefox"):
            self.assertEqual(spaced, 0, f"{spaced} lines letter-spaced in {self.engine}")
        else:
            self.assertGreater(spaced, 0, "no line fitted in WebKitGTK, which rounds advances")
        self.assertFalse(problems, "\n".join(problems[:40]))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--site", required=True)
    parser.add_argument("--engine", choices=engines.ENGINES, default="chromium")
    args, rest = parser.parse_known_args()
    TextTest.site, TextTest.engine = args.site, args.engine
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
