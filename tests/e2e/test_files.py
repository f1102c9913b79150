"""txt2pcx end to end on the files around a run: the picture replaced whole or not at
all (a link, a FIFO, a device, standard output, a file the run may not write), a
definition file that is no regular file, too large or cut off, the temporary copy of a
piped text (TMPDIR, a full temporary folder), a picture pipe closed by its reader and a
name too long for the file system."""
import os
import stat
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import OLD_PICTURE, parts_in, small_font  # noqa: E402
from support import DEFINITION_FILES, TXT2PCX, as_nobody, install_program, read, report, run, scratch, write  # noqa: E402

TEXT = b"#-#\r\n-#-\r\n"
SIZE_REPORT = report(3, 2, 4, 2, 12, 4)


class FileCase(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        self.font = write(os.path.join(self.work, "small.def"), small_font())
        self.text = write(os.path.join(self.work, "plan.txt"), TEXT)
        status, _, _ = run(TXT2PCX, "plan.txt", "alone.pcx", self.font, cwd=self.work)
        self.assertEqual(status, 0)
        self.picture = read(os.path.join(self.work, "alone.pcx"))

    def run_here(self, *parameters, **options):
        return run(TXT2PCX, *parameters, cwd=self.work, **options)

    def path(self, name):
        return os.path.join(self.work, name)


class PictureTargets(FileCase):
    """What the new picture replaces, and what is written directly."""

    def test_a_link_replaces_the_file_it_points_to(self):
        # A link to a picture, a link to a link, and a link whose file is not there yet.
        os.makedirs(self.path("pictures"))
        write(self.path("pictures/real.pcx"), OLD_PICTURE)
        os.symlink("pictures/real.pcx", self.path("link.pcx"))
        os.symlink("link.pcx", self.path("second.pcx"))
        os.symlink("pictures/new.pcx", self.path("dangling.pcx"))
        for link, target in (("link.pcx", "pictures/real.pcx"), ("second.pcx", "pictures/real.pcx"),
                             ("dangling.pcx", "pictures/new.pcx")):
            with self.subTest(link=link):
                self.assertEqual(self.run_here("plan.txt", link, self.font), (0, SIZE_REPORT, b""))
                self.assertTrue(os.path.islink(self.path(link)))
                self.assertEqual(read(self.path(target)), self.picture)
                self.assertEqual(parts_in(self.work) + parts_in(self.path("pictures")), [])

    def test_the_earlier_pictures_permissions_stay(self):
        old = write(self.path("kept.pcx"), OLD_PICTURE)
        os.chmod(old, 0o640)
        self.assertEqual(self.run_here("plan.txt", "kept.pcx", self.font), (0, SIZE_REPORT, b""))
        self.assertEqual((read(old), stat.S_IMODE(os.stat(old).st_mode)), (self.picture, 0o640))

    def test_a_picture_the_run_may_not_write_is_refused_and_kept(self):
        # A read-only picture in a folder the run may write: as before, 5, untouched.
        old = write(self.path("locked.pcx"), OLD_PICTURE)
        os.chmod(old, 0o444)
        os.chmod(self.work, 0o777)
        # A copy of the program that nobody can reach, wherever the build lies.
        program = install_program(self.path("bin"))
        done = subprocess.run(as_nobody() + [program, "plan.txt", "locked.pcx", self.font], cwd=self.work,
                              stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (5, SIZE_REPORT + b"Filename: 'locked.pcx'. File access denied.\r\n", b""))
        self.assertEqual(read(old), OLD_PICTURE)
        self.assertEqual(parts_in(self.work), [])

    def test_a_fifo_a_device_and_standard_output_are_written_directly(self):
        fifo = self.path("picture.fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(read(fifo)), daemon=True)
        reader.start()
        self.assertEqual(self.run_here("plan.txt", fifo, self.font), (0, SIZE_REPORT, b""))
        reader.join(60)
        self.assertEqual(got, [self.picture])
        self.assertEqual(self.run_here("plan.txt", "/dev/null", self.font), (0, SIZE_REPORT, b""))
        self.assertEqual(self.run_here("plan.txt", "-", self.font), (0, self.picture, SIZE_REPORT))
        # Standard output redirected to a file, by its name: written into that file.
        with open(self.path("redirected.pcx"), "wb") as out:
            out.write(OLD_PICTURE * 10)
            out.flush()
            out.seek(0)
            status, _, err = self.run_here("plan.txt", "/dev/stdout", self.font, stdout=out)
        self.assertEqual((status, err), (0, SIZE_REPORT))
        self.assertEqual(read(self.path("redirected.pcx")), self.picture)
        self.assertEqual(parts_in(self.work), [])


class DefinitionFileLimits(FileCase):
    """A definition file that is no regular file, larger than 16 MB, or cut off inside a
    record: refused with the error line of its name and a hint, the earlier picture kept."""

    NOT_REGULAR = b"is no regular file (a device, a FIFO or a pipe gives no definition file)"
    CUT_OFF = (b"ends inside a record: the file is cut off (a glyph's numbers, a pattern row's closing ' or a "
               b"code list's closing 0 are missing)")

    def test_refusals(self):
        os.mkfifo(self.path("fifo.def"))
        with open(self.path("big.def"), "wb") as big:
            big.truncate((16 << 20) + 1)
        shipped = read(DEFINITION_FILES[0])
        # Cut inside a code list, just before its closing 0, near the middle.
        write(self.path("cut.def"), shipped[:shipped.index(b" 0\r\n", len(shipped) // 2)])
        write(self.path("row.def"), b"% 1 1 #65 0 0 0 0 1 '* ' > 1 0 '**")
        rows = [
            ("/dev/./zero", 5, b"File access denied", self.NOT_REGULAR),
            ("fifo.def", 5, b"File access denied", self.NOT_REGULAR),  # refused, not waited for
            ("big.def", 100, b"Disk read error", b"is larger than 16 MB, far larger than any definition file"),
            ("cut.def", 100, b"Disk read error", self.CUT_OFF),
            ("row.def", 100, b"Disk read error", self.CUT_OFF),
        ]
        for name, status, message, hint in rows:
            with self.subTest(name):
                write(self.path("out.pcx"), OLD_PICTURE)
                self.assertEqual(self.run_here("plan.txt", "out.pcx", name, timeout=20),
                                 (status, b"Filename: '%s'. %s.\r\n" % (name.encode(), message),
                                  b"txt2pcx: %s: %s\n" % (name.encode(), hint)))
                self.assertEqual(read(self.path("out.pcx")), OLD_PICTURE)

    def test_a_file_just_under_the_limit_loads(self):
        # 16 MB of comment lines before the small font.
        comments = b"; " + b"x" * 1021 + b"\r\n"
        font = small_font()
        write(self.path("large.def"), comments * (((16 << 20) - len(font)) // len(comments)) + font)
        self.assertEqual(self.run_here("plan.txt", "large.pcx", "large.def"), (0, SIZE_REPORT, b""))
        self.assertEqual(read(self.path("large.pcx")), self.picture)


class PipedText(FileCase):
    """The copy of a piped text goes where TMPDIR says; a temporary folder that cannot
    take it is named by the error line."""

    def piped(self, environment, *parameters):
        done = subprocess.run([TXT2PCX, "-", *parameters], cwd=self.work, input=TEXT, capture_output=True,
                              env=dict(os.environ, **environment))
        return done.returncode, done.stdout, done.stderr

    def test_tmpdir(self):
        os.makedirs(self.path("spool"))
        self.assertEqual(self.piped({"TMPDIR": self.path("spool")}, "piped.pcx", self.font),
                         (0, SIZE_REPORT, b""))
        self.assertEqual(read(self.path("piped.pcx")), self.picture)
        self.assertEqual(os.listdir(self.path("spool")), [])
        # TMPDIR empty: the system's temporary folder.
        self.assertEqual(self.piped({"TMPDIR": ""}, "empty.pcx", self.font)[0], 0)
        missing = self.path("missing")
        self.assertEqual(self.piped({"TMPDIR": missing}, "missing.pcx", self.font),
                         (2, SIZE_REPORT[:0] + b"Filename: '%s'. File not found.\r\n" % missing.encode(),
                          b"txt2pcx: %s: is the temporary folder (TMPDIR) the piped text is copied into\n"
                          % missing.encode()))

    def test_a_full_temporary_folder(self):
        # A 64 KB tmpfs as TMPDIR, in a mount namespace of its own; the text is larger.
        os.makedirs(self.path("small"))
        probe = subprocess.run(["unshare", "--mount", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs small"],
                               cwd=self.work, capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        write(self.path("long.txt"), TEXT * 20000)
        write(self.path("out.pcx"), OLD_PICTURE)
        script = ('mount -t tmpfs -o size=64k tmpfs small && TMPDIR="$PWD/small" "$0" - out.pcx "$1" < long.txt')
        done = subprocess.run(["unshare", "--mount", "sh", "-c", script, TXT2PCX, self.font], cwd=self.work,
                              capture_output=True)
        small = self.path("small").encode()
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (101, b"Filename: '%s'. Disk write error.\r\n" % small,
                          b"txt2pcx: %s: the temporary folder is full: the piped text could not be copied there; "
                          b"set TMPDIR to a folder with room\n" % small))
        self.assertEqual(read(self.path("out.pcx")), OLD_PICTURE)


class PlatformErrors(FileCase):
    """EPIPE and ENAMETOOLONG have codes and messages of their own (111, 112)."""

    def test_a_closed_picture_pipe(self):
        reader, writer = os.pipe()
        os.close(reader)
        done = subprocess.run([TXT2PCX, "plan.txt", "-", self.font], cwd=self.work, stdout=writer,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        os.close(writer)
        self.assertEqual((done.returncode, done.stderr), (111, SIZE_REPORT + b"Filename: '-'. Pipe closed.\r\n"))

    def test_a_name_of_300_characters(self):
        long_name = "p" * 296 + ".pcx"
        write(self.path(long_name[:200]), OLD_PICTURE)
        for parameters, name in (([self.text, long_name, self.font], long_name),
                                 (["t" * 300, "out.pcx", self.font], "t" * 300 + ".txt"),
                                 ([self.text, "out.pcx", "d" * 300], "d" * 300 + ".def")):
            with self.subTest(name=name[:10]):
                status, out, err = self.run_here(*parameters)
                self.assertEqual(status, 112)
                self.assertTrue(out.endswith(b"Filename: '%s'. File name too long.\r\n" % name.encode()), out)
        self.assertEqual(parts_in(self.work), [])


if __name__ == "__main__":
    unittest.main()
