"""txt2pcx.exe under Wine: the command line, its messages and exit statuses, the drive
rules of Windows, and pictures that are byte for byte those of the host build.

TXT2PCX_EXE is the Windows program, TXT2PCX the host program to compare with."""
import functools
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
sys.path.insert(0, HERE)
from fault_support import OLD_PICTURE, Mount, random_text, small_font  # noqa: E402
from command_line_cases import (PARAMETER_ERROR, check_help, check_parameter_row, check_unix_tool_row,  # noqa: E402
                                font_of_width, install_for_command_lines, parameter_rows,
                                short_command_lines, unix_tool_files, unix_tool_rows)
from support import (DEMO_FONT, SOURCE_DIR, read, remove_all_but, report, run_with_font_held_back,  # noqa: E402
                     scratch, write)
from text_forms import equivalence_table  # noqa: E402
from wine import WinePrefix, windows_path  # noqa: E402

import test_driver  # noqa: E402

EXE = os.environ.get("TXT2PCX_EXE", "")
HOST = os.environ.get("TXT2PCX", "")
wine = None


def setUpModule():
    global wine
    if not os.path.isfile(EXE):
        raise RuntimeError("no txt2pcx.exe at TXT2PCX_EXE=%r: build it with scripts/build-windows.sh" % EXE)
    wine = WinePrefix()


def tearDownModule():
    if wine is not None:
        wine.close()


def install_exe(folder, name="txt2pcx.exe", definition=None):
    """Copies txt2pcx.exe into folder under name, with its default definition file;
    returns the program's Windows name."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(EXE, os.path.join(folder, name))
    if definition is not None:
        write(os.path.join(folder, name[:name.rfind(".")] + ".def"), definition)
    return windows_path(os.path.join(folder, name))


class CommandLine(unittest.TestCase):
    def setUp(self):
        root = install_for_command_lines(self, install_exe)
        os.makedirs(os.path.join(root, "elsewhere"))
        self.absolute = windows_path(write(os.path.join(root, "elsewhere", "third.def"), font_of_width(4)))

    def run_here(self, *parameters, cwd=None):
        return wine.run(self.program, *parameters, cwd=cwd or self.work)

    def test_syntax_lines_and_version(self):
        for parameters, status, out in short_command_lines():
            with self.subTest(parameters=parameters):
                result = self.run_here(*parameters)
                if out is None:
                    check_help(self, result[1])
                    out = result[1]
                self.assertEqual(result, (status, out, b""))
        for name, shown in [("Draw.it", b"DRAW"), ("TXT2PCX.EXE", b"TXT2PCX"), ("my.tool.exe", b"MY.TOOL")]:
            with self.subTest(name=name):
                renamed = install_exe(self.bin, name=name)
                self.assertEqual(wine.run(renamed, cwd=self.work)[1],
                                 b"Syntax:\r\n  %s infile.txt pcxfile.pcx [deffile.def] [/i]\r\n" % shown)
        self.assertEqual(os.listdir(self.work), ["plan.txt"])

    def test_parameters_after_the_first_two(self):
        # No Windows file name begins with '/': every such parameter is an option.
        rows = parameter_rows(self.absolute) + [(["/long/name.def"], PARAMETER_ERROR)]
        for extra, expected in rows:
            with self.subTest(extra=extra):
                check_parameter_row(self, self.work, self.run_here("plan", "out", *extra), expected)
                remove_all_but(self.work, {"plan.txt"})

    def test_names_and_extensions(self):
        os.makedirs(os.path.join(self.work, "sub"))
        write(os.path.join(self.work, "noext"), b"abcd\r\n")
        self.assertEqual(self.run_here("..\\noext", "out", cwd=os.path.join(self.work, "sub"))[1],
                         report(4, 1, 2, 1, 8, 1))
        self.assertTrue(os.path.exists(os.path.join(self.work, "sub", "out.pcx")))
        # A name ending in '.' gets no extension; Windows itself drops the final dot.
        write(os.path.join(self.work, "dotted"), b"abcde\r\n")
        self.assertEqual(self.run_here("dotted.", "out")[1], report(5, 1, 2, 1, 10, 1))
        # A picture name ending in dots is the name without them, and its form is that
        # name's: out.png. is the PNG file out.png.
        for name, stored, magic in [("out.png.", "out.png", b"\x89PNG"), ("out.svg..", "out.svg", b"<svg ")]:
            with self.subTest(name=name):
                self.assertEqual(self.run_here("plan", name)[0], 0)
                self.assertEqual(read(os.path.join(self.work, stored))[:len(magic)], magic)
        # '/' between directories works as well as '\'.
        write(os.path.join(self.work, "sub", "slash.txt"), b"abc\r\n")
        self.assertEqual(self.run_here("sub/slash", "sub\\slash")[1], report(3, 1, 2, 1, 6, 1))
        self.assertTrue(os.path.exists(os.path.join(self.work, "sub", "slash.pcx")))

    def test_parameters_are_runs_of_characters_above_the_blank(self):
        # No quoting: Wine hands "my plan" over as "\"my plan\"", and the program sees
        # the parameters '"my' and 'plan"', then 'out' as the definition file.
        write(os.path.join(self.work, "my plan.txt"), b"abc\r\n")
        self.assertEqual(self.run_here("my plan", "out")[:2], (2, b"Filename: 'out.def'. File not found.\r\n"))
        # A tab separates parameters like a blank (the shell passes it on unquoted).
        self.assertEqual(wine.run_in_shell("%s plan\tout\t\t-i" % self.program, cwd=self.work),
                         (0, report(2, 1, 2, 1, 4, 1), b""))
        self.assertEqual(read(os.path.join(self.work, "out.pcx"))[128:129], b"\x00")

    def test_names_outside_ascii_and_longer_than_79_characters(self):
        for name in ["plän", "Схема", "x" * 120]:
            with self.subTest(name=name):
                write(os.path.join(self.work, name + ".txt"), b"abc\r\n")
                self.assertEqual(self.run_here(name, name), (0, report(3, 1, 2, 1, 6, 1), b""))
                self.assertTrue(os.path.exists(os.path.join(self.work, name + ".pcx")))
        self.assertEqual(self.run_here("Ωmega", "out"),
                         (2, "Filename: 'Ωmega.txt'. File not found.\r\n".encode(), b""))

    def test_missing_files(self):
        self.assertEqual(self.run_here("missing", "out"),
                         (2, b"Filename: 'missing.txt'. File not found.\r\n", b""))
        self.assertEqual(self.run_here("nodir\\plan", "out"),
                         (3, b"Filename: 'nodir\\plan.txt'. Path not found.\r\n", b""))
        self.assertEqual(self.run_here("plan", "out", "absent"),
                         (2, b"Filename: 'absent.def'. File not found.\r\n",
                          b"txt2pcx: absent.def: neither %s (beside the program) nor %s exists\r\n"
                          % (windows_path(os.path.join(self.bin, "absent.def")).encode(),
                             windows_path(os.path.join(self.work, "absent.def")).encode())))
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.pcx")))
        self.assertEqual(self.run_here("plan", "nodir\\out"),
                         (3, report(2, 1, 2, 1, 4, 1) + b"Filename: 'nodir\\out.pcx'. Path not found.\r\n", b""))
        lonely = install_exe(os.path.join(self.bin, "lonely"))
        default = lonely[:-4].encode() + b".def"
        self.assertEqual(wine.run(lonely, "plan", "out", cwd=self.work),
                         (2, b"Filename: '%s'. File not found.\r\n" % default,
                          b"txt2pcx: %s: the definition file that comes with the program is missing: %s\r\n"
                          % (default, default)))

    def test_apostrophe_and_a_folder_in_the_error_line(self):
        self.assertEqual(self.run_here("it's", "out"),
                         (2, b"Filename: 'it's.txt'. File not found.\r\n", b""))
        os.makedirs(os.path.join(self.work, "folder.txt"))
        self.assertEqual(self.run_here("folder.txt", "out"),
                         (5, b"Filename: 'folder.txt'. File access denied.\r\n", b"txt2pcx: folder.txt: is a folder\r\n"))

    def test_an_input_named_as_the_pcx_file_is_not_destroyed(self):
        plan = read(os.path.join(self.work, "plan.txt"))
        for pcx in ["plan.txt", ".\\PLAN.TXT", windows_path(os.path.join(self.work, "plan.txt"))]:
            with self.subTest(pcx=pcx):
                self.assertEqual(self.run_here("plan", pcx),
                                 (5, report(2, 1, 2, 1, 4, 1) + b"Filename: '%s'. File access denied.\r\n"
                                  % pcx.encode(), b"txt2pcx: %s: the text and the picture are the same file\r\n"
                                  % pcx.encode()))
        self.assertEqual(self.run_here("plan", windows_path(os.path.join(self.bin, "other.def")), "other")[0], 5)
        self.assertEqual(read(os.path.join(self.work, "plan.txt")), plan)
        self.assertEqual(read(os.path.join(self.bin, "other.def")), font_of_width(3))


class UnixTool(unittest.TestCase):
    """The host's table of '-', statuses, picture names, definition files and hints:
    the same bytes, with CR LF ending the lines on standard error."""

    def setUp(self):
        install_for_command_lines(self, install_exe)
        unix_tool_files(self.work)

    def run_here(self, parameters, stdin=None):
        return wine.run(self.program, *parameters, cwd=self.work, input=stdin)

    def places(self, folder, name):
        return windows_path(os.path.join(self.bin if folder == "bin" else self.work, name)).encode()

    def test_command_lines(self):
        for row in unix_tool_rows(self.places):
            with self.subTest(parameters=row[0]):
                check_unix_tool_row(self, self.run_here, self.work, row, line_end=b"\r\n")


class SizeReport(test_driver.SizeReport):
    """The size report and the refusals, as on the host, from txt2pcx.exe."""
    line_end = b"\r\n"

    def render(self, font, text, *extra):
        write(os.path.join(self.work, "f.def"), font)
        write(os.path.join(self.work, "t.txt"), text)
        self.font_name = windows_path(os.path.join(self.work, "f.def"))
        return wine.run(windows_path(EXE), "t.txt", "o.pcx", self.font_name, *extra, cwd=self.work)


class Drives(unittest.TestCase):
    """Drive letters: every drive keeps its own current directory, a program may live on
    another drive than the start directory, or in the root of a drive."""

    def setUp(self):
        self.root = scratch(self)
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.work)
        write(os.path.join(self.work, "plan.txt"), b"ab\r\n")

    def map_drive(self, letter, folder):
        os.makedirs(folder, exist_ok=True)
        wine.map_drive(letter, folder)
        self.addCleanup(wine.unmap_drive, letter)

    def test_a_program_on_another_drive(self):
        drive = os.path.join(self.root, "ydrive")
        self.map_drive("Y", drive)
        install_exe(os.path.join(drive, "tools"), definition=font_of_width(2))
        write(os.path.join(drive, "tools", "other.def"), font_of_width(3))
        # The relative definition file is the one beside the program, on Y:; the text is
        # read from, and the picture written to, the start directory on Z:.
        self.assertEqual(wine.run("Y:\\tools\\txt2pcx.exe", "plan", "out", "other", cwd=self.work),
                         (0, report(2, 1, 3, 1, 6, 1), b""))
        self.assertTrue(os.path.exists(os.path.join(self.work, "out.pcx")))
        self.assertEqual(sorted(os.listdir(os.path.join(drive, "tools"))), ["other.def", "txt2pcx.def", "txt2pcx.exe"])
        self.assertEqual(wine.run("Y:\\tools\\txt2pcx.exe", "missing", "out", cwd=self.work),
                         (2, b"Filename: 'missing.txt'. File not found.\r\n", b""))

    def test_a_program_in_the_root_of_a_drive(self):
        drive = os.path.join(self.root, "xdrive")
        self.map_drive("X", drive)
        install_exe(drive, definition=font_of_width(2))
        write(os.path.join(drive, "other.def"), font_of_width(3))
        os.makedirs(os.path.join(drive, "deep"))
        write(os.path.join(drive, "deep", "other.def"), font_of_width(5))
        start = windows_path(self.work)
        # The program's directory is "X:": selecting the drive leaves its current
        # directory where it was, so a relative definition file is looked up there.
        rows = [
            ("cd /d %s & X:\\txt2pcx.exe plan out" % start, 2),
            ("cd /d %s & X:\\txt2pcx.exe plan out other" % start, 3),
            ("cd /d X:\\deep & cd /d %s & X:\\txt2pcx.exe plan out other" % start, 5),
        ]
        for line, width in rows:
            with self.subTest(line=line):
                self.assertEqual(wine.run_in_shell(line), (0, report(2, 1, width, 1, 2 * width, 1), b""))
                self.assertTrue(os.path.exists(os.path.join(self.work, "out.pcx")))
                os.remove(os.path.join(self.work, "out.pcx"))
        # The start directory on X: itself: the program's directory is the start directory.
        shutil.copy(os.path.join(self.work, "plan.txt"), os.path.join(drive, "deep"))
        self.assertEqual(wine.run_in_shell("cd /d X:\\deep & X:\\txt2pcx.exe plan out other"),
                         (0, report(2, 1, 5, 1, 10, 1), b""))
        self.assertTrue(os.path.exists(os.path.join(drive, "deep", "out.pcx")))

    def program_holding(self, path, deadline):
        """The process of txt2pcx.exe, once it has path open. (The Wine server holds the
        files of its programs open too, and is not the one to look for.)"""
        while time.monotonic() < deadline:
            for name in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % name, "rb") as f:
                        if not f.read().split(b"\0")[0].endswith(b"txt2pcx.exe"):
                            continue
                    folder = "/proc/%s/fd" % name
                    if any(os.readlink(os.path.join(folder, fd)) == path for fd in os.listdir(folder)):
                        return int(name)
                except OSError:
                    pass  # a process that ended meanwhile
            time.sleep(0.02)
        self.fail("txt2pcx.exe did not open " + path)

    @unittest.skip("no way left to hold the run in its definition phase under Wine: a definition file may no "
                   "longer be a named pipe, and Wine opens files without waiting, so a lease fails the open (5)")
    def test_a_start_directory_on_a_drive_that_went_away(self):
        # The definition file is held back by a lease: the program waits in the
        # definition phase while the test removes drive W:, where the start directory is.
        # Changing back to the start directory then finds no drive W:.
        drive = os.path.join(self.root, "wdrive")
        self.map_drive("W", drive)
        os.makedirs(os.path.join(drive, "work"))
        held = os.path.join(self.root, "font.def")

        def remove_drive(process):
            wine.unmap_drive("W")

        start = functools.partial(wine.popen, "cmd", "/c", "cd /d W:\\work & %s plan out %s"
                                  % (windows_path(EXE), windows_path(held)), cwd=self.work)
        self.assertEqual(run_with_font_held_back(held, font_of_width(2), start, remove_drive),
                         (15, b"Filename: 'W:\\work'. Invalid drive number.\r\n", b""))

    def test_ctrl_c_ends_the_run_with_255_and_no_message(self):
        fifo = os.path.join(self.work, "wait.txt")
        os.mkfifo(fifo)
        keep_open = os.open(fifo, os.O_RDWR)  # the first pass waits here for its text
        try:
            program = wine.popen(windows_path(EXE), "wait", "out", windows_path(os.path.join(
                SOURCE_DIR, "txt2pcx", "txt2pcx.def")), cwd=self.work)
            try:
                pid = self.program_holding(fifo, time.monotonic() + 60)
                os.kill(pid, signal.SIGINT)
                out, err = program.communicate(timeout=60)
            finally:
                program.kill()
                program.wait()
        finally:
            os.close(keep_open)
        self.assertEqual((program.returncode, out, err), (255, b"", b""))


class Surroundings(unittest.TestCase):
    """What Windows adds to the program's surroundings: a text that is not a disk file,
    runs that write one picture at the same time, and critical errors."""

    def setUp(self):
        self.work = scratch(self)
        self.font = write(os.path.join(self.work, "small.def"), small_font())

    def host_picture(self, text, name):
        path = write(os.path.join(self.work, name + ".txt"), text)
        done = subprocess.run([HOST, path, name + ".pcx", self.font], cwd=self.work, capture_output=True)
        self.assertEqual(done.returncode, 0)
        return done.stdout, read(os.path.join(self.work, name + ".pcx"))

    def test_a_fifo_text_is_read_once_into_a_temporary_file_that_goes(self):
        text = random_text(1, 60, 300)
        out, picture = self.host_picture(text, "regular")
        fifo = os.path.join(self.work, "plan.fifo")
        os.mkfifo(fifo)
        feeder = threading.Thread(target=write, args=(fifo, text), daemon=True)
        feeder.start()
        temp = os.path.join(wine.env["WINEPREFIX"], "drive_c", "users", "*", "Temp", "t2p*.tmp")
        left_before = glob.glob(temp)
        self.assertEqual(wine.run(EXE, "plan.fifo", "out.pcx", windows_path(self.font), cwd=self.work, timeout=60),
                         (0, out, b""))
        feeder.join(timeout=10)
        self.assertEqual(read(os.path.join(self.work, "out.pcx")), picture)
        self.assertEqual(glob.glob(temp), left_before)

    def test_runs_writing_one_name_each_leave_a_whole_picture(self):
        # Each writes a hidden part of its own and moves it over the picture: the last
        # move wins, and no part is left.
        pictures = [self.host_picture(random_text(10 + k, 250, 200 + 60 * k), "plan%d" % k)[1] for k in range(16)]
        runs = [wine.popen(EXE, "plan%d.txt" % k, "out.pcx", windows_path(self.font), cwd=self.work)
                for k in range(16)]
        for process in runs:
            process.communicate(timeout=120)
        self.assertEqual([process.returncode for process in runs], [0] * 16)
        self.assertTrue(read(os.path.join(self.work, "out.pcx")) in pictures, "the file is none of the pictures")
        self.assertEqual([name for name in os.listdir(self.work) if ".txt2pcx-" in name], [])

    def test_critical_errors_put_no_dialog_in_front_of_the_user(self):
        # Wine's trace of the program's calls into the system: the error mode is set
        # before the first file is opened.
        done = subprocess.run(wine.command(EXE, "plan", "out"), cwd=self.work, env=dict(wine.env, WINEDEBUG="+relay"),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        trace = done.stderr.decode(errors="replace").splitlines()
        calls = [line.split("Call ", 1)[1].split(" ret=")[0] for line in trace if "Call KERNEL32." in line]
        first_open = next(k for k, call in enumerate(calls) if call.startswith("KERNEL32.CreateFileW"))
        # SEM_FAILCRITICALERRORS (1) | SEM_NOOPENFILEERRORBOX (0x8000)
        self.assertTrue("KERNEL32.SetErrorMode(00008001)" in calls[:first_open],
                        "no SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX) before the first open")


class Rendering(unittest.TestCase):
    """Pictures from txt2pcx.exe are byte for byte those of the host build."""

    def setUp(self):
        self.work = scratch(self)

    def both(self, text, font, *extra, picture=".pcx"):
        """Renders with the host build and with txt2pcx.exe, into a picture of the given
        extension; returns the two results as (exit status, standard output, picture
        bytes)."""
        host_pcx, exe_pcx = os.path.join(self.work, "host" + picture), os.path.join(self.work, "exe" + picture)
        for stale in (host_pcx, exe_pcx):
            if os.path.exists(stale):
                os.remove(stale)
        host = subprocess.run([HOST, text, host_pcx, font, *extra], cwd=self.work, capture_output=True)
        exe = wine.run(windows_path(EXE), windows_path(text), windows_path(exe_pcx), windows_path(font), *extra,
                       cwd=self.work)
        if exe[0] == 1 and exe[1] == b"" and not os.path.exists(exe_pcx):
            # On a loaded machine a run under Wine twice ended with status 1 and nothing
            # written, which txt2pcx.exe never gives (every end of a run prints its
            # report or its error line); 150 runs on a quiet machine never did. Such a run
            # is tried once more.
            exe = wine.run(windows_path(EXE), windows_path(text), windows_path(exe_pcx), windows_path(font),
                           *extra, cwd=self.work)
        return [(host.returncode, host.stdout, read(host_pcx) if os.path.exists(host_pcx) else None),
                (exe[0], exe[1], read(exe_pcx) if os.path.exists(exe_pcx) else None)]

    def test_the_examples_with_both_definition_files(self):
        examples = os.path.join(SOURCE_DIR, "examples")
        for name in sorted(os.listdir(examples)):
            if not name.endswith(".txt"):
                continue
            for font in ["txt2pcx.def", "square.def"]:
                for extra in [(), ("/i",)]:
                    with self.subTest(example=name, font=font, extra=extra):
                        host, exe = self.both(os.path.join(examples, name),
                                              os.path.join(SOURCE_DIR, "txt2pcx", font), *extra)
                        self.assertEqual(host[0], 0)
                        self.assertEqual(exe, host)

    def test_png_pictures_of_the_examples(self):
        examples = os.path.join(SOURCE_DIR, "examples")
        for name in sorted(os.listdir(examples)):
            if not name.endswith(".txt"):
                continue
            with self.subTest(example=name):
                host, exe = self.both(os.path.join(examples, name), os.path.join(SOURCE_DIR, "txt2pcx", "square.def"),
                                      "/i", picture=".png")
                self.assertEqual((host[0], host[2][:8]), (0, b"\x89PNG\r\n\x1a\n"))
                self.assertEqual(exe, host)

    def test_svg_pictures_of_the_examples(self):
        examples = os.path.join(SOURCE_DIR, "examples")
        for name in sorted(os.listdir(examples)):
            if not name.endswith(".txt"):
                continue
            for extra in [(), ("/i",)]:
                with self.subTest(example=name, extra=extra):
                    host, exe = self.both(os.path.join(examples, name),
                                          os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def"), *extra, picture=".svg")
                    self.assertEqual((host[0], host[2][:5]), (0, b"<svg "))
                    self.assertEqual(exe, host)

    def test_every_text_draws_the_same_in_its_four_forms(self):
        # Code page 437 or UTF-8, CR LF or LF: the same picture, and the host's.
        font = os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def")
        for name, text_forms in equivalence_table():
            original = None
            for form, text in text_forms:
                with self.subTest(text=name, form=form):
                    host, exe = self.both(write(os.path.join(self.work, "form.txt"), text), font)
                    self.assertEqual((host[0], exe), (0, host))
                    original = original or exe
                    self.assertEqual(exe, original)

    def test_the_golden_pictures(self):
        golden = os.path.join(SOURCE_DIR, "tests", "e2e", "golden")
        for name in sorted(os.listdir(golden)):
            with self.subTest(golden=name):
                text = os.path.join(SOURCE_DIR, "examples", name[:-4] + ".txt")
                exe = self.both(text, os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def"))[1]
                self.assertEqual(exe[0], 0)
                self.assertEqual(exe[2], read(os.path.join(golden, name)))

    def test_every_cell_width_and_the_demo_font(self):
        text = write(os.path.join(self.work, "t.txt"), b"ab a\r\n\r\nba\r\n")
        for width in range(1, 32):
            with self.subTest(width=width):
                font = write(os.path.join(self.work, "f.def"),
                             b"% 1 1\r\n'" + b"* " * (width // 2) + b"*" * (width % 2) + b"'\r\n> 0\r\n"
                             b"#97 0 0 0 0 1\r\n'" + b"*" * width + b"'\r\n> 1 0\r\n")
                host, exe = self.both(text, font)
                self.assertEqual(host[0], 0)
                self.assertEqual(exe, host)
        font = write(os.path.join(self.work, "demo.def"), DEMO_FONT)
        write(text, b"-|-\r\n |\r\n")
        host, exe = self.both(text, font, "-I")
        self.assertEqual((host[0], exe), (0, host))

    def test_a_disk_that_fills_while_the_image_is_written(self):
        # A 64 KB tmpfs, mounted where the Wine server sees it too (the server, not the
        # program, may be the one that opens the file). The PNG picture's write fails
        # inside libpng's call of ours. Random strokes, so the PNG is larger than 64 KB.
        # The SVG document's start (the svg and rect elements) is 186 bytes here.
        small = os.path.join(self.work, "small")
        os.makedirs(small)
        Mount(self, small, "-t", "tmpfs", "-o", "size=64k", "tmpfs")
        picker = random.Random(5)
        write(os.path.join(self.work, "t.txt"),
              b"".join(bytes(picker.choice(b"-|+ ") for _ in range(300)) + b"\r\n" for _ in range(300)))
        font = os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def")
        for picture in (".pcx", ".png", ".svg"):
            with self.subTest(picture=picture):
                write(os.path.join(small, "o" + picture), OLD_PICTURE)
                whole = os.path.join(self.work, "whole" + picture)
                size_report = subprocess.run([HOST, "t.txt", whole, font], cwd=self.work, capture_output=True).stdout
                name = "small\\o" + picture
                self.assertEqual(wine.run(windows_path(EXE), "t.txt", name, windows_path(font), cwd=self.work),
                                 (101, size_report + b"Filename: '%s'. Disk write error.\r\n" % name.encode(), b""))
                # The earlier picture stays byte for byte, and no part is left beside it.
                self.assertEqual(read(os.path.join(small, "o" + picture)), OLD_PICTURE)
                self.assertEqual(sorted(os.listdir(small)), ["o" + picture])
                self.assertGreater(len(read(whole)), 65536)
                os.remove(os.path.join(small, "o" + picture))

    def test_full_standard_output(self):
        with open("/dev/full", "wb") as full:
            for parameters in [(), ("t", "o", windows_path(os.path.join(SOURCE_DIR, "txt2pcx", "txt2pcx.def")))]:
                write(os.path.join(self.work, "t.txt"), b"-\r\n")
                done = subprocess.run(wine.command(windows_path(EXE), *parameters), cwd=self.work, env=wine.env,
                                      stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE)
                self.assertEqual((done.returncode, done.stderr), (101, b""))
        self.assertFalse(os.path.exists(os.path.join(self.work, "o.pcx")))


if __name__ == "__main__":
    unittest.main()
