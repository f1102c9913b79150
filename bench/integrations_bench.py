#!/usr/bin/python3
# The pandoc filter's benchmark: one document of 500 diagrams built with pandoc without
# the filter, with a filter that only starts an empty process (`true`) for each block
# (the floor for any filter that runs a program), with the txt2pcx filter cold (no
# pictures yet) and warm (every picture cached). Prints medians of interleaved runs and
# whether the targets hold. Figures, not tests: it exits 0 whatever they are, unless a
# build fails or draws the wrong number of pictures.
#
#   integrations_bench.py --txt2pcx BIN --work DIR [--runs N] [--diagrams N] [--filter LUA]
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FILTER = os.path.join(os.path.dirname(HERE), "integrations", "pandoc", "txt2pcx.lua")
EMPTY_PROCESS_FILTER = """function CodeBlock(block)
  if block.classes:includes("txt2pcx") then pandoc.pipe("true", {}, "") end
end
"""


def diagram(index):
    """A box-and-arrow diagram of 44 columns by 9 lines, different for every index."""
    label = "step %d" % index
    return "\n".join([
        "+------------+        +-----------------+",
        "| %-10s |------->| next: %-9d |" % (label, index + 1),
        "+------------+        +-----------------+",
        "      |                        |",
        "      v                        v",
        "  .--------.   yes    +-----------------+",
        "  | ok? %3d|--------->| done            |" % (index % 1000),
        "  '--------'          +-----------------+",
        "      | no: retry %d" % index,
    ])


def write_document(path, count):
    parts = ["# %d diagrams\n" % count]
    for index in range(count):
        parts.append("## Diagram %d\n\nSome text before the picture.\n\n```txt2pcx\n%s\n```\n"
                     % (index, diagram(index)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))


def build(work, filters, env):
    argv = ["pandoc", "document.md", "-o", "document.html"]
    for lua in filters:
        argv += ["--lua-filter", lua]
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0 or done.stderr:
        sys.exit("pandoc failed or warned:\n" + done.stderr.decode())
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--txt2pcx", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--diagrams", type=int, default=500)
    parser.add_argument("--filter", default=FILTER, help="another version of the filter")
    options = parser.parse_args()
    txt2pcx_filter = os.path.abspath(options.filter)
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_document(os.path.join(work, "document.md"), options.diagrams)
    empty = os.path.join(work, "empty-process.lua")
    with open(empty, "w") as f:
        f.write(EMPTY_PROCESS_FILTER)
    env = dict(os.environ, TXT2PCX=os.path.abspath(options.txt2pcx))
    pictures = os.path.join(work, "txt2pcx-images")

    times = {"none": [], "empty": [], "cold": [], "warm": []}
    for _ in range(options.runs):
        times["none"].append(build(work, [], env))
        times["empty"].append(build(work, [empty], env))
        shutil.rmtree(pictures, ignore_errors=True)
        times["cold"].append(build(work, [txt2pcx_filter], env))
        if len(os.listdir(pictures)) != options.diagrams:
            sys.exit("the cold build drew %d pictures" % len(os.listdir(pictures)))
        times["warm"].append(build(work, [txt2pcx_filter], env))
    median = {name: statistics.median(values) for name, values in times.items()}

    print("pandoc, %d diagrams, medians of %d interleaved runs:" % (options.diagrams, options.runs))
    for name, title in [("none", "without the filter"), ("empty", "empty-process filter (true)"),
                        ("cold", "txt2pcx filter, cold"), ("warm", "txt2pcx filter, warm")]:
        print("  %-30s %6.3f s" % (title, median[name]))
    cold_ratio = median["cold"] / median["empty"]
    warm_extra = median["warm"] - median["none"]
    print("cold / empty-process: %.2fx (target at most 1.3x: %s)"
          % (cold_ratio, "holds" if cold_ratio <= 1.3 else "missed"))
    print("warm - without the filter: %+.3f s (target at most +0.1 s: %s)"
          % (warm_extra, "holds" if warm_extra <= 0.1 else "missed"))
    print("per diagram: cold %.2f ms, empty process %.2f ms, warm %.3f ms"
          % tuple(1000 * (median[name] - median["none"]) / options.diagrams
                  for name in ("cold", "empty", "warm")))


if __name__ == "__main__":
    main()
