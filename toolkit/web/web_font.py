"""Writes the window font for the web page: the letters the game and its page use (Latin,
Latin-1, Cyrillic and the common punctuation), without hinting, as WOFF2. A modified font may
not keep the reserved name "Liberation" (SIL OFL 1.1), so it is renamed "Zulmara Sans".

    web_font.py IN.ttf OUT.woff2
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont

LETTERS = ("U+0020-007E,U+00A0-00FF,U+0400-045F,U+0490-0491,U+2010-2027,U+2030-203A,"
           "U+20AC,U+2116,U+2122")
FAMILY = "Zulmara Sans"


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
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID in (3, 4):
            record.string = f"{FAMILY} Regular"
        elif record.nameID == 6:
            record.string = FAMILY.replace(" ", "") + "-Regular"
    font.flavor = "woff2"
    font.save(target)


if __name__ == "__main__":
    main()
