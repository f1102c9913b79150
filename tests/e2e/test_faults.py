"""txt2pcx end to end under real faults: a read-only file system, Ctrl-C during a long
render, and texts that change between the two passes in ways test_render.py does not
try (a full disk, a read-only file for an ordinary user and a grown or shrunk text are
there). Mounting needs root (CI runs as root); without it that test is skipped with
the reason."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import (HUGE_SIZE, HUGE_TEXT, Mount, check_pcx, decode_with_pillow,  # noqa: E402
                           huge_picture_font, interrupt_once_written, small_font)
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


class Interruption(FaultCase):
    def test_ctrl_c_during_a_long_render(self):
        pcx = os.path.join(self.work, "out.pcx")
        process = subprocess.Popen([self.program, "plan.txt", "out.pcx", self.font], cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = interrupt_once_written(self, process, pcx)
        self.assertEqual(process.returncode, 255)
        # No message: at most the size report, which a buffered standard output may lose.
        self.assertIn(out, (b"", report(17, 8, 15, 31, *HUGE_SIZE)))
        self.assertEqual(err, b"")
        data = read(pcx)
        width, height, lines = check_pcx(self, data, complete=False)
        self.assertEqual((width, height), HUGE_SIZE)
        self.assertLess(lines, height)


class TextChangesBetweenPasses(unittest.TestCase):
    """The text is rewritten between the passes (run_with_text_changed). The picture
    keeps the size the first pass measured, nothing is written outside the ring (the
    sanitized build runs these too), and the file agrees with its header."""

    FIRST = b"#-#-#\r\n-#-#-\r\n#-#-#\r\n"
    CHANGES = [
        ("lines are added", FIRST + b"#####\r\n" * 50),
        ("the file empties", b""),
        # LF alone ends no line: one line of 17 characters where three of 5 were measured
        ("lines lose their CRs", b"#-#-#\n-#-#-\n#-#-#"),
    ]

    def test_changed_text(self):
        for what, second in self.CHANGES:
            with self.subTest(what):
                root = scratch(self)
                program = install_program(os.path.join(root, "bin"))
                # A relative definition file would be looked up beside the program.
                font = write(os.path.join(root, "small.def"), small_font())
                text = write(os.path.join(root, "plan.txt"), self.FIRST)
                status, out, _ = run_with_text_changed(self, [program, "plan.txt", "out.pcx", font], root, text,
                                                       second)
                self.assertEqual((status, out), (0, report(5, 3, 4, 2, 20, 6)))
                pcx = os.path.join(root, "out.pcx")
                self.assertEqual(check_pcx(self, read(pcx)), (20, 6, 6))
                size, _ = decode_with_pillow(pcx)
                self.assertEqual(size, (20, 6))


if __name__ == "__main__":
    unittest.main()
