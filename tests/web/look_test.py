"""One look in every engine: the scenes that the winning plays kept at each step (look.py), in
Chromium at densities 1 and 2, Firefox and WebKit, held to Chromium's at density 1 and to the
windows' designs: windows and controls at the same boxes (within a pixel) and where the rules
placed them, text as wide as there and never past its control's edge where the rules'
measure says it fits, disabled buttons' text grey and enabled ones' dark, the memo's scroll
bar drawn, the captions alike. The screenshots go side by side, a step an image, into the
artefacts folder, with the figures of each engine in look.json there.

Usage: look_test.py --artefacts <build-web/artefacts/engines> --runs chromium-1 firefox-1 ..."""

import argparse
import json
import os
import sys
import unittest

from PIL import Image, ImageDraw

TOLERANCE = 1  # CSS pixels
GREY = 110  # a disabled button's text is no darker than this, of 255
DARK = 60  # an enabled button's text is at least this dark
SCROLL_BAR = 10  # CSS pixels: the narrowest a classic scroll bar is drawn
CAPTION_INK = 0.12  # the share by which one engine's caption may have more or fewer light pixels
TITLE = (3, 22)  # the title bar's top and bottom in a window
# Engines whose text rasteriser hints: WebKitGTK has FreeType snap the strokes to whole pixels,
# which no page can change, so that the same text at the same place comes out in other pixels
# (its bold white captions with about a quarter more light pixels than Chromium's, its buttons'
# text a little lighter). There a caption is held to where its ink lies, as every caption and
# button is (test_text_inked_at_the_same_place), not to a count of its light pixels.
HINTED = {"webkit"}


def right(box):
    return box[0] + box[2]


def bottom(box):
    return box[1] + box[3]


class Run:
    """One engine's play at one density: its scenes and screenshots."""

    def __init__(self, folder):
        self.folder = folder
        self.name = os.path.basename(folder)
        with open(os.path.join(folder, "look.json")) as f:
            self.record = json.load(f)
        self.steps = {s["name"]: s for s in self.record["steps"]}
        self.images = {}

    def controls(self):
        """Every control of every window at every step: (step, scene, window, control)."""
        for step, scene in self.steps.items():
            for window in scene["windows"]:
                for c in window["controls"]:
                    yield step, scene, window, c

    def image(self, step):
        if step not in self.images:
            path = os.path.join(self.folder, self.steps[step]["screenshot"])
            self.images[step] = Image.open(path).convert("RGB")
        return self.images[step]

    def pixels(self, step, window, box):
        """The screenshot's pixels in a box of a window (CSS pixels), as (r, g, b) rows."""
        scene = self.steps[step]
        ratio = scene["ratio"]
        x, y = window["box"][0] + box[0], window["box"][1] + box[1]
        area = (round(x * ratio), round(y * ratio), round((x + box[2]) * ratio),
                round((y + box[3]) * ratio))
        crop = self.image(step).crop(area)
        width, height = crop.size
        data = list(crop.getdata())
        return [data[row * width:(row + 1) * width] for row in range(height)]


def darkest(rows):
    return min((sum(p) / 3 for row in rows for p in row), default=255)


def scroll_bar_width(run, step, window, memo):
    """The scroll bar as drawn, in CSS pixels: what lies between the memo's text paper and its
    frame on the right, where it is not the paper's colour (a track may be dithered)."""
    paper = memo["paper"]
    frame = paper[0] - memo["box"][0]
    bar = (right(paper), paper[1], right(memo["box"]) - frame - right(paper), paper[3])
    if bar[2] < 1:
        return 0
    white = run.pixels(step, window, (paper[0], paper[1], 4, paper[3]))
    counts = {}
    for row in white:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    colour = max(counts, key=counts.get)
    pixels = [p for row in run.pixels(step, window, bar) for p in row]
    drawn = sum(1 for p in pixels if p != colour)
    return bar[2] if pixels and drawn >= 0.3 * len(pixels) else 0


def covered(scene, window, box):
    """Whether a box of the window lies under a window or box in front of it."""
    x, y = window["box"][0] + box[0], window["box"][1] + box[1]
    for other in scene["windows"]:
        o = other["box"]
        if other["z"] > window["z"] and x < right(o) and o[0] < x + box[2] and \
                y < bottom(o) and o[1] < y + box[3]:
            return True
    return False


def light_pixels(run, step, window, caption):
    """The caption's white text in the title bar: its pixels light in every channel."""
    line = caption["lines"][0]["box"]
    top = max(line[1], TITLE[0])
    box = (line[0], top, line[2], min(bottom(line), TITLE[1]) - top)
    ratio = run.steps[step]["ratio"]
    return sum(1 for row in run.pixels(step, window, box) for p in row if min(p) >= 200) / (
        ratio * ratio)


def ink(run, step, window, control):
    """Where a caption's or a button's text is inked in its line, at the run's density: the
    ink's bounding box and the columns it covers, in CSS pixels of the window; None where
    nothing is inked."""
    line = control["lines"][0]["box"]
    if control["kind"] == "caption":  # white on the title bar's blue or grey
        top = max(line[1], TITLE[0])
        box = (line[0] - 1, top, line[2] + 2, min(bottom(line), TITLE[1]) - top)
        inked = lambda p: min(p) >= 200  # noqa: E731
    else:  # black or grey on the button's face
        box = (line[0] - 1, line[1], line[2] + 2, line[3])
        inked = lambda p: sum(p) / 3 <= 200  # noqa: E731
    ratio = run.steps[step]["ratio"]
    rows = run.pixels(step, window, box)
    x, y = (round((window["box"][i] + box[i]) * ratio) for i in (0, 1))
    columns = sorted({i for row in rows for i, p in enumerate(row) if inked(p)})
    lines = [j for j, row in enumerate(rows) if any(inked(p) for p in row)]
    if not columns:
        return None
    css = lambda at, i: at / ratio - window["box"][i]  # noqa: E731
    return ([css(x + columns[0], 0), css(y + lines[0], 1), css(x + columns[-1] + 1, 0),
             css(y + lines[-1] + 1, 1)], [css(x + i, 0) for i in columns])


class LookTest(unittest.TestCase):
    runs = []
    artefacts = None
    figures = {}

    @classmethod
    def setUpClass(cls):
        cls.reference = cls.runs[0]
        cls.figures = {run.name: cls.measure(run) for run in cls.runs}
        with open(os.path.join(cls.artefacts, "look.json"), "w") as f:
            json.dump(cls.figures, f, ensure_ascii=False, indent=1)
        for name, figures in cls.figures.items():
            print(f"{name}: {json.dumps(figures, ensure_ascii=False)}", file=sys.stderr)
        cls.side_by_side()

    @classmethod
    def measure(cls, run):
        """The figures the closing report gives of a run."""
        disabled, enabled, bars, captions = [], [], [], []
        for step, scene, window, c in run.controls():
            if c["kind"] in ("button", "box-button") and c["lines"]:
                if covered(scene, window, c["lines"][0]["box"]):
                    continue
                ink = darkest(run.pixels(step, window, c["lines"][0]["box"]))
                (disabled if c["disabled"] else enabled).append(ink)
            elif c["kind"] == "memo" and not covered(scene, window, c["box"]):
                bars.append(scroll_bar_width(run, step, window, c))
            elif c["kind"] == "caption" and c["lines"] and step == "prologue":
                captions.append(light_pixels(run, step, window, c))
        words = {w: round(v["laid"], 2) for w, v in run.record["words"].items()}
        return {"engine": run.record["engine"], "version": run.record["version"],
                "scale": run.record["scale"], "program": run.record["program"],
                "darkest disabled button text": min(disabled, default=None),
                "darkest enabled button text": max(enabled, default=None),
                "words": words, "memo scroll bar": max(bars, default=None),
                "caption light pixels": captions[0] if captions else None}

    @classmethod
    def side_by_side(cls):
        """Each step's windows in every run, in a row, each under its run's name."""
        for number, step in enumerate(cls.reference.steps, 1):
            crops = []
            for run in cls.runs:
                scene = run.steps.get(step)
                if not scene or not scene["windows"]:
                    continue
                ratio = scene["ratio"]
                boxes = [w["box"] for w in scene["windows"]]
                area = [min(b[0] for b in boxes) - 4, min(b[1] for b in boxes) - 4,
                        max(right(b) for b in boxes) + 4, max(bottom(b) for b in boxes) + 4]
                crops.append((run.name, run.image(step).crop([round(v * ratio) for v in area])))
            if not crops:
                continue
            label = 16
            sheet = Image.new("RGB", (sum(c.width for _, c in crops) + 8 * len(crops),
                                      max(c.height for _, c in crops) + label), "white")
            draw = ImageDraw.Draw(sheet)
            x = 0
            for name, crop in crops:
                draw.text((x + 2, 2), name, fill="black")
                sheet.paste(crop, (x, label))
                x += crop.width + 8
            sheet.save(os.path.join(cls.artefacts, f"{number:02d}-{step}.png"))

    def pairs(self):
        """Every run's scene of each step beside the reference's, window by window."""
        for run in self.runs[1:]:
            for step, mine in self.reference.steps.items():
                theirs = run.steps.get(step)
                if theirs is None:
                    yield run, step, None, None
                    continue
                for i, window in enumerate(mine["windows"]):
                    other = theirs["windows"][i] if i < len(theirs["windows"]) else None
                    yield run, step, window, other

    def check(self, problems):
        self.assertFalse(problems, "\n" + "\n".join(problems[:60]) +
                         (f"\n... and {len(problems) - 60} more" if len(problems) > 60 else ""))

    def test_windows_and_controls_at_the_same_boxes(self):
        """As the reference has them within a pixel; and every control where the rules put it
        in its parent, in every run."""
        problems = []
        for run, step, window, other in self.pairs():
            if window is None or other is None or other["caption"] != window["caption"]:
                problems.append(f"{run.name} {step}: not the same windows as "
                                f"{self.reference.name}")
                continue
            place = f'{run.name} {step} "{window["caption"]}"'
            view, theirs_view = (self.reference.steps[step]["view"], run.steps[step]["view"])
            # Windows are centred on the page, or placed from where a centred one is.
            mine = [window["box"][0] - view[0] / 2, window["box"][1] - view[1] / 2,
                    *window["box"][2:]]
            theirs = [other["box"][0] - theirs_view[0] / 2, other["box"][1] - theirs_view[1] / 2,
                      *other["box"][2:]]
            if any(abs(a - b) > TOLERANCE for a, b in zip(mine, theirs)):
                problems.append(f"{place}: the window at {theirs}, not {mine} (from the middle)")
            if len(other["controls"]) != len(window["controls"]):
                problems.append(f"{place}: {len(other['controls'])} controls, not "
                                f"{len(window['controls'])}")
                continue
            for c, o in zip(window["controls"], other["controls"]):
                if any(abs(a - b) > TOLERANCE for a, b in zip(c["box"], o["box"])):
                    problems.append(f'{place}: {o["kind"]} "{o["text"][:20]}" at '
                                    f'{[round(v, 1) for v in o["box"]]}, not {c["box"]}')
        for run in self.runs:
            for step, scene, window, c in run.controls():
                if c["placed"] and any(abs(a - b) > TOLERANCE for a, b in
                                       zip(c["placed"], c["inParent"])):
                    problems.append(
                        f'{run.name} {step} "{window["caption"]}": {c["kind"]} '
                        f'"{c["text"][:20]}" laid out at '
                        f'{[round(v, 1) for v in c["inParent"]]}, placed at {c["placed"]}')
        self.check(problems)

    def test_text_within_its_control_and_as_wide_as_in_the_reference(self):
        problems = []
        for run in self.runs:
            for step, scene, window, c in run.controls():
                if c["kind"] in ("caption", "groupbox"):
                    continue  # the title bar and the group box cut their captions
                box, inner = c["box"], c["inner"]
                left, width = box[0] + inner[0], inner[2]
                for line, measured in zip(c["lines"], c["measured"]):
                    fits = measured <= width
                    past = (line["box"][0] < left - 0.5 or
                            right(line["box"]) > left + width + 0.5)
                    if fits and past:
                        problems.append(
                            f'{run.name} {step} "{window["caption"]}": "{line["text"]}" '
                            f'runs from {line["box"][0]:.1f} to '
                            f'{right(line["box"]):.1f}, past its {c["kind"]}\'s '
                            f'{left:.1f} to {left + width:.1f}')
        for run, step, window, other in self.pairs():
            if window is None or other is None or len(other["controls"]) != len(window["controls"]):
                continue
            for c, o in zip(window["controls"], other["controls"]):
                mine = [round(line["box"][2], 1) for line in c["lines"]]
                theirs = [round(line["box"][2], 1) for line in o["lines"]]
                if len(mine) != len(theirs) or any(abs(a - b) > TOLERANCE
                                                   for a, b in zip(mine, theirs)):
                    problems.append(f'{run.name} {step} "{window["caption"]}": '
                                    f'"{c["text"][:30]}" in lines {theirs} wide, not {mine}')
        self.check(problems)

    def test_disabled_buttons_grey_and_enabled_ones_dark(self):
        problems = []
        for run in self.runs:
            for step, scene, window, c in run.controls():
                if c["kind"] not in ("button", "box-button") or not c["lines"] or \
                        covered(scene, window, c["lines"][0]["box"]):
                    continue
                ink = darkest(run.pixels(step, window, c["lines"][0]["box"]))
                place = f'{run.name} {step} "{window["caption"]}": "{c["text"]}"'
                if c["disabled"] and ink < GREY:
                    problems.append(f"{place} disabled, its text as dark as {ink:.0f}")
                elif not c["disabled"] and ink > DARK:
                    problems.append(f"{place} enabled, its text no darker than "
                                    f"{ink:.0f}")
        self.check(problems)

    def test_the_memo_has_its_scroll_bar(self):
        problems = []
        for run in self.runs:
            seen = False
            for step, scene, window, c in run.controls():
                if c["kind"] == "memo" and not covered(scene, window, c["box"]):
                    seen = True
                    width = scroll_bar_width(run, step, window, c)
                    if width < SCROLL_BAR:
                        problems.append(f"{run.name} {step}: the memo's scroll bar "
                                        f"{width:.1f} px wide")
            if not seen:
                problems.append(f"{run.name}: no memo at any step")
        self.check(problems)

    def test_text_inked_at_the_same_place(self):
        """Each caption's and button's text inked where the reference inks it at the same
        density, within a pixel: the ink's bounding box, and every column the reference's ink
        covers covered near it (a rasteriser that draws heavier may fill the gap between two
        letters, but none leaves a letter out or puts one elsewhere)."""
        problems = []
        for run, step, window, other in self.pairs():
            if window is None or other is None or \
                    len(other["controls"]) != len(window["controls"]) or \
                    run.record["scale"] != self.reference.record["scale"]:
                continue  # told by the test of the boxes
            for c, o in zip(window["controls"], other["controls"]):
                if c["kind"] not in ("caption", "button", "box-button") or not c["lines"] or \
                        not o["lines"] or \
                        covered(self.reference.steps[step], window, c["lines"][0]["box"]) or \
                        covered(run.steps[step], other, o["lines"][0]["box"]):
                    continue
                mine, theirs = ink(self.reference, step, window, c), ink(run, step, other, o)
                place = f'{run.name} {step} "{window["caption"]}": {c["kind"]} "{c["text"]}"'
                if mine is None or theirs is None:
                    if mine != theirs:
                        problems.append(f"{place} inked nowhere, unlike the reference's"
                                        if theirs is None else
                                        f"{place} inked, where the reference's is not")
                    continue
                # A window placed between screen pixels in one run and not the other (a box
                # centred on a page of another height) is drawn from the pixel the engine puts
                # it on: a screen pixel more.
                ratio = run.steps[step]["ratio"]
                near = [TOLERANCE + (1 / ratio if (window["box"][i] - other["box"][i]) * ratio % 1
                                     else 0) + 1e-6 for i in (0, 1)]
                if any(abs(a - b) > near[i % 2]
                       for i, (a, b) in enumerate(zip(mine[0], theirs[0]))):
                    problems.append(f"{place} inked in {[round(v, 1) for v in theirs[0]]}, "
                                    f"not {[round(v, 1) for v in mine[0]]}")
                missing = [x for x in mine[1] if min(abs(x - y) for y in theirs[1]) > near[0]]
                if missing:
                    problems.append(f"{place}: no ink near column(s) "
                                    f"{[round(x, 1) for x in missing]}, unlike the reference's")
        self.check(problems)

    def test_captions_alike(self):
        """The bold white captions as light at the same density, where the engine's rasteriser
        draws as the reference's does (HINTED)."""
        problems = []
        mine = self.figures[self.reference.name]["caption light pixels"]
        for run in self.runs[1:]:
            if run.record["scale"] != self.reference.record["scale"] or \
                    run.record["engine"] in HINTED:
                continue
            theirs = self.figures[run.name]["caption light pixels"]
            if theirs is None or abs(theirs - mine) > CAPTION_INK * mine:
                caption = self.reference.steps["prologue"]["windows"][0]["caption"]
                problems.append(f'{run.name}: "{caption}" with {theirs} light pixels, not {mine}')
        self.check(problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--runs", nargs="+", required=True,
                        help="folders in the artefacts folder, the reference first")
    args, rest = parser.parse_known_args()
    LookTest.artefacts = args.artefacts
    LookTest.runs = [Run(os.path.join(args.artefacts, name)) for name in args.runs]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
