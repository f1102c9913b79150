"""tools/make_unicode_table.py reproduces the committed table of drawings byte for byte."""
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


if __name__ == "__main__":
    unittest.main()
