#!/usr/bin/env python3
"""Sets the advance of the space in a font written by lv_font_conv.

Used where a stand-in typeface spaces words tighter than the design's
face and a text relies on the width of its spaces (the standby prompt
holds the power icon in a run of spaces).
"""
import re
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: font_space.py FONT.c PIXELS")
    path, pixels = sys.argv[1], float(sys.argv[2])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # The space is the first glyph after the reserved one when the first
    # range starts at 0x20.
    if not re.search(r"\.range_start = 32,", text):
        sys.exit(f"font_space.py: {path} does not start with the space")
    entries = list(re.finditer(r"\{\.bitmap_index = \d+, \.adv_w = (\d+),", text))
    if len(entries) < 2:
        sys.exit(f"font_space.py: no glyph table in {path}")
    space = entries[1]
    # Advances are in 1/16 pixel.
    text = text[: space.start(1)] + str(round(pixels * 16)) + text[space.end(1) :]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
