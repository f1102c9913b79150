#!/usr/bin/python3
# The benchmark: txt2pcx (PCX, PNG and SVG pictures), the netpbm pipeline (pbmtext | ppmtopcx)
# and the physical-limit proxy on the three workloads, run side by side; prints medians,
# ratios, peak memory, file sizes and whether the targets hold. Figures, not tests: it exits 0 whatever they are,
# unless a tool fails or txt2pcx's image differs from the proxy's.
#
# Then the pictures users make: the SVG sizes of the real diagrams (corpus, over the
# text, the PNG and the PCX bytes); the shipped definition files on (a) and (b), the start-up
# cost of a small diagram against an empty process, the time per dot of every cell width
# from 1 to 31, and a canvas almost all empty against (c). With --compare OLD_BIN these
# run an older txt2pcx side by side, for the figures before and after a change.
#
#   run_bench.py --txt2pcx BIN --proxy BIN --work DIR [--runs-scale F] [--only a,b,c]
#                [--shipped FILE.def ...] [--compare OLD_BIN] [--corpus DIR]
#
# --shipped: also time txt2pcx on (a) and (b) with each of these definition files (the
# ones users run), beside the 8x8 benchmark file.
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = {"a": (21, 21, 21), "b": (5, 3, 5), "c": (3, 0, 3)}  # txt2pcx, netpbm, proxy
SIZES = {"a": (100, 60), "b": (2000, 4000), "c": (8000, 8000)}


def run_once(argvs, stdin_path, cwd, measure_memory=False):
    """Runs a pipeline of commands (stdout of the last to /dev/null); returns (wall
    seconds, exit statuses, peak RSS in KB of the largest process or None). The peak
    comes from GNU time's %M in a run of its own: a child forked from this Python
    process would start with the interpreter's resident pages in its ru_maxrss, while
    GNU time is small. Timed runs go without the wrapper."""
    reports = []
    if measure_memory:
        for index, argv in enumerate(argvs):
            reports.append(os.path.join(cwd, f"gnu-time-{index}.out"))
        argvs = [["/usr/bin/time", "-f", "%M", "-o", report] + argv for report, argv in zip(reports, argvs)]
    start = time.perf_counter()
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    procs, previous = [], stdin
    for index, argv in enumerate(argvs):
        last = index == len(argvs) - 1
        proc = subprocess.Popen(argv, cwd=cwd, stdin=previous,
                                stdout=subprocess.DEVNULL if last else subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        if index > 0:
            previous.close()
        previous = proc.stdout
        procs.append(proc)
    statuses = [proc.wait() for proc in procs]
    wall = time.perf_counter() - start
    if stdin is not subprocess.DEVNULL:
        stdin.close()
    peak = None
    if measure_memory:
        peak = 0
        for report in reports:
            with open(report) as f:
                peak = max(peak, int(f.read().split()[-1]))  # the last line: %M
            os.remove(report)
    return wall, statuses, peak


def median_run(count, argvs, stdin_path, cwd, label):
    """The median wall time of count runs, and the peak RSS of one more run."""
    walls = []
    for _ in range(count):
        wall, statuses, _ = run_once(argvs, stdin_path, cwd)
        if any(statuses):
            sys.exit(f"{label}: exit statuses {statuses}")
        walls.append(wall)
    _, statuses, peak = run_once(argvs, stdin_path, cwd, measure_memory=True)
    if any(statuses):
        sys.exit(f"{label}: exit statuses {statuses} under GNU time")
    return statistics.median(walls), peak


def proxy_runs(count, proxy, work, name):
    """Median whole-process time, median encode-and-write time (its own report), peak RSS."""
    walls, encodes = [], []
    for _ in range(count):
        start = time.perf_counter()
        done = subprocess.run([proxy, f"{name}.txt", "vga8.glyphs"], cwd=work, capture_output=True)
        walls.append(time.perf_counter() - start)
        if done.returncode != 0:
            sys.exit(f"proxy failed on {name}: {done.stderr.decode()}")
        fields = dict(item.split("=") for item in done.stdout.decode().split()[1:])
        encodes.append(float(fields["encode_write_s"]))
    _, _, peak = run_once([[proxy, f"{name}.txt", "vga8.glyphs"]], None, work, measure_memory=True)
    return statistics.median(walls), statistics.median(encodes), peak


def check_same_image(args, work, name):
    """txt2pcx's file must equal the proxy's byte for byte: same header, same RLE."""
    ours, theirs = os.path.join(work, f"{name}-txt2pcx.pcx"), os.path.join(work, f"{name}-proxy.pcx")
    result = subprocess.run([args.txt2pcx, f"{name}.txt", ours, os.path.join(work, "vga8.def")],
                            cwd=work, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"txt2pcx failed on {name}: {result.returncode} {result.stdout.decode(errors='replace')}")
    subprocess.run([args.proxy, f"{name}.txt", "vga8.glyphs", theirs], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    same = subprocess.run(["cmp", "-s", ours, theirs]).returncode == 0
    size = os.path.getsize(ours)
    os.remove(theirs)
    os.remove(ours)
    if not same:
        sys.exit(f"{name}: txt2pcx's image differs from the proxy's")
    return size


def picture_size(args, work, name, extension):
    """The size of txt2pcx's picture of the workload in the format of the extension."""
    path = os.path.join(work, f"{name}-txt2pcx.{extension}")
    result = subprocess.run([args.txt2pcx, f"{name}.txt", path, os.path.join(work, "vga8.def")],
                            cwd=work, capture_output=True)
    if result.returncode != 0:
        sys.exit(f"txt2pcx failed on {name} writing {extension}: {result.returncode}")
    size = os.path.getsize(path)
    os.remove(path)
    return size


def example_sizes(args, work):
    """The shipped examples with the default and square.def: PCX and SVG sizes."""
    source = os.path.dirname(HERE)
    rows = []
    for example in sorted(os.listdir(os.path.join(source, "examples"))):
        if not example.endswith(".txt"):
            continue
        for definition in ("txt2pcx.def", "square.def"):
            sizes = []
            for extension in ("pcx", "svg"):
                path = os.path.join(work, f"example.{extension}")
                subprocess.run([args.txt2pcx, os.path.join(source, "examples", example), path,
                                os.path.join(source, "txt2pcx", definition)], cwd=work, check=True,
                               stdout=subprocess.DEVNULL)
                sizes.append(os.path.getsize(path))
                os.remove(path)
            rows.append((f"{example[:-4]}, {definition}", sizes[0], sizes[1]))
    return rows


def check_netpbm_pixels(args, work):
    """On (a): pbmtext's picture has the same dots as ours (a pbm 1 is black, our 1 is
    white, so one is the other inverted)."""
    try:
        from PIL import Image, ImageChops
    except ImportError:
        return "not compared (no Pillow)"
    ours = os.path.join(work, "a-txt2pcx.pcx")
    subprocess.run([args.txt2pcx, "a.txt", ours, os.path.join(work, "vga8.def")], cwd=work,
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "a-lf.txt"), "rb") as text, open(os.path.join(work, "a.pbm"), "wb") as pbm:
        subprocess.run(["pbmtext", "-font", "vga8.bdf", "-nomargins"], cwd=work, stdin=text,
                       stdout=pbm, stderr=subprocess.DEVNULL, check=True)
    mine = Image.open(ours).convert("L")
    theirs = ImageChops.invert(Image.open(os.path.join(work, "a.pbm")).convert("L"))
    os.remove(ours)
    if mine.size != theirs.size:
        return f"sizes differ: {mine.size} vs {theirs.size}"
    differing = sum(1 for value in ImageChops.difference(mine, theirs).getdata() if value)
    return "same dots" if differing == 0 else f"{differing} dots differ"


def definition_memory(args, work):
    """Peak RSS of txt2pcx loading hostile definition files of growing size, with a
    one-character text: what a definition file of a given size can cost."""
    cells = b"1 " * 32761
    record = lambda code: b"#%d -90 90 -90 90\r\n" % code + cells + b"\r\n"
    end = b"' '\r\n> 0\r\n"
    widest_set = (b"'" + b"*" * 31 + b"'\r\n") * 31 + b"> 0\r\n"
    cases = [("the benchmark's 8x8 font", None)]
    for count in (1, 16, 64, 256, 1024):
        cases.append((f"{count} glyph records of 181 x 181 cells",
                      lambda count=count: b"".join(record(code % 256) for code in range(count)) + end))
    cases.append(("16,383 pattern sets of 31 rows of 31 dots", lambda: widest_set * 16383))
    with open(os.path.join(work, "one.txt"), "wb") as f:
        f.write(b"A\r\n")
    print("\nmemory per definition file (one-character text)")
    print(f"    {'definition file':<44}{'size':>10}  {'peak RSS':>10}")
    for label, make in cases:
        path = os.path.join(work, "vga8.def")
        if make:
            path = os.path.join(work, "hostile.def")
            with open(path, "wb") as f:
                f.write(make())
        _, statuses, peak = run_once([[args.txt2pcx, "one.txt", "null.pcx", path]], None, work,
                                     measure_memory=True)
        size = os.path.getsize(path)
        note = "" if statuses == [0] else f"  (exit status {statuses[0]})"
        print(f"    {label:<44}{size / 1e6:8.2f} MB  {peak / 1024:8.1f} MB{note}", flush=True)
    os.remove(os.path.join(work, "hostile.def"))


def shipped_files(args, work, names):
    """txt2pcx on (a) and (b) with the shipped definition files: median time, peak RSS
    and picture size, against the 8x8 benchmark file timed in the same loop."""
    chosen = [name for name in ("a", "b") if name in names]
    if not args.shipped or not chosen:
        return
    print("txt2pcx with the shipped definition files")
    print(f"    {'workload':<10}{'definition file':<18}{'picture (dots)':>20}{'median':>13}"
          f"{'runs':>6}{'peak RSS':>12}{'/ 8x8 file':>12}")
    for name in chosen:
        reference = None
        for path in [os.path.join(work, "vga8.def")] + [os.path.abspath(p) for p in args.shipped]:
            runs = max(1, round(RUNS[name][0] * args.runs_scale))
            done = subprocess.run([args.txt2pcx, f"{name}.txt", "null.pcx", path], cwd=work,
                                  capture_output=True)
            if done.returncode != 0:
                sys.exit(f"txt2pcx failed on {name} with {path}: {done.returncode}")
            size = done.stdout.decode().split("\r\n")[2].split()[2:4]
            median, peak = median_run(runs, [[args.txt2pcx, f"{name}.txt", "null.pcx", path]],
                                      None, work, f"txt2pcx {name} {path}")
            reference = reference or median
            ratio = median / reference
            print(f"    ({name}){'':<6}{os.path.basename(path):<18}{' x '.join(size):>20}"
                  f"{fmt_seconds(median)}{runs:>6}{peak / 1024:9.1f} MB{ratio:11.2f}x", flush=True)
    print()


def zero_dot_pictures(args, work):
    """Pictures with no dots: cells 0 dots wide (31 rows of nothing) or 0 dots high, both
    pitches 255 and an extent of -90..90, so a few lines of 255 characters make a canvas of
    about 65,000 cells across. The file is the header alone; the time is what is spent
    getting there."""
    extent = b"% 255 255 #1 1 0 -90 90 #2 -90 90 1 0 "
    fonts = [("0 dots wide", extent + b"'' " * 31 + b"> 0"), ("0 dots high", extent + b"> 0")]
    print("\npictures with no dots (the file is its 128-byte header)")
    print(f"    {'cells':<16}{'text':<26}{'median':>12}")
    for label, font in fonts:
        with open(os.path.join(work, "nodots.def"), "wb") as f:
            f.write(font)
        for lines in (3, 8):
            with open(os.path.join(work, "nodots.txt"), "wb") as f:
                f.write((b"x" * 255 + b"\r\n") * lines)
            wall, _ = median_run(5, [[args.txt2pcx, "nodots.txt", "null.pcx", os.path.join(work, "nodots.def")]], None, work, label)
            print(f"    {label:<16}{f'{lines} x 255 ({lines * 257} bytes)':<26}{fmt_seconds(wall)}", flush=True)


REPO = os.path.dirname(HERE)
EMPTY_PROCESS = ["/bin/true"]


def interleaved(count, runs, work):
    """Runs each (label, argv) in turn, count rounds; returns {label: median wall seconds}.
    Interleaving spreads the machine's changing load over every command alike."""
    walls = {label: [] for label, _ in runs}
    for _ in range(count):
        for label, argv in runs:
            wall, statuses, _ = run_once([argv], None, work)
            if any(statuses):
                sys.exit(f"{label}: exit status {statuses}")
            walls[label].append(wall)
    return {label: statistics.median(values) for label, values in walls.items()}


def paired_ratio(count, argv, work):
    """The median over count pairs of (run of argv) / (run of an empty process), each
    pair run back to back: what starting the program costs beyond starting a process."""
    ratios, empties = [], []
    for _ in range(count):
        empty, _, _ = run_once([EMPTY_PROCESS], None, work)
        wall, statuses, _ = run_once([argv], None, work)
        if any(statuses):
            sys.exit(f"{argv}: exit status {statuses}")
        ratios.append(wall / empty)
        empties.append(empty)
    return statistics.median(ratios), statistics.median(empties)


def binaries(args):
    return [("txt2pcx", args.txt2pcx)] + ([("before", args.compare)] if args.compare else [])


def shipped_interleaved(args, work, names, verdicts):
    """Workloads a and b with the 8x8 file and every shipped definition file, interleaved
    (and with --compare the older build among them), for ratios that the machine's
    changing load moves less than the figures above."""
    if not args.shipped:
        return
    print("\nthe shipped definition files, interleaved (medians)")
    definitions = [("8x8 bench font", os.path.join(work, "vga8.def"))] + [
        (os.path.basename(path), os.path.abspath(path)) for path in args.shipped]
    for name in [n for n in ("a", "b") if n in names]:
        count = max(3, round((21 if name == "a" else 5) * args.runs_scale))
        runs = [(f"{binary} {label}", [path, f"{name}.txt", "null.pcx", definition])
                for label, definition in definitions for binary, path in binaries(args)]
        medians = interleaved(count, runs, work)
        print(f"  ({name}) {count} runs each; each build against itself with the 8x8 file")
        for label, _ in definitions:
            print(f"    {label:<16}" + "".join(
                f"  {binary} {fmt_seconds(medians[f'{binary} {label}'])}"
                f" {medians[f'{binary} {label}'] / medians[f'{binary} 8x8 bench font']:5.2f}x"
                for binary, _ in binaries(args)))
        if name == "b" and "txt2pcx txt2pcx.def" in medians:
            ratio = medians["txt2pcx txt2pcx.def"] / medians["txt2pcx 8x8 bench font"]
            verdicts.append(f"  (b) txt2pcx.def within 2.0x the 8x8 file: {ratio:6.2f}x  "
                            + ("holds" if ratio <= 2.0 else "MISSED"))


def default_definition(args):
    """The default definition file: the one the bench was given, else the source's."""
    return next((os.path.abspath(p) for p in args.shipped if os.path.basename(p) == "txt2pcx.def"),
                os.path.join(REPO, "txt2pcx", "txt2pcx.def"))


def corpus_texts(args):
    """The corpus's diagrams, by name."""
    return sorted(os.path.join(args.corpus, n) for n in os.listdir(args.corpus) if n.endswith(".txt"))


def start_up(args, work, verdicts):
    """A small diagram costs little more than starting a process, as paired ratios:
    workload a with the default file; a one-character text and every real diagram of
    the corpus with each shipped file. The corpus's worst is given twice: of all
    diagrams, and of those without letters for the fallback font, whose loading is a
    cost of its own (fallback_letters below)."""
    definition = default_definition(args)
    shipped = [(os.path.basename(p), os.path.abspath(p)) for p in args.shipped] or [("txt2pcx.def", definition)]
    count = max(11, round(101 * args.runs_scale))
    print(f"\nstart-up: run / empty process ({' '.join(EMPTY_PROCESS)}), median of {count} pairs")
    for binary, path in binaries(args):
        ratio, empty = paired_ratio(count, [path, "a.txt", "null.pcx", definition], work)
        print(f"    {binary:<8} (a) with txt2pcx.def: {ratio:5.2f}x  (empty process {empty * 1000:.2f} ms)")
        if binary == "txt2pcx":
            verdicts.append(f"  (a) txt2pcx.def within 2.0x an empty process: {ratio:5.2f}x  "
                            + ("holds" if ratio <= 2.0 else "MISSED"))
    one = os.path.join(work, "one.txt")
    with open(one, "wb") as out:
        out.write(b"x\r\n")
    for name, path in shipped:
        ratio, _ = paired_ratio(count, [args.txt2pcx, one, "null.pcx", path], work)
        print(f"    txt2pcx  one character with {name}: {ratio:5.2f}x")
    if not args.corpus or not os.path.isdir(args.corpus):
        print("    (no corpus of real diagrams given)")
        return
    texts = corpus_texts(args)
    pairs = max(5, round(21 * args.runs_scale))
    runs = [(binary, path, "txt2pcx.def", definition) for binary, path in binaries(args)]
    runs += [("txt2pcx", args.txt2pcx, name, path) for name, path in shipped if name != "txt2pcx.def"]
    own = [k for k in range(len(texts)) if os.path.basename(texts[k])[:3] not in CJK_DIAGRAMS]
    for binary, path, name, deffile in runs:
        ratios = [paired_ratio(pairs, [path, text, "null.pcx", deffile], work)[0] for text in texts]
        worst = max(range(len(texts)), key=lambda k: ratios[k])
        worst_own = max(own, key=lambda k: ratios[k])
        print(f"    {binary:<8} {len(texts)} real diagrams with {name} ({pairs} pairs each): median"
              f" {statistics.median(ratios):5.2f}x, worst {ratios[worst]:5.2f}x ({os.path.basename(texts[worst])});"
              f" without fallback letters worst {ratios[worst_own]:5.2f}x ({os.path.basename(texts[worst_own])})")
        if binary == "txt2pcx":
            verdicts.append(f"  real diagrams with {name} within 2.0x an empty process: worst {ratios[worst]:5.2f}x  "
                            + ("holds" if ratios[worst] <= 2.0 else "MISSED"))


UNIFONT = "/usr/share/unifont/unifont.hex"
CJK_DIAGRAMS = ("017", "066", "078", "084", "096", "097", "107")


def fallback_letters(args, work, verdicts):
    """The letters of the fallback font (GNU Unifont): the corpus's CJK diagrams as PCX,
    each paired with itself drawn without the font (the definition file's "@" record
    with no name: nothing is searched, every such letter is '?'), which is the fallback's
    own cost; 300 different ideographs against Latin letters in their place; reading
    the whole .hex file through, against searching it; the peak memory."""
    if not os.path.exists(UNIFONT):
        print("\nfallback font: GNU Unifont is not installed (Debian's unifont package)")
        return
    definition = default_definition(args)
    without = os.path.join(work, "without-font.def")
    with open(definition, "rb") as f, open(without, "wb") as out:
        out.write(f.read() + b"@\r\n")
    pairs = max(5, round(41 * args.runs_scale))
    print(f"\nfallback font ({UNIFONT}), PCX with txt2pcx.def, medians of {pairs} interleaved runs")
    if args.corpus and os.path.isdir(args.corpus):
        for text in sorted(n for n in os.listdir(args.corpus) if n[:3] in CJK_DIAGRAMS):
            path = os.path.join(args.corpus, text)
            medians = interleaved(pairs, [("with", [args.txt2pcx, path, "null.pcx", definition]),
                                          ("without", [args.txt2pcx, path, "null.pcx", without])], work)
            with open(path, encoding="utf-8") as f:
                letters = len({ch for ch in f.read() if ord(ch) >= 0x2E80})
            print(f"    {text:<40} {letters:>4} ideographs/kana  {fmt_seconds(medians['with'])}"
                  f" vs {fmt_seconds(medians['without'])} without the font: {medians['with'] / medians['without']:5.2f}x")
    # 300 different ideographs, 15 a line in a box, against two Latin letters each.
    ideographs = [chr(0x4E00 + 7 * k) for k in range(300)]
    rows = ["".join(ideographs[k:k + 15]) for k in range(0, 300, 15)]
    cjk = "+" + "-" * 32 + "+\n" + "".join("| " + row + " |\n" for row in rows) + "+" + "-" * 32 + "+\n"
    latin = "".join(ch if ord(ch) < 128 else "ab" for ch in cjk)
    for name, text in (("cjk300.txt", cjk), ("latin300.txt", latin)):
        with open(os.path.join(work, name), "w", encoding="utf-8") as f:
            f.write(text)
    medians = interleaved(pairs, [("cjk", [args.txt2pcx, "cjk300.txt", "null.pcx", definition]),
                                  ("latin", [args.txt2pcx, "latin300.txt", "null.pcx", definition])], work)
    ratio = medians["cjk"] / medians["latin"]
    print(f"    300 different ideographs {fmt_seconds(medians['cjk'])} vs Latin letters in their place"
          f" {fmt_seconds(medians['latin'])}: {ratio:5.2f}x")
    verdicts.append(f"  300 ideographs within 1.5x Latin letters: {ratio:5.2f}x  " + ("holds" if ratio <= 1.5 else "MISSED"))
    # One ideograph: what a search costs, against reading the file through (dd, 16 KB blocks).
    with open(os.path.join(work, "one-cjk.txt"), "w", encoding="utf-8") as f:
        f.write("+--+\n|\u4e2d|\n+--+\n")
    with open(os.path.join(work, "one-latin.txt"), "w", encoding="utf-8") as f:
        f.write("+--+\n|ab|\n+--+\n")
    medians = interleaved(pairs, [("one", [args.txt2pcx, "one-cjk.txt", "null.pcx", definition]),
                                  ("latin", [args.txt2pcx, "one-latin.txt", "null.pcx", definition]),
                                  ("dd", ["dd", f"if={UNIFONT}", "of=/dev/null", "bs=16k", "status=none"]),
                                  ("true", ["true"])], work)
    print(f"    one ideograph {fmt_seconds(medians['one'])} vs Latin {fmt_seconds(medians['latin'])}:"
          f" {medians['one'] / medians['latin']:5.2f}x; reading the 3.7 MB file through (dd) costs"
          f" {(medians['dd'] - medians['true']) * 1000:.2f} ms beyond a process")
    peaks = []
    limit_text = os.path.join(work, "cjk4100.txt")
    with open(limit_text, "w", encoding="utf-8") as f:
        points = [chr(0x4E00 + k) for k in range(4100)]
        f.write("".join("".join(points[k:k + 64]) + "\n" for k in range(0, 4100, 64)))
    for label, text in (("300 ideographs", "cjk300.txt"), ("4,100 different ideographs", limit_text),
                        ("Latin in their place", "latin300.txt")):
        _, statuses, peak = run_once([[args.txt2pcx, text, "null.pcx", definition]], None, work, measure_memory=True)
        peaks.append(peak)
        print(f"    peak RSS, {label:<28} {peak / 1024:6.2f} MB")
    worst = max(peaks)
    verdicts.append(f"  fallback font peak RSS <= 8 MB: {worst / 1024:5.2f} MB  " + ("holds" if worst <= 8 * 1024 else "MISSED"))


def corpus_sizes(args, work, verdicts):
    """The pictures of every real diagram with txt2pcx.def: SVG bytes over the text's
    (total, median, worst), over the PNG's and the PCX's, and gzipped."""
    import gzip
    if not args.corpus or not os.path.isdir(args.corpus):
        print("\n(no corpus of real diagrams given for the SVG sizes)")
        return
    definition = default_definition(args)
    texts = corpus_texts(args)
    totals = dict(text=0, svg=0, png=0, pcx=0, gzip=0)
    ratios = []
    for text in texts:
        sizes = {}
        for form in ("svg", "png", "pcx"):
            picture = os.path.join(work, f"corpus.{form}")
            subprocess.run([args.txt2pcx, text, picture, definition], check=True, stdout=subprocess.DEVNULL)
            sizes[form] = os.path.getsize(picture)
            if form == "svg":
                with open(picture, "rb") as svg:
                    totals["gzip"] += len(gzip.compress(svg.read(), 9))
            os.remove(picture)
        text_bytes = os.path.getsize(text)
        totals["text"] += text_bytes
        for form, size in sizes.items():
            totals[form] += size
        ratios.append((sizes["svg"] / text_bytes, os.path.basename(text)))
    ratios.sort()
    total = totals["svg"] / totals["text"]
    print(f"\nSVG sizes on {len(texts)} real diagrams with txt2pcx.def ({totals['text']:,} bytes of text)")
    print(f"    SVG / text: total {total:.2f}x ({totals['svg']:,} bytes), median "
          f"{statistics.median(r for r, _ in ratios):.2f}x, worst {ratios[-1][0]:.2f}x ({ratios[-1][1]})")
    print(f"    SVG / PNG {totals['svg'] / totals['png']:.2f}x ({totals['png']:,} bytes), "
          f"SVG / PCX {totals['svg'] / totals['pcx']:.2f}x ({totals['pcx']:,} bytes)")
    print(f"    gzipped SVG: {totals['gzip']:,} bytes, {totals['gzip'] / totals['text']:.2f}x the text")
    verdicts.append(f"  real diagrams' SVG at most 7.5x their text: {total:5.2f}x  "
                    + ("holds" if total <= 7.5 else "MISSED"))


def cell_widths(args, work, verdicts):
    """Workload b with cells of 1 to 31 dots (8 tall): time per dot against 8-dot cells."""
    from make_workloads import SWEEP_WIDTHS
    columns, lines = SIZES["b"]
    count = max(3, round(3 * args.runs_scale))
    runs = [(f"{binary} {width}", [path, "b.txt", "null.pcx", os.path.join(work, f"widths-{width}.def")])
            for width in SWEEP_WIDTHS for binary, path in binaries(args)]
    medians = interleaved(count, runs, work)
    print(f"\ncell widths on (b), {count} runs each: median, ns per dot, per dot against 8 dots")
    per_dot = {}
    for binary, _ in binaries(args):
        for width in SWEEP_WIDTHS:
            per_dot[binary, width] = medians[f"{binary} {width}"] / (columns * width * lines * 8) * 1e9
    for width in SWEEP_WIDTHS:
        print(f"    {width:2d} dots" + "".join(
            f"   {binary} {fmt_seconds(medians[f'{binary} {width}'])} {per_dot[binary, width]:6.3f} ns"
            f" {per_dot[binary, width] / per_dot[binary, 8]:5.2f}x" for binary, _ in binaries(args)))
    worst = max((w for w in SWEEP_WIDTHS if w >= 4), key=lambda w: per_dot["txt2pcx", w])
    ratio = per_dot["txt2pcx", worst] / per_dot["txt2pcx", 8]
    verdicts.append(f"  no width of 4 or more above 1.5x the 8-dot time per dot: worst {worst} dots {ratio:5.2f}x  "
                    + ("holds" if ratio <= 1.5 else "MISSED"))


def sparse_canvas(args, work, results, verdicts):
    """65,281 x 65,281 dots, nearly all empty, against the dense workload c."""
    count = max(3, round(3 * args.runs_scale))
    runs = [(binary, [path, "sparse.txt", "null.pcx", os.path.join(work, "sparse.def")]) for binary, path in binaries(args)]
    medians = interleaved(count, runs, work)
    _, _, peak = run_once([[args.txt2pcx, "sparse.txt", "null.pcx", os.path.join(work, "sparse.def")]], None, work, measure_memory=True)
    print(f"\nsparse canvas (65,281 x 65,281 dots, 257 band rows drawn), {count} runs:"
          + "".join(f"  {binary} {fmt_seconds(medians[binary])}" for binary, _ in binaries(args))
          + f"  peak RSS {peak / 1024:.1f} MB")
    if "c" in results:
        ratio = medians["txt2pcx"] / results["c"]["ours"][0]
        verdicts.append(f"  sparse canvas within 1.0x workload c:  {ratio:6.2f}x  " + ("holds" if ratio <= 1.0 else "MISSED"))


def fmt_seconds(value):
    return f"{value * 1000:9.1f} ms" if value < 10 else f"{value:9.2f} s "


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--txt2pcx", required=True)
    parser.add_argument("--proxy", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", default="a,b,c")
    parser.add_argument("--runs-scale", type=float, default=1.0)
    parser.add_argument("--shipped", nargs="*", default=[])
    parser.add_argument("--compare", help="an older txt2pcx to run side by side")
    parser.add_argument("--corpus", default=os.path.join(REPO, "..", "shared", "corpus", "real"),
                        help="a folder of real diagrams (*.txt) for the start-up figures")
    args = parser.parse_args()
    args.txt2pcx = os.path.abspath(args.txt2pcx)
    args.proxy = os.path.abspath(args.proxy)
    if args.compare:
        args.compare = os.path.abspath(args.compare)
    work = os.path.abspath(args.work)
    names = args.only.split(",")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_workloads.py"), work,
                    "--only", args.only], check=True)
    for null_name in ("null.pcx", "null.png", "null.svg"):  # txt2pcx appends .pcx to a name without '.'
        null_path = os.path.join(work, null_name)
        if not os.path.islink(null_path):
            if os.path.lexists(null_path):
                os.remove(null_path)
            os.symlink("/dev/null", null_path)
    definition = os.path.join(work, "vga8.def")
    netpbm = shutil.which("pbmtext") and shutil.which("ppmtopcx")

    if "a" in names and netpbm:
        print(f"(a) netpbm's picture against ours: {check_netpbm_pixels(args, work)}")
    print(f"txt2pcx: {args.txt2pcx}\nmachine: {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.1f}; outputs go to /dev/null\n")
    results = {}
    for name in names:
        columns, lines = SIZES[name]
        scale = lambda n: max(1, round(n * args.runs_scale)) if n else 0
        runs_ours, runs_netpbm, runs_proxy = (scale(n) for n in RUNS[name])
        pcx_size = check_same_image(args, work, name)
        ours = median_run(runs_ours, [[args.txt2pcx, f"{name}.txt", "null.pcx", definition]],
                          None, work, f"txt2pcx {name}")
        png = median_run(runs_ours, [[args.txt2pcx, f"{name}.txt", "null.png", definition]],
                         None, work, f"txt2pcx {name} PNG")
        png_bytes = picture_size(args, work, name, "png")
        svg = median_run(runs_ours, [[args.txt2pcx, f"{name}.txt", "null.svg", definition]],
                         None, work, f"txt2pcx {name} SVG")
        svg_bytes = picture_size(args, work, name, "svg")
        before = None
        if args.compare:
            before = median_run(runs_ours, [[args.compare, f"{name}.txt", "null.pcx", definition]],
                                None, work, f"before {name}")
        proxy = proxy_runs(runs_proxy, args.proxy, work, name)
        theirs = None
        if runs_netpbm and netpbm:
            theirs = median_run(runs_netpbm,
                                [["pbmtext", "-font", "vga8.bdf", "-nomargins"], ["ppmtopcx"]],
                                os.path.join(work, f"{name}-lf.txt"), work, f"netpbm {name}")
        results[name] = dict(ours=ours, before=before, png=png, svg=svg, proxy=proxy, netpbm=theirs,
                             pcx_size=pcx_size, png_size=png_bytes, svg_size=svg_bytes,
                             runs=(runs_ours, runs_netpbm, runs_proxy))
        print(f"({name}) {columns} x {lines} characters, {columns * 8} x {lines * 8} dots"
              + (f"; txt2pcx's file ({pcx_size} bytes) equals the proxy's byte for byte" if pcx_size else ""))
        print(f"    {'tool':<34}{'median':>12}  {'runs':>4}  {'peak RSS':>10}")
        print(f"    {'txt2pcx':<34}{fmt_seconds(ours[0])}  {runs_ours:>4}  {ours[1] / 1024:8.1f} MB"
              f"  {pcx_size:>12,} bytes")
        if before:
            print(f"    {'txt2pcx before (--compare)':<34}{fmt_seconds(before[0])}  {runs_ours:>4}  "
                  f"{before[1] / 1024:8.1f} MB   now {ours[0] / before[0]:.2f}x its time")
        print(f"    {'txt2pcx, PNG':<34}{fmt_seconds(png[0])}  {runs_ours:>4}  {png[1] / 1024:8.1f} MB"
              f"  {png_bytes:>12,} bytes")
        print(f"    {'txt2pcx, SVG':<34}{fmt_seconds(svg[0])}  {runs_ours:>4}  {svg[1] / 1024:8.1f} MB"
              f"  {svg_bytes:>12,} bytes")
        if theirs:
            print(f"    {'pbmtext | ppmtopcx':<34}{fmt_seconds(theirs[0])}  {runs_netpbm:>4}  {theirs[1] / 1024:8.1f} MB")
        elif name == "c":
            print(f"    {'pbmtext | ppmtopcx':<34}   cannot: pbmtext refuses lines over 4,999 characters")
        print(f"    {'proxy, whole process':<34}{fmt_seconds(proxy[0])}  {runs_proxy:>4}  {proxy[2] / 1024:8.1f} MB")
        print(f"    {'proxy, encode and write':<34}{fmt_seconds(proxy[1])}  {runs_proxy:>4}")
        if theirs:
            print(f"    netpbm / txt2pcx = {theirs[0] / ours[0]:.1f}x")
        print(f"    PNG / PCX = {png[0] / ours[0]:.2f}x the time, {png_bytes / pcx_size:.3f}x the size")
        print(f"    SVG / PCX = {svg[0] / ours[0]:.2f}x the time, {svg_bytes / pcx_size:.3f}x the size")
        print(f"    txt2pcx / proxy whole = {ours[0] / proxy[0]:.2f}x, "
              f"txt2pcx / proxy encode+write = {ours[0] / proxy[1]:.2f}x\n", flush=True)

    shipped_files(args, work, names)
    examples = example_sizes(args, work)
    print("\nthe shipped examples, PCX and SVG files")
    for label, pcx_bytes, svg_bytes in examples:
        print(f"    {label:<34}{pcx_bytes:>8,} bytes {svg_bytes:>8,} bytes  {svg_bytes / pcx_bytes:6.3f}x")
    definition_memory(args, work)
    zero_dot_pictures(args, work)
    verdicts = []
    shipped_interleaved(args, work, names, verdicts)
    start_up(args, work, verdicts)
    fallback_letters(args, work, verdicts)
    corpus_sizes(args, work, verdicts)
    if "b" in names:  # both read the workloads of (b)
        cell_widths(args, work, verdicts)
        sparse_canvas(args, work, results, verdicts)
    for name, r in results.items():
        if r["before"]:
            ratio = r["ours"][0] / r["before"][0]
            limit = 0.8 if name == "c" else 1.0
            verdicts.append(f"  ({name}) at most {limit}x the time before: {ratio:6.2f}x  "
                            + ("holds" if ratio <= limit else "MISSED"))
    print("\ntargets")
    for verdict in verdicts:
        print(verdict)
    verdict = lambda ok: "holds" if ok else "MISSED"
    if "a" in results and results["a"]["netpbm"]:
        ratio = results["a"]["netpbm"][0] / results["a"]["ours"][0]
        print(f"  (a) >= 5x faster than netpbm:       {ratio:7.1f}x  {verdict(ratio >= 5)}")
    if "b" in results and results["b"]["netpbm"]:
        ratio = results["b"]["netpbm"][0] / results["b"]["ours"][0]
        print(f"  (b) >= 40x faster than netpbm:      {ratio:7.1f}x  {verdict(ratio >= 40)}")
    if "c" in results:
        ours, proxy = results["c"]["ours"][0], results["c"]["proxy"][0]
        print(f"  (c) no slower than the proxy whole: {ours:7.2f} s vs {proxy:.2f} s  {verdict(ours <= proxy)}")
    if "c" in results:
        ratio = results["c"]["png"][0] / results["c"]["ours"][0]
        print(f"  (c) PNG within 2.5x the PCX run:    {ratio:7.2f}x  {verdict(ratio <= 2.5)}")
    if "c" in results:
        ratio = results["c"]["svg"][0] / results["c"]["ours"][0]
        print(f"  (c) SVG within 3x the PCX run:      {ratio:7.2f}x  {verdict(ratio <= 3)}")
    for picture, key in (("PCX", "ours"), ("PNG", "png")):
        peaks = {name: r[key][1] for name, r in results.items()}
        worst = max(peaks.values())
        print(f"  {picture} peak RSS <= 8 MB everywhere:  {worst / 1024:7.2f} MB  {verdict(worst <= 8 * 1024)}")
        if "a" in peaks and "c" in peaks:
            growth = peaks["c"] / peaks["a"] - 1
            print(f"  {picture} (a) and (c) within 10 %:        {peaks['a']} KB vs {peaks['c']} KB"
                  f" ({growth * 100:+.1f} %)  {verdict(abs(growth) <= 0.10)}")
    svg_peaks = {name: r["svg"][1] for name, r in results.items()}
    worst = max(svg_peaks.values())
    print(f"  SVG peak RSS <= 8 MB everywhere:  {worst / 1024:7.2f} MB  {verdict(worst <= 8 * 1024)}")
    if "c" in results:
        # The SVG writer holds two scanlines' runs, which grow with the width (64,000
        # dots in (c), 800 in (a)), not with the height: (c) against its first 1,000 lines.
        with open(os.path.join(work, "c.txt"), "rb") as whole, open(os.path.join(work, "c-top.txt"), "wb") as top:
            for _ in range(1000):
                top.write(whole.readline())
        _, statuses, top_peak = run_once([[args.txt2pcx, "c-top.txt", "null.svg", definition]], None, work,
                                         measure_memory=True)
        os.remove(os.path.join(work, "c-top.txt"))
        growth = svg_peaks["c"] / top_peak - 1
        print(f"  SVG (c) and its first 1,000 lines within 10 %: {top_peak} KB vs {svg_peaks['c']} KB"
              f" ({growth * 100:+.1f} %)  {verdict(abs(growth) <= 0.10 and statuses == [0])}")
    larger = [name for name, r in results.items() if r["png_size"] > r["pcx_size"]]
    print(f"  PNG files no larger than PCX files: {'none larger' if not larger else ', '.join(larger)}"
          f"  {verdict(not larger)}")
    worst = max(svg_bytes / pcx_bytes for _, pcx_bytes, svg_bytes in examples)
    print(f"  SVG of the examples <= 1.5x the PCX: {worst:6.3f}x at most  {verdict(worst <= 1.5)}")


if __name__ == "__main__":
    main()
