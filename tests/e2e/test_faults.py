"""txt2pcx end to end under real faults: a read-only file system, Ctrl-C during a long
render, and texts that change between the two passes in ways test_render.py does not
try (a full disk, a read-only file for an ordinary user and a grown or shrunk text are
there). Mounting needs root (CI runs as root); without it that test is skipped with
the reason."""
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import (HUGE_SIZE, HUGE_TEXT, OLD_PICTURE, Mount, check_pcx, decode_with_pillow,  # noqa: E402
                           huge_picture_font, interrupt_once_written, parts_in, small_font)
from support import install_program, read, report, run, run_with_text_changed, scratch, write  # noqa: E402



class FaultCase(unittest.TestCase):
    def setUp(self):
        self.root = scratch(self)
        self.program = install_program(os.path.join(self.root, "bin"))
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.work)
        self.font = write(os.path.join(self.work, "huge.def"), huge_picture_font())
        self.text = write(os.path.join(self.work, "plan.txt"), HUGE_TEXT)


class ReadOnlyFileSystem(FaultCase):
    def test_read_only_file_system(self):
        # A read-only bind mount of a writable folder: creating and truncating both fail.
        folder = os.path.join(self.root, "files")
        view = os.path.join(self.root, "read-only")
        os.makedirs(folder)
        os.makedirs(view)
        write(os.path.join(folder, "existing.pcx"), b"old contents")
        Mount(self, view, "--bind", folder)
        Mount(self, view, "-o", "remount,bind,ro")
        for name in ("new.pcx", "existing.pcx"):
            with self.subTest(name=name):
                pcx = os.path.join(view, name)
                status, out, _ = run(self.program, self.text, pcx, self.font, cwd=self.work)
                self.assertEqual(status, 150)
                self.assertTrue(out.endswith(b"Filename: '" + pcx.encode() + b"'. Disk is write-protected.\r\n"),
                                out)
        self.assertEqual(sorted(os.listdir(folder)), ["existing.pcx"])
        self.assertEqual(read(os.path.join(folder, "existing.pcx")), b"old contents")


def checker_font():
    """A dense checkerboard, every dot its own rectangle in SVG: gigabytes of document,
    where a canvas of mostly paper is written in milliseconds."""
    odd, even = b"'" + b"* " * 7 + b"*'\r\n", b"'" + b" *" * 7 + b" '\r\n"
    return (b"% 1 1\r\n#65 0 0 0 0 1\r\n" + b"'" + b" " * 15 + b"'\r\n> 0\r\n" + (odd + even) * 15 + odd
            + b"> 1 0\r\n")


class Interruption(FaultCase):
    """Ctrl-C (SIGINT, 255), SIGTERM and SIGKILL in the middle of each picture form: the
    earlier picture stays byte for byte and no part is left beside it (a killed run's
    part has no name: it is an unnamed file until it is complete)."""

    FORMS = [("out.pcx", "huge"), ("out.png", "huge"), ("out.svg", "checker")]
    SIGNALS = [(signal.SIGINT, 255), (signal.SIGTERM, -signal.SIGTERM), (signal.SIGKILL, -signal.SIGKILL)]

    def test_signals_during_a_long_render(self):
        fonts = {"huge": (self.font, HUGE_TEXT, report(17, 8, 15, 31, *HUGE_SIZE)),
                 "checker": (write(os.path.join(self.work, "checker.def"), checker_font()),
                             (b"A" * 4000 + b"\r\n") * 200, report(4000, 200, 15, 31, 4000 * 15, 200 * 31))}
        for name, kind in self.FORMS:
            font, text, size_report = fonts[kind]
            write(os.path.join(self.work, "plan.txt"), text)
            for signal_number, status in self.SIGNALS:
                with self.subTest(picture=name, signal=signal_number.name):
                    picture = write(os.path.join(self.work, name), OLD_PICTURE)
                    process = subprocess.Popen([self.program, "plan.txt", name, font], cwd=self.work,
                                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE)
                    out, err = interrupt_once_written(self, process, picture, signal_number=signal_number)
                    self.assertEqual((process.returncode, err), (status, b""))
                    # No message: at most the size report, which a buffered standard output may lose.
                    self.assertIn(out, (b"", size_report))
                    self.assertEqual(read(picture), OLD_PICTURE)
                    self.assertEqual(parts_in(self.work), [])


class TextChangesBetweenPasses(unittest.TestCase):
    """The text is rewritten between the passes (run_with_text_changed). Written to in
    place, it is no one version of the text: the run ends with 110 and the earlier
    picture stays. Saved as a new file renamed over it, the run draws the version it
    measured, which it still holds open."""

    FIRST = b"#-#-#\r\n-#-#-\r\n#-#-#\r\n"
    CHANGED = b"Filename: 'plan.txt'. Text changed while it was drawn.\r\n"
    HINT = b"txt2pcx: plan.txt: was written to while it was drawn; the picture was not replaced\n"
    CHANGES = [
        ("lines are added", FIRST + b"#####\r\n" * 50),
        ("the file empties", b""),
        # LF alone ends no line: one line of 17 characters where three of 5 were measured
        ("lines lose their CRs", b"#-#-#\n-#-#-\n#-#-#"),
        ("the same size, other bytes", FIRST.replace(b"#", b"-")),
    ]

    def setUp(self):
        self.root = scratch(self)
        self.program = install_program(os.path.join(self.root, "bin"))
        # A relative definition file would be looked up beside the program.
        self.font = write(os.path.join(self.root, "small.def"), small_font())
        self.pcx = os.path.join(self.root, "out.pcx")

    def run_changed(self, second, by_rename=False):
        text = write(os.path.join(self.root, "plan.txt"), self.FIRST)
        write(self.pcx, OLD_PICTURE)
        return run_with_text_changed(self, [self.program, "plan.txt", "out.pcx", self.font], self.root, text,
                                     second, by_rename=by_rename)

    def test_a_text_written_to_in_place(self):
        for what, second in self.CHANGES:
            with self.subTest(what):
                self.assertEqual(self.run_changed(second), (110, report(5, 3, 4, 2, 20, 6) + self.CHANGED, self.HINT))
                self.assertEqual(read(self.pcx), OLD_PICTURE)
                self.assertEqual(parts_in(self.root), [])

    def test_a_text_saved_by_rename(self):
        alone = os.path.join(self.root, "alone.txt")
        write(alone, self.FIRST)
        self.assertEqual(run(self.program, alone, "alone.pcx", self.font, cwd=self.root)[0], 0)
        for what, second in self.CHANGES:
            with self.subTest(what):
                self.assertEqual(self.run_changed(second, by_rename=True), (0, report(5, 3, 4, 2, 20, 6), b""))
                self.assertEqual(read(self.pcx), read(os.path.join(self.root, "alone.pcx")))


if __name__ == "__main__":
    unittest.main()
