"""tools/make_unicode_table.py reproduces the committed table of drawings byte for byte,
and shows how the characters of a text are drawn when run by its own name, as the README
shows it."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, read  # noqa: E402

TABLE = "txt2pcx/io/unicode_drawing_table.cpp"


class Generator(unittest.TestCase):
    def test_the_generator_reproduces_the_committed_table(self):
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "table.cpp")
            done = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE_DIR, "tools", "make_unicode_table.py"),
                                   target], capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(read(target), read(os.path.join(SOURCE_DIR, TABLE)),
                             "run /usr/bin/python3 tools/make_unicode_table.py %s and commit the result" % TABLE)

    def test_show_run_by_its_own_name(self):
        done = subprocess.run([os.path.join(SOURCE_DIR, "tools", "make_unicode_table.py"), "--show", "\u0150\u2192\u4e2d"],
                              capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([line.split()[0] + " " + line.split()[-1] for line in done.stdout.decode().splitlines()],
                         ["U+0150 O", "U+2192 16", "U+4E2D ?"])


if __name__ == "__main__":
    unittest.main()
