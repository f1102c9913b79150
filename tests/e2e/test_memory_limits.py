"""txt2pcx end to end under an address-space limit: a canvas too wide to allocate, a
definition file of huge glyph records and a PNG compressor without room all end with 203
"Not enough memory", never in a killed process; a long text from a pipe is copied in the
space a short one needs. AddressSanitizer cannot start under such a limit, so this file
carries the ctest label no_asan."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_support import address_space_limit, smallest_working_limit, small_font  # noqa: E402
from support import install_program, read, run, scratch, write  # noqa: E402

NOT_ENOUGH_MEMORY = b"Internal error: Not enough memory.\r\n"


def tall_wide_font():
    """An extent of -90..90 both ways, so the band ring holds 181 rows of the canvas
    width, and a pitch of 255: 257 characters make a canvas 65,461 cells wide, a ring
    of 181 x 65,461 cell sums, 23.7 MB."""
    column = b"#124 0 0 -90 90 " + b"1 " * 181 + b"\r\n"
    row = b"#45 -90 90 0 0 " + b"1 " * 181 + b"\r\n"
    return b"% 255 1\r\n" + column + row + b"' '\r\n> 0\r\n'*'\r\n> 1 0\r\n"


def huge_glyph_records(repeats, codes=256):
    """The first `codes` character codes as glyphs of 181 x 181 cells (32,761 cell
    codes), all of them `repeats` times over: 65.5 KB of file and of glyph per code and
    repeat, the glyphs of one round at any time once a later record for the same
    character replaces the earlier."""
    cells = b"1 " * 32761
    one_round = b"".join(b"#%d -90 90 -90 90\r\n" % code + cells + b"\r\n" for code in range(codes))
    return one_round * repeats + b"' '\r\n> 0\r\n"


class AddressSpaceLimit(unittest.TestCase):
    def setUp(self):
        self.root = scratch(self)
        self.program = install_program(os.path.join(self.root, "bin"))
        # A relative definition file would be looked up beside the program.
        self.defs = {name: os.path.join(self.root, name) for name in ("tall.def", "small.def", "huge.def")}

    def test_canvas_too_large_for_the_limit(self):
        write(os.path.join(self.root, "tall.def"), tall_wide_font())
        write(os.path.join(self.root, "one.txt"), b"|\r\n")
        write(os.path.join(self.root, "wide.txt"), b"|" * 257 + b"\r\n")
        # The least address space a one-character picture needs with this font, then
        # 8 MB more: not enough for the 23.7 MB ring of the wide text.
        limit = smallest_working_limit(self, self.program, ["one.txt", "one.pcx", self.defs["tall.def"]],
                                       self.root)
        status, out, _ = run(self.program, "wide.txt", "wide.pcx", self.defs["tall.def"], cwd=self.root,
                             preexec=address_space_limit(limit + (8 << 20)))
        self.assertEqual(status, 203)
        self.assertTrue(out.endswith(NOT_ENOUGH_MEMORY), out)
        self.assertIn(b"PCX size:            65461       181     dots\r\n", out)
        self.assertFalse(os.path.exists(os.path.join(self.root, "wide.pcx")), "the PCX file was created")
        # With room to spare the same run succeeds.
        status, _, _ = run(self.program, "wide.txt", "wide.pcx", self.defs["tall.def"], cwd=self.root,
                           preexec=address_space_limit(limit + (64 << 20)))
        self.assertEqual(status, 0)

    def test_huge_glyph_records_under_a_limit(self):
        write(os.path.join(self.root, "small.def"), small_font())
        # 120 codes twice: 15.7 MB of file, under the 16 MB a definition file may have.
        write(os.path.join(self.root, "huge.def"), huge_glyph_records(2, 120))
        write(os.path.join(self.root, "plan.txt"), b"#\r\n")
        limit = smallest_working_limit(self, self.program, ["plan.txt", "plan.pcx", self.defs["small.def"]],
                                       self.root)
        # 2 MB above what a small font needs: the 7.9 MB of glyphs do not fit.
        status, out, _ = run(self.program, "plan.txt", "plan.pcx", self.defs["huge.def"], cwd=self.root,
                             preexec=address_space_limit(limit + (2 << 20)))
        self.assertEqual((status, out), (203, NOT_ENOUGH_MEMORY))
        # 20 MB above: the glyphs fit, as each record frees the one it replaces.
        status, _, _ = run(self.program, "plan.txt", "plan.pcx", self.defs["huge.def"], cwd=self.root,
                           preexec=address_space_limit(limit + (20 << 20)))
        self.assertEqual(status, 0)

    def test_a_long_text_from_a_pipe_needs_no_more_room_than_a_short_one(self):
        # Both pitches 0: every character is drawn in the one cell, so 32 MB of text make
        # a picture of one dot, and what is measured is the reading and the copy.
        font = write(os.path.join(self.root, "one-cell.def"), b"% 0 0 '*' > 0\r\n")
        write(os.path.join(self.root, "short.txt"), b"#\r\n")
        limit = smallest_working_limit(self, self.program, ["short.txt", "short.pcx", font], self.root)
        text = (b"#" * 1022 + b"\r\n") * (32 << 10)
        done = subprocess.run([self.program, "/dev/./stdin", "long.pcx", font], cwd=self.root, input=text,
                              capture_output=True, preexec_fn=address_space_limit(limit + (256 << 10)))
        self.assertEqual((done.returncode, done.stdout.splitlines()[0]),
                         (0, b"Ascii file size:      1022     32768     chars"))

    def test_the_png_compressor_without_memory(self):
        # Just below the least address space a PNG picture needs, the last and largest
        # allocation fails: libpng's compressor, after the file was created. libpng's
        # failure is ours: 203 and its line, nothing on standard error.
        write(os.path.join(self.root, "small.def"), small_font())
        write(os.path.join(self.root, "plan.txt"), b"# #\r\n")
        parameters = ["plan.txt", "plan.png", self.defs["small.def"]]
        limit = smallest_working_limit(self, self.program, parameters, self.root)
        os.remove(os.path.join(self.root, "plan.png"))
        self.assertEqual(run(self.program, *parameters, cwd=self.root, preexec=address_space_limit(limit - (64 << 10))),
                         (203, b"Ascii file size:         3         1     chars\r\n"
                               b"Charsize:                4         2     dots\r\n"
                               b"PCX size:               12         2     dots\r\n" + NOT_ENOUGH_MEMORY, b""))
        # The picture's part went with the failed run.
        self.assertFalse(os.path.exists(os.path.join(self.root, "plan.png")))
        self.assertEqual([name for name in os.listdir(self.root) if ".txt2pcx-" in name], [])


if __name__ == "__main__":
    unittest.main()
