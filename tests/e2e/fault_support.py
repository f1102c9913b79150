"""What the fault tests share: fonts that make big pictures from small texts, a strict
reading of a PCX file against its own header, mounts, a disk that fills, an interrupt
while the picture is written, and address-space limits."""
import os
import random
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import DEFINITION_FILES, TXT2PCX, read, report, run, write  # noqa: E402


def huge_picture_font():
    """15 x 31 dots per cell and both pitches 255: 17 characters by 8 lines make a
    picture of 61,215 x 55,366 dots, seconds of work from a text of 150 bytes. 'A' is a
    cell of stripes; every other cell is blank."""
    blank = b"'" + b" " * 15 + b"'\r\n"
    stripes = b"'" + b"* " * 7 + b"*'\r\n"
    return b"% 255 255\r\n#65 0 0 0 0 1\r\n" + blank * 31 + b"> 0\r\n" + stripes * 31 + b"> 1 0\r\n"


HUGE_TEXT = (b"A" * 17 + b"\r\n") * 8
HUGE_SIZE = (255 * 16 + 1) * 15, (255 * 7 + 1) * 31  # widthDots, heightDots


def small_font():
    """4 x 2 dots, one cell per character: '#' is solid, everything else blank."""
    return b"'    '\r\n'    '\r\n> 0\r\n#35 0 0 0 0 1\r\n'****'\r\n'****'\r\n> 1 0\r\n"


def random_text(seed, columns, lines):
    """'#' and '-' at random: with the small font every byte of the picture is one of four
    values, so it hardly compresses and its scanlines tell the texts apart."""
    rng = random.Random(seed)
    return b"".join(bytes(rng.choice(b"#-") for _ in range(columns)) + b"\r\n" for _ in range(lines))


def check_pcx(test, data, complete=True):
    """Reads the file as its header describes it. A complete file holds exactly
    heightDots scanlines, each decoding to bytesPerLine bytes with no run crossing its
    end, and nothing after them. A partial file (complete=False) is a prefix of one:
    whole scanlines, then possibly the start of one more. Returns (width, height,
    scanlines found)."""
    test.assertGreaterEqual(len(data), 128, "no complete header")
    test.assertEqual(data[:4], bytes([10, 5, 1, 1]))
    width = (int.from_bytes(data[8:10], "little") + 1) & 0xFFFF
    height = (int.from_bytes(data[10:12], "little") + 1) & 0xFFFF
    bytes_per_line = int.from_bytes(data[66:68], "little")
    test.assertEqual(bytes_per_line, (width + 7) // 8)
    pos, lines = 128, 0
    while lines < height and pos < len(data):
        decoded = 0
        while decoded < bytes_per_line:
            if pos >= len(data):
                test.assertFalse(complete, f"scanline {lines} ends after {decoded} bytes")
                return width, height, lines
            item = data[pos]
            pos += 1
            count = 1
            if item >= 0xC0:
                count = item - 0xC0
                test.assertGreater(count, 0, f"a count of 0 in scanline {lines}")
                if pos >= len(data):
                    test.assertFalse(complete, "a count byte at the end")
                    return width, height, lines
                pos += 1
            decoded += count
            test.assertLessEqual(decoded, bytes_per_line, f"a run crosses the end of scanline {lines}")
        lines += 1
    if complete:
        test.assertEqual(lines, height, "fewer scanlines than the header says")
        test.assertEqual(pos, len(data), "bytes after the last scanline")
    return width, height, lines


def decode_with_pillow(path):
    from PIL import Image
    Image.MAX_IMAGE_PIXELS = None
    with Image.open(path) as image:
        image.load()
        return image.size, image.copy()


class Mount:
    """A file system mounted for one test; unmounted (lazily, so a test that failed
    with a file open still cleans up) when the test ends."""

    def __init__(self, test, target, *mount_arguments):
        self.target = target
        done = subprocess.run(["mount", *mount_arguments, target], capture_output=True)
        if done.returncode != 0:
            test.skipTest("cannot mount here (needs root and mount rights): "
                          + done.stderr.decode(errors="replace").strip())
        test.addCleanup(subprocess.run, ["umount", "-l", target], capture_output=True)


OLD_PICTURE = b"the picture of an earlier run"


def parts_in(folder):
    """The parts of pictures in folder: the hidden, uniquely named files a run writes
    its picture into before it renames one over the picture."""
    return [name for name in os.listdir(folder) if ".txt2pcx-" in name]


def run_on_a_small_disk(test, work, program, parameters, picture):
    """Runs program with parameters in work, where the folder small/ is a 64 KB tmpfs of
    a mount namespace of its own (root may mount one there) that holds the picture of
    an earlier run (OLD_PICTURE) as small/<picture>; what the run left there is copied
    out to work/partial, and the names in small/ to work/listing, before the namespace
    goes. Skips the test where no tmpfs can be mounted. Returns the finished process."""
    os.makedirs(os.path.join(work, "small"), exist_ok=True)
    mount = "mount -t tmpfs -o size=64k tmpfs small 2>/dev/null || exit 222; "
    probe = subprocess.run(["unshare", "--mount", "sh", "-c", mount + "exit 0"], cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        test.skipTest("no tmpfs can be mounted here")
    script = (mount + 'printf "%s" > "small/%s"; "$0" "$@"; status=$?; cp "small/%s" partial; ls -A small > listing; '
              "exit $status" % (OLD_PICTURE.decode(), picture, picture))
    return subprocess.run(["unshare", "--mount", "sh", "-c", script, program, *parameters], cwd=work,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def check_old_picture_kept_on_a_small_disk(test, work, picture):
    """After run_on_a_small_disk: the earlier picture is there byte for byte, and no part."""
    test.assertEqual(read(os.path.join(work, "partial")), OLD_PICTURE)
    test.assertEqual(read(os.path.join(work, "listing")), picture.encode() + b"\n")


def fill_a_small_disk(test, extension):
    """Draws random strokes on 300 lines with the default definition file into
    small/o<extension> on a 64 KB disk that holds an earlier picture of that name (101,
    and the earlier picture stays, with no part beside it), then whole into
    whole<extension> (the test's run_here), which is larger than the disk."""
    picker = random.Random(5)
    write(os.path.join(test.work, "t.txt"),
          b"".join(bytes(picker.choice(b"-|+ ") for _ in range(300)) + b"\r\n" for _ in range(300)))
    font = DEFINITION_FILES[0]
    picture = "o" + extension
    done = run_on_a_small_disk(test, test.work, TXT2PCX, ["t.txt", "small/" + picture, font], picture)
    size_report = report(300, 300, 8, 16, 2432, 4832)
    test.assertEqual((done.returncode, done.stdout, done.stderr),
                     (101, size_report + b"Filename: 'small/%s'. Disk write error.\r\n" % picture.encode(), b""))
    check_old_picture_kept_on_a_small_disk(test, test.work, picture)
    test.assertEqual(test.run_here("whole" + extension, font=font), (0, size_report, b""))
    test.assertGreater(len(read(os.path.join(test.work, "whole" + extension))), 65536)


def part_written(pid, folder, size):
    """True once the process holds a file of folder open (its picture's part, named or
    not) that holds more than size bytes."""
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            try:
                link = os.readlink(os.path.join(fds, fd))
                if os.path.dirname(link) == folder and os.stat(os.path.join(fds, fd)).st_size > size:
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def interrupt_once_written(test, process, path, size=4096, signal_number=signal.SIGINT):
    """Sends the signal (SIGINT: Ctrl-C) to the process once the part of the picture at
    path holds more than size bytes; returns (standard output, standard error) of the
    ended process."""
    deadline = time.monotonic() + 60
    while not part_written(process.pid, os.path.dirname(path), size):
        test.assertIsNone(process.poll(), "the render ended before it could be interrupted")
        test.assertLess(time.monotonic(), deadline)
        time.sleep(0.001)
    process.send_signal(signal_number)
    return process.communicate(timeout=10)


def address_space_limit(limit):
    """A preexec function that caps the child's address space at limit bytes."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def smallest_working_limit(test, program, parameters, cwd, low=1 << 20, high=1 << 30):
    """The smallest address-space cap (to 64 KB) under which the run still ends with 0."""
    status = run(program, *parameters, cwd=cwd, preexec=address_space_limit(high))[0]
    test.assertEqual(status, 0, "the run fails even with 1 GB of address space")
    while high - low > 64 << 10:
        middle = (low + high) // 2
        if run(program, *parameters, cwd=cwd, preexec=address_space_limit(middle))[0] == 0:
            high = middle
        else:
            low = middle
    return high
