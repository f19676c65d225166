"""Writes the faces of the window font for the web page: the letters the game and its page use
(Latin, Latin-1, Cyrillic and the common punctuation), without hinting, as WOFF2. A modified
font may not keep the reserved name "Liberation" (SIL OFL 1.1), so it is renamed "Zulmara Sans";
each face keeps its style's name (Regular, Bold).

The advances stay the font's own in every browser. A TrueType font with no instructions at all
is hinted by FreeType's autohinter where the browser asks FreeType for hinted glyphs (WebKitGTK
at one pixel to a CSS pixel), which widens the advances of this font by 3 to 8 %; one
instruction that does nothing, in the control value program, makes FreeType take the font as
hinted by its maker, and then it only rounds the advances to whole pixels.

Each face comes in two files, which the page's style names with their `unicode-range`
(--style): the letters the game's texts use first, the face's file that the page preloads, and
the rest in a second file (-rest.woff2) that the browser fetches only where a text needs one of
them. Each face's first letters are given as code points (U+20-7E,U+A9) or as a text of them.

Beside the faces, their measures as a script for the page (--measures): each face's advances
and kerning pairs in its own units, and the letters of its first file, which the page's measure
of a line adds up (toolkit.js, width), so that the rules measure alike in every browser,
whatever each does with the font. The browsers shape each file's letters apart: two letters of
different files do not kern.

    web_font.py --measures MEASURES.js --style FACES.css REGULAR.ttf REGULAR.woff2 FIRST
                [BOLD.ttf BOLD.woff2 FIRST]
"""

import argparse
import json

from fontTools import subset, unicodedata
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram

LETTERS = ("U+0020-007E,U+00A0-00FF,U+0400-045F,U+0490-0491,U+2010-2027,U+2030-203A,"
           "U+20AC,U+2116,U+2122")
FAMILY = "Zulmara Sans"
NOTHING = bytes([0xB0, 0x00, 0x21])  # PUSHB[0] 0, POP
WEIGHTS = {"Regular": "normal", "Bold": "bold"}  # a face's style to the page's font-weight
# Letters the browsers lay out with no width, whatever the font has for them: of those the face
# keeps, the soft hyphen (a default ignorable code point, drawn only where a line breaks).
INVISIBLE = {0x00AD}


def cut(source, letters, target=None):
    """The face cut to the letters, renamed and saved where a target is given; the font as cut
    and its style's name."""
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["*"]
    options.flavor = "woff2"
    options.drop_tables += ["FFTM"]  # FontForge's time stamps
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    font = TTFont(source, recalcTimestamp=False)  # the same bytes from every build
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=letters)
    subsetter.subset(font)
    prep = font["prep"] = newTable("prep")
    prep.program = ttProgram.Program()
    prep.program.fromBytecode(NOTHING)
    style = font["name"].getDebugName(2) or "Regular"
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID in (3, 4):
            record.string = f"{FAMILY} {style}"
        elif record.nameID == 6:
            record.string = f"{FAMILY.replace(' ', '')}-{style.replace(' ', '')}"
    font.flavor = "woff2"
    if target:
        font.save(target)
    return font, style


# Substitutions that browsers make by default: the measure knows of none (this font has none).
DEFAULT_SUBSTITUTIONS = {"ccmp", "locl", "rlig", "liga", "clig", "calt", "rclt"}


def kerning(font):
    """The face's kerning pairs of glyphs: its positioning table's pair adjustments of single
    glyphs (all this font has; the browsers apply them between every two letters, spaces
    included, the face's spaces being kerned)."""
    if "GSUB" in font:
        used = {r.FeatureTag for r in font["GSUB"].table.FeatureList.FeatureRecord}
        if used & DEFAULT_SUBSTITUTIONS:
            raise ValueError("substitutions the measure does not make: "
                             f"{used & DEFAULT_SUBSTITUTIONS}")
    pairs = {}
    if "GPOS" not in font:
        return pairs
    table = font["GPOS"].table
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag != "kern":
            raise ValueError(f"positioning the measure does not make: {record.FeatureTag}")
        for index in record.Feature.LookupListIndex:
            lookup = table.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType != 2 or sub.Format != 1:
                    raise ValueError(f"kerning of lookup type {lookup.LookupType}, format "
                                     f"{sub.Format}: not measured")
                for first, pair_set in zip(sub.Coverage.glyphs, sub.PairSet):
                    for pair in pair_set.PairValueRecord:
                        value = pair.Value1.XAdvance if pair.Value1 else 0
                        if value:
                            pairs.setdefault((first, pair.SecondGlyph), value)
    return pairs


def measures(font, first_file):
    """What the page's measure needs of a face: its units to the em, its line, its letters with
    their advances, the letters of each script (the others, spaces, digits and punctuation,
    have none of their own), for each amount of kerning, the pairs of letters kerned by it
    (a string of two letters a pair), and the letters of its first file. A letter the face lacks
    counts as its missing glyph."""
    letters = {code: glyph for code, glyph in sorted(font.getBestCmap().items())}
    advances = font["hmtx"].metrics
    codes = {}
    for code, glyph in letters.items():
        if code not in INVISIBLE:
            codes.setdefault(glyph, []).append(chr(code))
    scripts = {}
    for code in letters:
        script = unicodedata.script(chr(code))
        if script not in ("Zyyy", "Zinh", "Zzzz"):  # common, inherited, unknown
            scripts[script] = scripts.get(script, "") + chr(code)
    kerned = {}
    for (first, second), value in sorted(kerning(font).items()):
        for a in codes.get(first, []):
            for b in codes.get(second, []):
                kerned.setdefault(value, []).append(a + b)
    return {"unitsPerEm": font["head"].unitsPerEm,
            "ascent": font["hhea"].ascent, "descent": -font["hhea"].descent,
            "letters": "".join(chr(code) for code in letters),
            "advances": [0 if code in INVISIBLE else advances[glyph][0]
                         for code, glyph in letters.items()],
            "missing": advances[font.getGlyphOrder()[0]][0], "scripts": scripts,
            "kerning": {str(value): "".join(pairs) for value, pairs in sorted(kerned.items())},
            "first": "".join(chr(code) for code in letters if code in first_file)}


def ranges(codes):
    """The code points as a CSS unicode-range."""
    found = []
    for code in sorted(codes):
        if found and found[-1][1] == code - 1:
            found[-1][1] = code
        else:
            found.append([code, code])
    return ", ".join(f"U+{a:X}" if a == b else f"U+{a:X}-{b:X}" for a, b in found)


def split(source, target, letters):
    """The face's two files written, the letters given first; its measures, its weight and its
    rules of the style."""
    whole, style = cut(source, subset.parse_unicodes(LETTERS))
    codes = set(whole.getBestCmap())
    first = codes & (set(subset.parse_unicodes(letters)) if letters.startswith("U+")
                     else {ord(c) for c in letters})
    rest = target[:-len(".woff2")] + "-rest.woff2"
    measured = measures(whole, first)
    faces = []
    for letters, path in ((first, target), (codes - first, rest)):
        font = cut(source, letters, path)[0]
        # Each file kerns its own letters as the whole face does: the measure's pairs hold.
        pairs = measures(font, first)["kerning"]
        within = {v: "".join(p[i:i + 2] for i in range(0, len(p), 2)
                             if set(p[i:i + 2]) <= {chr(c) for c in letters})
                  for v, p in measured["kerning"].items()}
        if pairs != {v: p for v, p in within.items() if p}:
            raise ValueError(f"{path} kerns otherwise than the whole face")
        faces.append((path, letters))
    weight = WEIGHTS.get(style, style.lower())
    rules = "".join(
        "@font-face {\n  font-family: Zulmara;\n" +
        (f"  font-weight: {weight};\n" if weight != "normal" else "") +
        f'  src: url(fonts/{path.replace(chr(92), "/").rsplit("/", 1)[-1]}) format("woff2");\n'
        f"  unicode-range: {ranges(letters)};\n}}\n" for path, letters in faces)
    return measured, weight, rules


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--measures", required=True, help="the script of the faces' measures")
    parser.add_argument("--style", required=True, help="the faces' rules for the page's style")
    parser.add_argument("faces", nargs="+",
                        help="each face's TrueType file, its WOFF2 and the letters of its first")
    args = parser.parse_args()
    if len(args.faces) % 3:
        parser.error("a WOFF2 file and the first letters for every face")
    faces, style = {}, ""
    for source, target, letters in zip(args.faces[::3], args.faces[1::3], args.faces[2::3]):
        measured, weight, rules = split(source, target, letters)
        faces[weight] = measured
        style += rules
    with open(args.style, "w", encoding="utf-8") as f:
        f.write("/* The window font's faces, each in two files (toolkit/web/web_font.py). */\n" +
                style)
    with open(args.measures, "w", encoding="utf-8") as f:
        f.write("// The window font's measures, made by the build (toolkit/web/web_font.py) from\n"
                "// the faces the page loads: the page's measure of a line adds them up\n"
                "// (toolkit.js).\n"
                "Module.toolkit.faces = ")
        json.dump(faces, f, separators=(",", ":"), ensure_ascii=False)
        f.write(";\n")


if __name__ == "__main__":
    main()
