#!/usr/bin/python3
# The measurement behind the SVG writer's path form: renders texts with txt2pcx as PCX,
# reads the pictures with Pillow, makes the rectangles the writer makes (runs of ink
# merged down the scanlines while start and end stay the same, in the order they end)
# and prints the document's size, as a ratio to the PCX file, for each way of writing
# them. Figures, not a test.
#
#   svg_path_forms.py --txt2pcx BIN [--definition FILE] [TEXT ...]   (default: examples/*.txt)
import argparse
import glob
import os
import subprocess
import tempfile

from PIL import Image

Image.MAX_IMAGE_PIXELS = None
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def runs_of(row, ink):
    """The ink runs (left, right) of one scanline, the rightmost first."""
    runs, x = [], 0
    while x < len(row):
        if row[x] == ink:
            start = x
            while x < len(row) and row[x] == ink:
                x += 1
            runs.append((start, x))
        else:
            x += 1
    return runs[::-1]


def rectangles(path, ink, merge=True):
    """(left, right, top, bottom) in the order the writer ends them."""
    with Image.open(path) as image:
        width, height = image.size
        dots = bytes(1 if v else 0 for v in image.convert("L").tobytes())
    ink = (1 - dots[0]) if ink == "characters" else 1  # the paper's dot is at the top left
    open_runs = []
    for y in range(height):
        runs = runs_of(dots[y * width:(y + 1) * width], ink)
        if not merge:
            for left, right in runs:
                yield left, right, y, y + 1
            continue
        tops = {(left, right): top for left, right, top in open_runs}
        current = set(runs)
        for left, right, top in open_runs:
            if (left, right) not in current:
                yield left, right, top, y
        open_runs = [(left, right, tops.get((left, right), y)) for left, right in runs]
    for left, right, top in open_runs:
        yield left, right, top, height


def pair(a, b):
    """Two numbers as a path writes them: a blank between them unless b's sign does it."""
    return f"{a}{'' if b < 0 else ' '}{b}"


# Each form: the text of one rectangle from the pen's position, and where the pen ends.
FORMS = {
    "M x y h w v h h -w z (absolute)": lambda l, r, t, b, x, y: (f"M{pair(l, t)}h{r - l}v{b - t}h-{r - l}z", l, t),
    "m, from top left, h w v h h -w z": lambda l, r, t, b, x, y: (f"m{pair(l - x, t - y)}h{r - l}v{b - t}h-{r - l}z",
                                                                 l, t),
    "m, from top left, h w v h h -w (chosen)": lambda l, r, t, b, x, y: (
        f"m{pair(l - x, t - y)}h{r - l}v{b - t}h-{r - l}", l, b),
    "m, from top left, v h h w v -h": lambda l, r, t, b, x, y: (f"m{pair(l - x, t - y)}v{b - t}h{r - l}v-{b - t}", r,
                                                               t),
    "m, from bottom left, v -h h w v h": lambda l, r, t, b, x, y: (
        f"m{pair(l - x, b - y)}v-{b - t}h{r - l}v{b - t}", r, b),
    "m, from bottom right, v -h h -w v h": lambda l, r, t, b, x, y: (
        f"m{pair(r - x, b - y)}v-{b - t}h-{r - l}v{b - t}", l, b),
    "m, from bottom right, h -w v -h h w": lambda l, r, t, b, x, y: (
        f"m{pair(r - x, b - y)}h-{r - l}v-{b - t}h{r - l}", r, t),
}
CHOSEN = "m, from top left, h w v h h -w (chosen)"


def document_size(width, height, path_data):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{width}px" height="{height}px" '
            f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">\n'
            f'<rect width="{width}" height="{height}" fill="#fff"/>\n')
    return len(head) + len('<path fill="#000" d=""/>\n') + len(path_data) + len("</svg>\n")


def path_data(rects, form):
    parts, x, y = [], 0, 0
    for rect in rects:
        text, x, y = FORMS[form](*rect, x, y)
        parts.append(text)
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--txt2pcx", required=True)
    parser.add_argument("--definition", default=os.path.join(SOURCE, "txt2pcx", "txt2pcx.def"))
    parser.add_argument("texts", nargs="*")
    args = parser.parse_args()
    args.definition = os.path.abspath(args.definition)  # a relative one is looked up beside the program
    texts = args.texts or sorted(glob.glob(os.path.join(SOURCE, "examples", "*.txt")))
    columns = list(FORMS) + ["no merging (chosen form)", "the 1 dots as ink (chosen form)"]
    totals, worst, pcx_total = {c: 0 for c in columns}, {c: 0.0 for c in columns}, 0
    with tempfile.TemporaryDirectory() as work:
        for text in texts:
            pcx = os.path.join(work, "o.pcx")
            done = subprocess.run([args.txt2pcx, text, pcx, args.definition], capture_output=True)
            if done.returncode != 0:
                continue
            with Image.open(pcx) as image:
                width, height = image.size
            pcx_size = os.path.getsize(pcx)
            pcx_total += pcx_size
            rects = list(rectangles(pcx, "characters"))
            sizes = {form: document_size(width, height, path_data(rects, form)) for form in FORMS}
            sizes[columns[-2]] = document_size(width, height, path_data(rectangles(pcx, "characters", False), CHOSEN))
            sizes[columns[-1]] = document_size(width, height, path_data(rectangles(pcx, "ones"), CHOSEN))
            for column, size in sizes.items():
                totals[column] += size
                worst[column] = max(worst[column], size / pcx_size)
    print(f"{len(texts)} texts, {pcx_total:,} bytes of PCX; SVG size / PCX size")
    print(f"    {'form':<44}{'all':>8}{'worst':>8}")
    for column in columns:
        print(f"    {column:<44}{totals[column] / pcx_total:8.3f}{worst[column]:8.3f}")


if __name__ == "__main__":
    main()
