"""txt2pcx end to end where its surroundings are unusual: a text that is not a regular
file, a start directory renamed during the run or removed before it, runs that write
one picture at the same time, a file-size limit, and a picture with no dots. In each
the program either writes the whole picture or ends with its line and status, never
with status 0 and a wrong picture."""
import functools
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import (HUGE_TEXT, OLD_PICTURE, decode_with_pillow, huge_picture_font, part_written,  # noqa: E402
                           parts_in, random_text, small_font)
from support import install_program, read, report, run, run_with_font_held_back, scratch, write  # noqa: E402


class Setting(unittest.TestCase):
    """A program, the small font by its full name, and a text in the start directory."""

    def setUp(self):
        self.root = scratch(self)
        self.program = install_program(os.path.join(self.root, "bin"))
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.work)
        self.font = write(os.path.join(self.root, "small.def"), small_font())

    def picture(self, text, name="regular.pcx"):
        """(status, output, picture) of a run on text as a regular file."""
        path = write(os.path.join(self.work, "regular.txt"), text)
        status, out, _ = run(self.program, path, name, self.font, cwd=self.work)
        return status, out, read(os.path.join(self.work, name))


class TextThatIsNotARegularFile(Setting):
    """A pipe gives its bytes once: the text is copied on opening and both passes read the
    copy. Each source gives what the same text gives as a regular file; the text is more
    than one 16384-byte buffer, so the copy takes several reads."""

    TEXT = random_text(1, 60, 300)

    def test_pipe_fifo_and_process_substitution(self):
        expected = self.picture(self.TEXT)
        self.assertEqual(expected[:2], (0, report(60, 300, 4, 2, 240, 600)))
        fifo = os.path.join(self.work, "plan.fifo")  # with a '.': no ".txt" is added
        os.mkfifo(fifo)
        feeder = threading.Thread(target=write, args=(fifo, self.TEXT), daemon=True)
        feeder.start()
        # <(...) names /dev/fd/N, which has no '.': the function puts one into the path.
        substitution = ('font=$1; render() { "$0" "${1%/*}/./${1##*/}" out.pcx "$font"; }; '
                        'render <(cat "$2")')
        runs = {
            "pipe": [self.program, "/dev/./stdin", "out.pcx", self.font],
            "FIFO": [self.program, "plan.fifo", "out.pcx", self.font],
            "process substitution": ["bash", "-c", substitution, self.program, self.font,
                                     write(os.path.join(self.root, "source.txt"), self.TEXT)],
        }
        for what, command in runs.items():
            with self.subTest(what):
                done = subprocess.run(command, cwd=self.work, input=self.TEXT, capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, expected[1], b""))
                self.assertEqual(read(os.path.join(self.work, "out.pcx")), expected[2])
                os.remove(os.path.join(self.work, "out.pcx"))
        feeder.join(timeout=10)


class StartDirectory(Setting):
    """The way back from the program's directory leads to the directory the run started
    in, whatever has become of its name, and never to "/"."""

    def test_a_start_directory_renamed_during_the_run_is_where_the_picture_goes(self):
        # The definition file is held back by a lease: the run waits in the definition
        # phase, in the program's directory, while the start directory gets another name.
        write(os.path.join(self.work, "plan.txt"), b"#-#\r\n")
        held = os.path.join(self.root, "wait.def")
        moved = self.work + "-moved"

        def rename_start_directory(process):
            os.rename(self.work, moved)

        start = functools.partial(subprocess.Popen, [self.program, "plan.txt", "out.pcx", held], cwd=self.work,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(run_with_font_held_back(held, small_font(), start, rename_start_directory),
                         (0, report(3, 1, 4, 2, 12, 2), b""))
        size, _ = decode_with_pillow(os.path.join(moved, "out.pcx"))
        self.assertEqual(size, (12, 2))

    def test_a_removed_start_directory_fails_at_the_first_create(self):
        # Started in a directory that is gone: its name is reported as "/", and the run
        # goes back into the removed directory, not to "/".
        text = write(os.path.join(self.root, "plan.txt"), b"#-#\r\n")
        pcx = "txt2pcx-removed-start-%d.pcx" % os.getpid()
        self.addCleanup(lambda: os.path.exists("/" + pcx) and os.remove("/" + pcx))
        gone = os.path.join(self.root, "gone")
        os.makedirs(gone)
        done = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" "$3" "$4" "$5"', "sh", gone,
                               self.program, text, pcx, self.font], stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (2, report(3, 1, 4, 2, 12, 2) + b"Filename: '%s'. File not found.\r\n" % pcx.encode(), b""))
        self.assertFalse(os.path.exists("/" + pcx))


class ConcurrentWriters(Setting):
    """Runs that write one picture name each write a part of their own and rename it
    over the picture: the file is always one run's whole picture (the last rename wins),
    no run waits for another, and no part is left."""

    def test_a_stopped_run_holds_nothing(self):
        # A run stopped in the middle of a huge picture (kill -STOP): another run writes
        # the name at once, and the stopped run, killed, leaves its part nowhere.
        font = write(os.path.join(self.root, "huge.def"), huge_picture_font())
        write(os.path.join(self.work, "huge.txt"), HUGE_TEXT)
        stopped = subprocess.Popen([self.program, "huge.txt", "out.pcx", font], cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not part_written(stopped.pid, self.work, 4096):
                self.assertIsNone(stopped.poll(), "the huge picture was done before it could be stopped")
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.001)
            stopped.send_signal(signal.SIGSTOP)
            status, out, expected = self.picture(random_text(2, 40, 20), "alone.pcx")
            self.assertEqual(run(self.program, "regular.txt", "out.pcx", self.font, cwd=self.work), (0, out, b""))
            self.assertEqual(read(os.path.join(self.work, "out.pcx")), expected)
        finally:
            stopped.kill()
            stopped.wait()
        self.assertEqual(read(os.path.join(self.work, "out.pcx")), expected)
        self.assertEqual(parts_in(self.work), [])

    def test_sixteen_runs_writing_one_name(self):
        # Texts of different sizes, so that a run that wrote into another's picture would
        # leave a file that is none of them.
        texts = [random_text(10 + k, 250, 200 + 60 * k) for k in range(16)]
        pictures = [self.picture(text, "alone.pcx")[2] for text in texts]
        for k, text in enumerate(texts):
            write(os.path.join(self.work, "plan%d.txt" % k), text)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                runs = [subprocess.Popen([self.program, "plan%d.txt" % k, "out.pcx", self.font], cwd=self.work,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
                        for k in range(16)]
                self.assertEqual([process.wait(timeout=120) for process in runs], [0] * 16)
                self.assertTrue(read(os.path.join(self.work, "out.pcx")) in pictures,
                                "the file is none of the sixteen pictures")
                self.assertEqual(parts_in(self.work), [])


class FileSizeLimit(Setting):
    """Under a file-size limit (ulimit -f) the write that reaches it stores what fits and
    the next fails: both are a short write, 101, with the line naming the PCX file; the
    part goes and the earlier picture stays."""

    def test_limits(self):
        text = write(os.path.join(self.work, "plan.txt"), random_text(3, 200, 100))
        status, out, whole = self.picture(read(text), "whole.pcx")
        self.assertGreater(len(whole), 20000)
        # Inside the header, right after it (the first scanline fails at once), inside a
        # scanline.
        for limit in (100, 128, 5000):
            with self.subTest(limit=limit):
                pcx = write(os.path.join(self.work, "out.pcx"), OLD_PICTURE)
                done = subprocess.run(["prlimit", "--fsize=%d" % limit, self.program, "plan.txt", "out.pcx",
                                       self.font], cwd=self.work, stdin=subprocess.DEVNULL, capture_output=True)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (101, out + b"Filename: 'out.pcx'. Disk write error.\r\n", b""))
                self.assertEqual(read(pcx), OLD_PICTURE)
                self.assertEqual(parts_in(self.work), [])


class PictureWithNoDots(Setting):
    """Cells 0 dots wide or 0 dots high: the picture is its header alone, and the run
    does none of the per-cell work of a wide canvas (bench/ times it)."""

    # Both pitches 255 and an extent of -90..90 each way make 3 lines of 255 characters
    # (771 bytes) a canvas of 64,951 by 691 cells.
    EXTENT = b"% 255 255 #1 1 0 -90 90 #2 -90 90 1 0 "
    ROWS = [
        ("0 dots wide", EXTENT + b"'' " * 31 + b"> 0", (0, 31), (0, 691 * 31)),
        ("0 dots high", EXTENT + b"> 0", (0, 0), (0, 0)),
    ]

    def test_the_header_alone(self):
        text = write(os.path.join(self.work, "plan.txt"), (b"x" * 255 + b"\r\n") * 3)
        for what, font, dots, size in self.ROWS:
            with self.subTest(what):
                font_path = write(os.path.join(self.root, "nodots.def"), font)
                status, out, _ = run(self.program, text, "out.pcx", font_path, cwd=self.work)
                self.assertEqual((status, out), (0, report(255, 3, *dots, *size)))
                header = read(os.path.join(self.work, "out.pcx"))
                self.assertEqual(header, pcx_header(*size, 255 * dots[0] * 20, 255 * dots[1] * 20))


def pcx_header(width, height, horizontal, vertical):
    """The 128 bytes of a one-bit PCX header, built field by field."""
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 1])
    for offset, value in ((8, width - 1), (10, height - 1), (12, horizontal), (14, vertical),
                          (66, (width + 7) // 8), (68, 1)):
        header[offset:offset + 2] = (value & 0xFFFF).to_bytes(2, "little")
    header[19:22] = b"\xff\xff\xff"
    header[65] = 1
    return bytes(header)


def wait_until_open(test, process, path):
    """Waits until the process holds path open."""
    deadline = time.monotonic() + 60
    folder = "/proc/%d/fd" % process.pid
    while True:
        test.assertIsNone(process.poll(), "the program ended before it opened " + path)
        test.assertLess(time.monotonic(), deadline)
        try:
            if any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder)):
                return
        except OSError:
            pass
        time.sleep(0.001)


if __name__ == "__main__":
    unittest.main()
