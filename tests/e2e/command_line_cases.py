"""The command-line cases that every build of txt2pcx answers alike, whatever its
platform: the syntax lines, the version, the help, and the table of parameters after the
first two."""
import os

from support import read, report, scratch, write

USAGE = b"Syntax:\r\n  TXT2PCX infile.txt pcxfile.pcx [deffile.def] [/i]\r\n"
TOO_MANY = b"Too many parameters.\r\n"
PARAMETER_ERROR = b"Parameter error.\r\n"

# The statuses of the stops that are no failure of a file: no code of the message
# table, not 99 (an error of the system without a code of its own), not 255.
USAGE_STATUS = 64
STOP_STATUS = {PARAMETER_ERROR: 65, TOO_MANY: 66}
PICTURE_NAME_REFUSED = 67
OPTION_REFUSED = 68


def short_command_lines():
    """(parameters, exit status, standard output) of runs with at most two parameters
    where no file is written: only a sole "--version", "--help" or "-h", exactly so, is
    not the syntax (the help is checked by check_help). The syntax for one parameter is a
    mistake, for none a question. Another parameter that begins with "--" is a long
    option, which the program refuses when it does not know it (test_picture_options.py).
    The version is the one the build was made with (TXT2PCX_VERSION)."""
    version = b"txt2pcx %s\r\n" % os.environ["TXT2PCX_VERSION"].encode()
    return [
        ([], 0, USAGE),
        (["plan"], USAGE_STATUS, USAGE),
        (["-"], USAGE_STATUS, USAGE),
        (["--version"], 0, version),
        (["--help"], 0, None),
        (["-h"], 0, None),
        (["-version"], USAGE_STATUS, USAGE),
        (["--version", "out"], 2, b"Filename: '--version.txt'. File not found.\r\n"),
    ]


def check_help(test, out):
    """The help: CR LF lines that name the three forms and how a name picks one, the
    shipped definition files, the option, '-' both ways, and where to read more."""
    test.assertTrue(out.endswith(b"\r\n"), out)
    test.assertNotIn(b"\n", out.replace(b"\r\n", b""))
    for item in [b"plan.png", b"plan.svg", b"PCX", b"txt2pcx.def", b"square.def", b"term.def",
                 b"screen.def", b"editor", b"/i",
                 b"standard input", b"standard output", b"- -.svg", b"man txt2pcx"]:
        test.assertIn(item, out)


def font_of_width(dots):
    """A one-cell font whose dot width tells which definition file was loaded."""
    return b"'" + b"*" * dots + b"' > 0\r\n"


def install_for_command_lines(test, install):
    """The folders every command-line test runs in, under a scratch folder: bin/ with the
    program that install(folder, definition=...) puts there, its own definition file
    font_of_width(2) and other.def (width 3) beside it, and work/ with plan.txt. Sets
    test.bin, test.work and test.program; returns the scratch folder."""
    root = scratch(test)
    test.bin = os.path.join(root, "bin")
    test.work = os.path.join(root, "work")
    os.makedirs(test.work)
    test.program = install(test.bin, definition=font_of_width(2))
    write(os.path.join(test.bin, "other.def"), font_of_width(3))
    write(os.path.join(test.work, "plan.txt"), b"ab\r\n")
    return root


def parameter_rows(absolute):
    """(parameters 3 and later, expected result) for a program whose own definition file
    is font_of_width(2), with other.def (width 3) beside it and absolute naming a third
    (width 4) elsewhere. A result is (dot width, inverted) or the message that ends the
    run."""
    return [
        ([], (2, False)),
        (["other"], (3, False)),                 # ".def" added, looked up beside the program
        (["other.def"], (3, False)),
        (["/i"], (2, True)), (["-I"], (2, True)), (["/I"], (2, True)), (["-i"], (2, True)),
        (["other", "/i"], (3, True)),
        ([absolute], (4, False)),                # an absolute name is a file name, not an option
        ([absolute, "-i"], (4, True)),
        (["/i", "other"], TOO_MANY),
        (["/i", "/i"], TOO_MANY),
        (["other", "other"], TOO_MANY),
        (["other", "/i", "x"], TOO_MANY),
        (["other", absolute], TOO_MANY),
        (["/x"], PARAMETER_ERROR),
        (["/"], PARAMETER_ERROR),
        (["-"], PARAMETER_ERROR),
        (["-i2"], PARAMETER_ERROR),
        (["-long/name.def"], PARAMETER_ERROR),
        (["other", "/q"], PARAMETER_ERROR),
    ]


def check_parameter_row(test, work, result, expected):
    """Checks one row's run of "plan out ..." in work (plan.txt holds "ab"): the message
    and no picture, or the size report of the expected font and its one scanline."""
    status, out, err = result
    test.assertEqual((status, err), (STOP_STATUS.get(expected, 0), b""))
    if isinstance(expected, bytes):
        test.assertEqual(out, expected)
        test.assertFalse(os.path.exists(os.path.join(work, "out.pcx")))
        return
    width, inverted = expected
    test.assertEqual(out, report(2, 1, width, 1, 2 * width, 1))
    # Every cell draws the font's one row of dots; the option turns them into
    # background dots: one scanline of 0 bytes instead of 1 bits.
    image = read(os.path.join(work, "out.pcx"))
    test.assertEqual(image[128:129] == b"\x00", inverted, image[128:])


class Picture:
    """Expected picture bytes: those of the reference run "plan <reference>" into a file."""

    def __init__(self, reference):
        self.reference = reference


def unix_tool_rows(places):
    """(parameters, standard input, exit status, standard output, standard error, files)
    of the program of parameter_rows run in work, whose plan.txt holds "ab". Standard
    output or a file's bytes given as Picture(reference) are those of a reference run;
    files maps each name in work that the run must write to its Picture (None: any
    bytes), and no other file may appear. Diagnostics on standard error end in "\\n" here
    (check_unix_tool_row puts the platform's line end). places(folder, name) is name in
    the program's folder ("bin") or the start directory ("work") as a hint writes it."""
    plan = report(2, 1, 2, 1, 4, 1)
    pcx, svg, png = Picture("ref.pcx"), Picture("ref.svg"), Picture("ref.png")

    def width(dots):
        return report(2, 1, dots, 1, 2 * dots, 1)

    def refused(name, form):
        return (b"txt2pcx: %s: txt2pcx writes no %s pictures; end the picture's name in .png, .svg or .pcx "
                b"(the default)\n" % (name.encode(), form))

    def folder(name):
        return b"txt2pcx: %s: is a folder; give the picture a file name, such as plan.png\n" % name.encode()

    return [
        # The command-line stops: statuses that tell them apart from every failure.
        (["plan"], None, USAGE_STATUS, USAGE, b"", {}),
        (["plan", "out", "-invert"], None, STOP_STATUS[PARAMETER_ERROR], PARAMETER_ERROR, b"", {}),
        # A long option the program does not know, wherever it stands (command_options.h).
        (["plan", "out", "--invert"], None, OPTION_REFUSED, b"", b"txt2pcx: Unknown option --invert.\n", {}),
        (["plan", "out", "mine", "/i", "x"], None, STOP_STATUS[TOO_MANY], TOO_MANY, b"", {}),
        # '-': standard input, read once into a copy; standard output, with every line on
        # standard error instead, the same bytes.
        (["-", "out"], b"ab\r\n", 0, plan, b"", {"out.pcx": pcx}),
        (["-", "out.svg"], b"ab\r\n", 0, plan, b"", {"out.svg": svg}),
        (["plan", "-"], None, 0, pcx, plan, {}),
        (["plan", "-.pcx"], None, 0, pcx, plan, {}),
        (["-", "-.svg"], b"ab\r\n", 0, svg, plan, {}),
        (["plan", "-.PNG"], None, 0, png, plan, {}),
        (["missing", "-"], None, 2, b"", b"Filename: 'missing.txt'. File not found.\r\n", {}),
        (["plan", "-", "/x"], None, STOP_STATUS[PARAMETER_ERROR], b"", PARAMETER_ERROR, {}),
        # Picture names of forms the program does not write, and folders: refused before
        # anything is touched.
        (["plan", "x.jpg"], None, PICTURE_NAME_REFUSED, b"", refused("x.jpg", b"JPEG"), {}),
        (["plan", "x.JPEG"], None, PICTURE_NAME_REFUSED, b"", refused("x.JPEG", b"JPEG"), {}),
        (["plan", "x.webp"], None, PICTURE_NAME_REFUSED, b"", refused("x.webp", b"WebP"), {}),
        (["plan", "x.Pdf", "/q"], None, PICTURE_NAME_REFUSED, b"", refused("x.Pdf", b"PDF"), {}),
        (["plan", "-.gif"], None, PICTURE_NAME_REFUSED, b"", refused("-.gif", b"GIF"), {}),
        (["plan", "adir.d"], None, PICTURE_NAME_REFUSED, b"", folder("adir.d"), {}),
        (["plan", "adir.d/"], None, PICTURE_NAME_REFUSED, b"", folder("adir.d/"), {}),
        (["plan", "x.jpg.png"], None, 0, plan, b"", {"x.jpg.png": png}),
        # Definition files: a name with a folder part from the start directory; a bare
        # name beside the program, then in the start directory.
        (["plan", "out", "mine"], None, 0, width(5), b"", {"out.pcx": None}),
        (["plan", "out", "other"], None, 0, width(3), b"", {"out.pcx": None}),
        (["plan", "out", "defs/x"], None, 0, width(6), b"", {"out.pcx": None}),
        (["plan", "out", "./other.def"], None, 0, width(7), b"", {"out.pcx": None}),
        (["plan", "out", "nowhere"], None, 2, b"Filename: 'nowhere.def'. File not found.\r\n",
         b"txt2pcx: nowhere.def: neither %s (beside the program) nor %s exists\n"
         % (places("bin", "nowhere.def"), places("work", "nowhere.def")), {}),
        (["plan", "out", "defs/none"], None, 2, b"Filename: 'defs/none.def'. File not found.\r\n",
         b"txt2pcx: defs/none.def: there is no %s\n" % places("work", "defs/none.def"), {}),
        # Hints after the error line.
        (["empty", "out"], None, 201, b"Internal error: Range check error.\r\n",
         b"txt2pcx: empty.txt: the text is empty\n", {}),
    ]


def unix_tool_files(work):
    """The files unix_tool_rows expects in work besides plan.txt."""
    os.makedirs(os.path.join(work, "defs"))
    os.makedirs(os.path.join(work, "adir.d"))
    for name, dots in [("mine.def", 5), (os.path.join("defs", "x.def"), 6), ("other.def", 7)]:
        write(os.path.join(work, name), font_of_width(dots))
    write(os.path.join(work, "empty.txt"), b"")


def check_unix_tool_row(test, run_here, work, row, line_end=b"\n"):
    """Runs one row of unix_tool_rows (run_here(parameters, stdin) gives (status, out,
    err)) and compares everything byte for byte."""
    parameters, stdin, status, out, err, files = row
    before = set(os.listdir(work))

    def picture(expected):
        reference = os.path.join(work, expected.reference)
        if not os.path.exists(reference):
            test.assertEqual(run_here(["plan", expected.reference], None)[0], 0)
        return read(reference)

    got = run_here(parameters, stdin)
    if isinstance(out, Picture):
        out = picture(out)
    expected_err = b"".join(line + (line_end if line.startswith(b"txt2pcx: ") else b"\n")
                            for line in err.split(b"\n")[:-1])
    test.assertEqual(got, (status, out, expected_err))
    written = set(os.listdir(work)) - before - {"ref.pcx", "ref.svg", "ref.png"}
    test.assertEqual(written, set(files))
    for name, expected in files.items():
        if expected is not None:
            test.assertEqual(read(os.path.join(work, name)), picture(expected), name)
        os.remove(os.path.join(work, name))
