"""txt2pcx end to end, cell codes past 32766: a definition file whose glyphs carry codes
up to 16777215 and whose code lists map them draws the sets they name, sums of
neighbours included; a sum that no list maps draws as the sum modulo 32768, as every
sum of 32767 and more did when codes ended at 65535. Pictures decoded with Pillow."""
import os
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import TXT2PCX, run, scratch, write  # noqa: E402

# Cells of 2 by 1 dots: set 0 paper, set 1 "# ", set 2 " #", set 3 "##".
SETS = b"'  ' > 0\r\n'# ' > %s 0\r\n' #' > %s 0\r\n'##' > %s 0\r\n"


def cells_of(path):
    with Image.open(path) as image:
        picture = image.convert("L")
    width, _ = picture.size
    return ["".join("#" if picture.getpixel((x + d, 0)) > 127 else " " for d in range(2)) for x in range(0, width, 2)]


class WideCodes(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)

    def draw(self, font, text):
        definition = write(os.path.join(self.folder, "f.def"), font)
        source = write(os.path.join(self.folder, "t.txt"), text)
        target = os.path.join(self.folder, "t.png")
        status, out, err = run(TXT2PCX, source, target, definition)
        self.assertEqual((status, err), (0, b""), out)
        return cells_of(target)

    def test_codes_past_the_old_map(self):
        # 'a' is 1000000 and puts 1 into the cell on its right; 'b' is 5000000. Alone
        # they draw sets 1 and 2; "ab" makes 5000001 in b's cell, set 3; the 1 that
        # "ba" leaves in the blank after it is paper; 'x', the largest code, set 3.
        font = (b"#97 0 1 0 0  1000000 1\r\n#98 0 0 0 0 5000000\r\n#120 0 0 0 0 16777215\r\n"
                + SETS % (b"1000000", b"5000000", b"5000001 -5000002 16777215"))
        self.assertEqual(self.draw(font, b"ab ba x\r\n"), ["# ", "##", "  ", " #", "# ", "  ", "##", "  "])

    def test_a_sum_no_list_maps(self):
        # Where the lists name codes past 32766, 40000 and 73000 are mapped by no list
        # and draw set 0, paper.
        font = b"#97 0 0 0 0 40000\r\n#98 0 0 0 0 73000\r\n#99 0 0 0 0 40005\r\n" + SETS % (b"7232", b"7464", b"40005")
        self.assertEqual(self.draw(font, b"abc\r\n"), ["  ", "  ", "##"])
        # Where they all stay below 32767, as in every older file, such a sum draws as the
        # sum modulo 32768: 40000 and 73000 draw the sets of 7232 and 7464.
        font = b"#97 0 0 0 0 40000\r\n#98 0 0 0 0 73000\r\n#99 0 0 0 0 7000\r\n" + SETS % (b"7232", b"7464", b"7000")
        self.assertEqual(self.draw(font, b"abc\r\n"), ["# ", " #", "##"])

if __name__ == "__main__":
    unittest.main()
