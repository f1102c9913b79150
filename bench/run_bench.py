#!/usr/bin/python3
# The benchmark: txt2pcx, the netpbm pipeline (pbmtext | ppmtopcx) and the physical-limit
# proxy on the three workloads, run side by side; prints medians, ratios, peak memory
# and whether the targets hold. Figures, not tests: it exits 0 whatever they are,
# unless a tool fails or txt2pcx's image differs from the proxy's.
#
#   run_bench.py --txt2pcx BIN --proxy BIN --work DIR [--runs-scale F] [--only a,b,c]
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


def run_once(argvs, stdin_path, stdout_path, cwd):
    """Runs a pipeline of commands and reaps each process itself; returns (wall seconds,
    the largest process's peak RSS in KB, exit statuses). The peak is ru_maxrss from
    wait4, the figure GNU time prints as %M."""
    start = time.perf_counter()
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    procs, previous = [], stdin
    for index, argv in enumerate(argvs):
        last = index == len(argvs) - 1
        proc = subprocess.Popen(argv, cwd=cwd, stdin=previous,
                                stdout=stdout if last else subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        if index > 0:
            previous.close()
        previous = proc.stdout
        procs.append(proc)
    peak, statuses = 0, []
    for proc in procs:
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        statuses.append(proc.returncode)
        peak = max(peak, usage.ru_maxrss)
    wall = time.perf_counter() - start
    if stdin is not subprocess.DEVNULL:
        stdin.close()
    if stdout is not subprocess.DEVNULL:
        stdout.close()
    return wall, peak, statuses


def gnu_time_peak(argv, cwd, stdin_path=None):
    """Peak RSS in KB as GNU time reports it (%M), for the cross-check."""
    report = os.path.join(cwd, "gnu-time.out")
    with open(stdin_path or os.devnull, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, cwd=cwd,
                       stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def median_run(count, argvs, stdin_path, cwd, label):
    walls, peaks = [], []
    for _ in range(count):
        wall, peak, statuses = run_once(argvs, stdin_path, None, cwd)
        if any(statuses):
            sys.exit(f"{label}: exit statuses {statuses}")
        walls.append(wall)
        peaks.append(peak)
    return statistics.median(walls), max(peaks)


def proxy_runs(count, proxy, work, name):
    walls, encodes, peaks = [], [], []
    for _ in range(count):
        start = time.perf_counter()
        proc = subprocess.Popen([proxy, f"{name}.txt", "vga8.glyphs"], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        walls.append(time.perf_counter() - start)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"proxy failed on {name}: {proc.stderr.read().decode()}")
        fields = dict(item.split("=") for item in out.decode().split()[1:])
        encodes.append(float(fields["encode_write_s"]))
        peaks.append(usage.ru_maxrss)
    return statistics.median(walls), statistics.median(encodes), max(peaks)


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


def fmt_seconds(value):
    return f"{value * 1000:9.1f} ms" if value < 10 else f"{value:9.2f} s "


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--txt2pcx", required=True)
    parser.add_argument("--proxy", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", default="a,b,c")
    parser.add_argument("--runs-scale", type=float, default=1.0)
    args = parser.parse_args()
    args.txt2pcx = os.path.abspath(args.txt2pcx)
    args.proxy = os.path.abspath(args.proxy)
    work = os.path.abspath(args.work)
    names = args.only.split(",")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_workloads.py"), work,
                    "--only", args.only], check=True)
    null_pcx = os.path.join(work, "null.pcx")  # txt2pcx appends .pcx to a name without '.'
    if not os.path.islink(null_pcx):
        if os.path.lexists(null_pcx):
            os.remove(null_pcx)
        os.symlink("/dev/null", null_pcx)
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
        pcx_size = check_same_image(args, work, name) if name != "c" else None
        ours = median_run(runs_ours, [[args.txt2pcx, f"{name}.txt", "null.pcx", definition]],
                          None, work, f"txt2pcx {name}")
        proxy = proxy_runs(runs_proxy, args.proxy, work, name)
        theirs = None
        if runs_netpbm and netpbm:
            theirs = median_run(runs_netpbm,
                                [["pbmtext", "-font", "vga8.bdf", "-nomargins"], ["ppmtopcx"]],
                                os.path.join(work, f"{name}-lf.txt"), work, f"netpbm {name}")
        results[name] = dict(ours=ours, proxy=proxy, netpbm=theirs, pcx_size=pcx_size,
                             runs=(runs_ours, runs_netpbm, runs_proxy))
        print(f"({name}) {columns} x {lines} characters, {columns * 8} x {lines * 8} dots"
              + (f"; txt2pcx's file ({pcx_size} bytes) equals the proxy's byte for byte" if pcx_size else ""))
        print(f"    {'tool':<34}{'median':>12}  {'runs':>4}  {'peak RSS':>10}")
        print(f"    {'txt2pcx':<34}{fmt_seconds(ours[0])}  {runs_ours:>4}  {ours[1] / 1024:8.1f} MB")
        if theirs:
            print(f"    {'pbmtext | ppmtopcx':<34}{fmt_seconds(theirs[0])}  {runs_netpbm:>4}  {theirs[1] / 1024:8.1f} MB")
        elif name == "c":
            print(f"    {'pbmtext | ppmtopcx':<34}   cannot: pbmtext refuses lines over 4,999 characters")
        print(f"    {'proxy, whole process':<34}{fmt_seconds(proxy[0])}  {runs_proxy:>4}  {proxy[2] / 1024:8.1f} MB")
        print(f"    {'proxy, encode and write':<34}{fmt_seconds(proxy[1])}  {runs_proxy:>4}")
        if theirs:
            print(f"    netpbm / txt2pcx = {theirs[0] / ours[0]:.1f}x")
        print(f"    txt2pcx / proxy whole = {ours[0] / proxy[0]:.2f}x, "
              f"txt2pcx / proxy encode+write = {ours[0] / proxy[1]:.2f}x\n", flush=True)

    print("GNU time %M cross-check of txt2pcx's peak RSS: " + ", ".join(
        f"({name}) {gnu_time_peak([args.txt2pcx, f'{name}.txt', 'null.pcx', definition], work)} KB"
        for name in names))
    print("\ntargets")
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
    peaks = {name: r["ours"][1] for name, r in results.items()}
    worst = max(peaks.values())
    print(f"  peak RSS <= 8 MB on every workload: {worst / 1024:7.2f} MB  {verdict(worst <= 8 * 1024)}")
    if "a" in peaks and "c" in peaks:
        growth = peaks["c"] / peaks["a"] - 1
        print(f"  (a) and (c) within 10 %:            {peaks['a']} KB vs {peaks['c']} KB ({growth * 100:+.1f} %)"
              f"  {verdict(abs(growth) <= 0.10)}")


if __name__ == "__main__":
    main()
