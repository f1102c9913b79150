"""tools/make_deffile.py reproduces the committed definition files byte for byte, and
the code page 437 examples match their UTF-8 copies."""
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


class CodePage437Examples(unittest.TestCase):
    def test_each_code_page_437_example_matches_its_utf8_copy(self):
        sys.path.insert(0, TOOLS)
        from to_cp437 import to_cp437
        copies = os.path.join(SOURCE_DIR, "examples", "utf8")
        names = sorted(os.listdir(copies))
        self.assertTrue(names)
        for name in names:
            with self.subTest(name=name):
                with open(os.path.join(copies, name), encoding="utf-8") as f:
                    expected = to_cp437(f.read())
                self.assertEqual(read(os.path.join(SOURCE_DIR, "examples", name)), expected,
                                 "run tools/to_cp437.py examples/utf8/%s examples/%s" % (name, name))


if __name__ == "__main__":
    unittest.main()
