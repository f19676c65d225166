"""Writes a face of the window font for the web page: the letters the game and its page use
(Latin, Latin-1, Cyrillic and the common punctuation), without hinting, as WOFF2. A modified
font may not keep the reserved name "Liberation" (SIL OFL 1.1), so it is renamed "Zulmara Sans";
the face keeps its style's name (Regular, Bold).

The advances stay the font's own in every browser. A TrueType font with no instructions at all
is hinted by FreeType's autohinter where the browser asks FreeType for hinted glyphs (WebKitGTK
at one pixel to a CSS pixel), which widens the advances of this font by 3 to 8 %; one
instruction that does nothing, in the control value program, makes FreeType take the font as
hinted by its maker, and then it only rounds the advances to whole pixels.

    web_font.py IN.ttf OUT.woff2
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram

LETTERS = ("U+0020-007E,U+00A0-00FF,U+0400-045F,U+0490-0491,U+2010-2027,U+2030-203A,"
           "U+20AC,U+2116,U+2122")
FAMILY = "Zulmara Sans"
NOTHING = bytes([0xB0, 0x00, 0x21])  # PUSHB[0] 0, POP


def main():
    source, target = sys.argv[1:3]
    options = subset.Options()
    options.hinting = False
    options.layout_features = ["*"]
    options.flavor = "woff2"
    options.drop_tables += ["FFTM"]  # FontForge's time stamps
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=subset.parse_unicodes(LETTERS))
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
    font.save(target)


if __name__ == "__main__":
    main()
