"""txt2pcx end to end: the command line, its messages, the size report and the error line."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from command_line_cases import (check_help, check_parameter_row, check_unix_tool_row, font_of_width,  # noqa: E402
                                install_for_command_lines, parameter_rows, short_command_lines,
                                unix_tool_files, unix_tool_rows)
from support import DEMO_FONT, install_program, read, remove_all_but, report, run, scratch, write  # noqa: E402


class CommandLine(unittest.TestCase):
    def setUp(self):
        root = install_for_command_lines(self, install_program)
        os.makedirs(os.path.join(root, "elsewhere"))
        self.absolute = write(os.path.join(root, "elsewhere", "third.def"), font_of_width(4))

    def run_here(self, *parameters):
        return run(self.program, *parameters, cwd=self.work)

    def test_syntax_lines_and_version(self):
        for parameters, status, out in short_command_lines():
            with self.subTest(parameters=parameters):
                result = self.run_here(*parameters)
                if out is None:
                    check_help(self, result[1])
                    out = result[1]
                self.assertEqual(result, (status, out, b""))
        renamed = install_program(self.bin, name="Draw.it")
        self.assertEqual(run(renamed, cwd=self.work)[1],
                         b"Syntax:\r\n  DRAW infile.txt pcxfile.pcx [deffile.def] [/i]\r\n")
        self.assertEqual(os.listdir(self.work), ["plan.txt"])

    def test_parameters_after_the_first_two(self):
        # A parameter that begins with '/' and is longer than two characters is an
        # absolute POSIX path, so a file name.
        rows = parameter_rows(self.absolute) + [(["/no-such.def"], None)]
        for extra, expected in rows:
            with self.subTest(extra=extra):
                status, out, err = self.run_here("plan", "out", *extra)
                if expected is None:
                    self.assertEqual((status, out), (2, b"Filename: '/no-such.def'. File not found.\r\n"))
                    continue
                check_parameter_row(self, self.work, (status, out, err), expected)
                remove_all_but(self.work, {"plan.txt"})

    def test_names_and_extensions(self):
        write(os.path.join(self.work, "my plan.txt"), b"abc\r\n")
        self.assertEqual(self.run_here("my plan", "out")[1], report(3, 1, 2, 1, 6, 1))
        os.makedirs(os.path.join(self.work, "sub"))
        write(os.path.join(self.work, "noext"), b"abcd\r\n")
        status, out, _ = run(self.program, "../noext", "out", cwd=os.path.join(self.work, "sub"))
        self.assertEqual(out, report(4, 1, 2, 1, 8, 1))
        write(os.path.join(self.work, "dotted."), b"abcde\r\n")
        self.assertEqual(self.run_here("dotted.", "out")[1], report(5, 1, 2, 1, 10, 1))

    def test_missing_files(self):
        self.assertEqual(self.run_here("missing", "out"),
                         (2, b"Filename: 'missing.txt'. File not found.\r\n", b""))
        self.assertEqual(self.run_here("nodir/plan", "out"),
                         (3, b"Filename: 'nodir/plan.txt'. Path not found.\r\n", b""))
        # A definition file that is not there: the hint gives every place looked in.
        self.assertEqual(self.run_here("plan", "out", "absent"),
                         (2, b"Filename: 'absent.def'. File not found.\r\n",
                          b"txt2pcx: absent.def: neither %s/absent.def (beside the program) nor %s/absent.def exists\n"
                          % (self.bin.encode(), self.work.encode())))
        self.assertFalse(os.path.exists(os.path.join(self.work, "out.pcx")))
        lonely = install_program(os.path.join(self.bin, "lonely"))
        self.assertEqual(run(lonely, "plan", "out", cwd=self.work),
                         (2, b"Filename: '%s.def'. File not found.\r\n" % lonely.encode(),
                          b"txt2pcx: %s.def: the definition file that comes with the program is missing: %s.def\n"
                          % (lonely.encode(), lonely.encode())))

    def test_apostrophe_and_unknown_codes_in_the_error_line(self):
        self.assertEqual(self.run_here("it's", "out"),
                         (2, b"Filename: 'it's.txt'. File not found.\r\n", b""))
        os.symlink("loop.txt", os.path.join(self.work, "loop.txt"))
        self.assertEqual(self.run_here("loop.txt", "out"),
                         (99, b"Filename: 'loop.txt'. Unknown error.\r\n", b""))
        os.makedirs(os.path.join(self.work, "folder.txt"))
        self.assertEqual(self.run_here("folder.txt", "out"),  # a directory is not a text file
                         (5, b"Filename: 'folder.txt'. File access denied.\r\n",
                          b"txt2pcx: folder.txt: is a folder\n"))


class UnixTool(unittest.TestCase):
    """Standard input and output, statuses, picture names, where definition files are
    found, and the hints, as a table of command lines; then what only POSIX has."""

    def setUp(self):
        install_for_command_lines(self, install_program)
        unix_tool_files(self.work)

    def run_here(self, parameters, stdin=None, cwd=None):
        done = subprocess.run([self.program, *parameters], cwd=cwd or self.work, input=stdin or b"",
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def places(self, folder, name):
        return os.path.join(self.bin if folder == "bin" else self.work, name).encode()

    def test_command_lines(self):
        for row in unix_tool_rows(self.places):
            with self.subTest(parameters=row[0]):
                check_unix_tool_row(self, self.run_here, self.work, row)

    def test_names_that_are_no_regular_files_are_taken_as_given(self):
        reference = self.picture_of("ref.pcx")
        report_lines = report(2, 1, 2, 1, 4, 1)
        # /dev/stdin, /dev/fd/0 and a FIFO get no ".txt"; /dev/stdout is standard output.
        for text in ["/dev/stdin", "/dev/fd/0"]:
            with self.subTest(text=text):
                self.assertEqual(self.run_here([text, "out"], b"ab\r\n"), (0, report_lines, b""))
                self.assertEqual(read(os.path.join(self.work, "out.pcx")), reference)
        with open(os.path.join(self.work, "plan.txt"), "rb") as text:  # /dev/stdin is that file
            done = subprocess.run([self.program, "/dev/stdin", "out"], cwd=self.work, stdin=text,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, report_lines, b""))
        self.assertEqual(self.run_here(["plan", "/dev/stdout"]), (0, reference, report_lines))
        self.assertEqual(self.run_here(["plan", "/dev/null"]), (0, report_lines, b""))
        fifo = os.path.join(self.work, "fifo")
        os.mkfifo(fifo)
        feeder = subprocess.Popen(["sh", "-c", "printf 'ab\\r\\n' > fifo"], cwd=self.work)
        self.assertEqual(self.run_here(["fifo", "fifo.pcx"]), (0, report_lines, b""))
        feeder.wait()
        self.assertEqual(read(os.path.join(self.work, "fifo.pcx")), reference)
        # A process substitution, as a shell user writes it.
        done = subprocess.run(["bash", "-c", '"$0" <(printf "ab\\r\\n") -.svg > d.svg', self.program],
                              cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stderr), (0, report_lines))
        self.assertEqual(read(os.path.join(self.work, "d.svg")), self.picture_of("ref.svg"))

    def picture_of(self, name):
        self.assertEqual(self.run_here(["plan", name])[0], 0)
        return read(os.path.join(self.work, name))

    def test_the_pipeline_of_the_manual(self):
        done = subprocess.run(["sh", "-c", 'printf "+--+\\n|ok|\\n+--+\\n" | "$0" - -.svg > d.svg', self.program],
                              cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stdout), (0, b""))
        self.assertEqual(done.stderr, report(4, 3, 2, 1, 8, 3))
        write(os.path.join(self.work, "ok.txt"), b"+--+\n|ok|\n+--+\n")
        self.assertEqual(self.run_here(["ok", "ok.svg"])[0], 0)
        self.assertEqual(read(os.path.join(self.work, "d.svg")), read(os.path.join(self.work, "ok.svg")))

    def test_standard_output_that_is_an_input(self):
        # Appending the picture to the text it is drawn from is refused, as a picture named
        # like the text is.
        with open(os.path.join(self.work, "plan.txt"), "ab") as text:
            done = subprocess.run([self.program, "plan", "-"], cwd=self.work, stdout=text, stderr=subprocess.PIPE)
        self.assertEqual(done.returncode, 5)
        self.assertEqual(done.stderr, report(2, 1, 2, 1, 4, 1) + b"Filename: '-'. File access denied.\r\n"
                         b"txt2pcx: -: standard output is the text file plan.txt\n")
        self.assertEqual(read(os.path.join(self.work, "plan.txt")), b"ab\r\n")


class SizeReport(unittest.TestCase):
    line_end = b"\n"  # of the lines on standard error

    def setUp(self):
        self.work = scratch(self)

    def render(self, font, text, *extra):
        write(os.path.join(self.work, "f.def"), font)
        write(os.path.join(self.work, "t.txt"), text)
        # A relative definition file is looked up beside the program: name it in full.
        self.font_name = os.path.join(self.work, "f.def")
        return run(os.environ["TXT2PCX"], "t.txt", "o.pcx", self.font_name, *extra, cwd=self.work)

    def test_worked_example(self):
        font = (b"% 2 3\r\n#1 -1 1 -1 1 0 0 0 0 0 0 0 0 0\r\n"
                + b"'****'\r\n" * 6 + b"> 0\r\n")
        text = (b"x" * 40 + b"\r\n") + (b"short\r\n" * 11)
        status, out, _ = self.render(font, text)
        self.assertEqual(out, b"Ascii file size:        40        12     chars\r\n"
                                       b"Charsize:                4         6     dots\r\n"
                                       b"PCX size:              324       216     dots\r\n")

    def test_demo_font(self):
        status, out, _ = self.render(DEMO_FONT, b"-|-\r\n")
        self.assertEqual(out, report(3, 1, 3, 2, 3 * (2 * 2 + 3), 2 * 3))

    def test_malformed_number_names_the_definition_file(self):
        status, out, _ = self.render(b"#65 0 0 0 x", b"A")
        self.assertEqual((status, out), (106, b"Filename: '%s'. Invalid numeric format.\r\n"
                                         % self.font_name.encode()))

    def test_refusals(self):
        # The error line as it always was; after it, on standard error, the hint.
        range_error = b"Internal error: Range check error.\r\n"
        rows = [
            (DEMO_FONT, b"", 201, range_error, b"t.txt: the text is empty"),
            (DEMO_FONT, b"\r\n\r\n", 201, range_error, b"t.txt: the text is empty"),
            (b"% 1 1 '*' > 0", b"x" * 65536, 201, range_error,
             b"t.txt: line 1 is 65536 columns wide; at most 65535 fit with this definition file"),
            (b"% 1 1 '*' > 0", b"ab\r\n" + b"x" * 65536 + b"\r\n" + b"y" * 65536, 201, range_error,
             b"t.txt: line 2 is 65536 columns wide; at most 65535 fit with this definition file"),
            (DEMO_FONT, b"-" * 10923, 201, range_error,  # 3 dots x (2 x 10922 + 3 cells) > 65535
             b"t.txt: line 1 is 10923 columns wide; at most 10922 fit with this definition file"),
            (b"% 1 1 '*' > 0", b"x\r\n" * 65536, 201, range_error,
             b"t.txt: the text has 65536 lines; at most 65535 fit with this definition file"),
            (b"% 1 1 '*' > 0", b"x" * 65535, 0, None, None),
            (b"#65 0 0 0 x", b"A", 106, None, None),
            (b"#65 0 0 0 99", b"A", 201, range_error, None),
            (b"#65 0 0 0 0 16777216", b"A", 201, range_error, None),
        ]
        for font, text, status, line, hint in rows:
            with self.subTest(font=font, length=len(text)):
                if os.path.exists(os.path.join(self.work, "o.pcx")):  # left by a row that renders
                    os.remove(os.path.join(self.work, "o.pcx"))
                got_status, out, err = self.render(font, text)
                self.assertEqual((got_status, err), (status, b"" if hint is None else b"txt2pcx: " + hint
                                                     + self.line_end))
                if line is not None:
                    self.assertEqual(out, line)
                    self.assertFalse(os.path.exists(os.path.join(self.work, "o.pcx")))

    def test_empty_text_with_pitches_zero(self):
        font = b"% 0 0 #1 -1 1 0 2 " + b"0 " * 9 + b"'*' > 0"
        self.assertEqual(self.render(font, b"")[1], report(0, 0, 1, 1, 3, 3))


class StandardOutput(unittest.TestCase):
    def test_full_standard_output(self):
        work = scratch(self)
        write(os.path.join(work, "f.def"), DEMO_FONT)
        write(os.path.join(work, "t.txt"), b"-\r\n")
        with open("/dev/full", "wb") as full:
            self.assertEqual(run(os.environ["TXT2PCX"], stdout=full)[0], 101)
            self.assertEqual(run(os.environ["TXT2PCX"], "t", "o", os.path.join(work, "f.def"),
                                 cwd=work, stdout=full)[0], 101)
        self.assertFalse(os.path.exists(os.path.join(work, "o.pcx")))

    def test_closed_pipe_is_an_error_not_a_silent_death(self):
        reader, writer = os.pipe()
        os.close(reader)
        done = subprocess.run([os.environ["TXT2PCX"]], stdout=writer, stderr=subprocess.PIPE)
        os.close(writer)
        # 111, "Pipe closed": the syntax lines name no file.
        self.assertEqual((done.returncode, done.stderr), (111, b""))


if __name__ == "__main__":
    unittest.main()
