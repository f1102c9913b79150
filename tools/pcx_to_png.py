#!/usr/bin/python3
"""Converts PCX pictures written by txt2pcx to PNG with Pillow (a decoder we did not
write), keeping one bit per dot.

Usage: pcx_to_png.py IN.pcx OUT.png [IN.pcx OUT.png ...]
"""
import sys

from PIL import Image


def convert(source, target):
    with Image.open(source) as image:
        image.convert("1").save(target, optimize=True)


if __name__ == "__main__":
    names = sys.argv[1:]
    if not names or len(names) % 2:
        sys.exit(__doc__.split("\n\n")[1])
    for source, target in zip(names[::2], names[1::2]):
        convert(source, target)
