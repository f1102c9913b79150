"""tools/make_deffile.py reproduces the committed definition files byte for byte."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, read  # noqa: E402

TOOLS = os.path.join(SOURCE_DIR, "tools")


class Generator(unittest.TestCase):
    def test_generated_files_match_the_committed_ones(self):
        with tempfile.TemporaryDirectory() as folder:
            done = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "make_deffile.py"),
                                   folder], capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            for name in ("txt2pcx.def", "square.def"):
                with self.subTest(name=name):
                    self.assertEqual(read(os.path.join(folder, name)),
                                     read(os.path.join(SOURCE_DIR, "txt2pcx", name)),
                                     "run tools/make_deffile.py txt2pcx and commit the result")

    def test_the_checker_accepts_the_committed_files(self):
        files = [os.path.join(SOURCE_DIR, "txt2pcx", n) for n in ("txt2pcx.def", "square.def")]
        done = subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "make_deffile.py"),
                               "--check", *files], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
