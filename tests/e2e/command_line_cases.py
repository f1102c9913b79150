"""The command-line cases that every build of txt2pcx answers alike, whatever its
platform: the syntax lines, the version, and the table of parameters after the first two."""
import os

from support import read, report

USAGE = b"Syntax:\r\n  TXT2PCX infile.txt pcxfile.pcx [deffile.def] [/i]\r\n"
TOO_MANY = b"Too many parameters.\r\n"
PARAMETER_ERROR = b"Parameter error.\r\n"


def short_command_lines():
    """(parameters, exit status, standard output) of runs with at most two parameters
    where no file is written: only a sole "--version", exactly so, is not the syntax, and
    a long option the program does not know is refused (command_options.h).
    The version is the one the build was made with (TXT2PCX_VERSION)."""
    version = b"txt2pcx %s\r\n" % os.environ["TXT2PCX_VERSION"].encode()
    return [
        ([], 0, USAGE),
        (["plan"], 0, USAGE),
        (["--version"], 0, version),
        (["--help"], 0, USAGE),
        (["--VERSION"], 96, b"Unknown option --VERSION.\r\n"),
        (["-version"], 0, USAGE),
        (["--version", "out"], 2, b"Filename: '--version.txt'. File not found.\r\n"),
    ]


def font_of_width(dots):
    """A one-cell font whose dot width tells which definition file was loaded."""
    return b"'" + b"*" * dots + b"' > 0\r\n"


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
    test.assertEqual((status, err), (0, b""))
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
