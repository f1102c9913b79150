"""The installed integrations: `cmake --install` into a scratch prefix, then each tool
takes its file from share/txt2pcx/integrations/ and the program from the prefix's bin/
on PATH, as a user's set-up does."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import DIAGRAMS, PageReader, PictureChecks, data_uri_bytes  # noqa: E402
from support import read, scratch, write  # noqa: E402
from test_integration_markdown import fence, mkdocs_build  # noqa: E402
from test_integration_pandoc import fenced_block  # noqa: E402
from test_integration_sphinx import directive, make_project  # noqa: E402

BUILD_DIR = os.environ["BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
DIAGRAM = DIAGRAMS[1]  # square, inverted: the definition file must come from the prefix


class InstalledIntegrationsTest(unittest.TestCase, PictureChecks):
    @classmethod
    def setUpClass(cls):
        top = tempfile.mkdtemp(prefix="txt2pcx-e2e-")
        cls.addClassCleanup(shutil.rmtree, top, True)
        cls.prefix = os.path.join(top, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR,
                        "--prefix", cls.prefix], check=True, stdout=subprocess.DEVNULL)
        cls.share = os.path.join(cls.prefix, "share", "txt2pcx", "integrations")
        cls.path = os.path.join(cls.prefix, "bin") + os.pathsep + os.environ["PATH"]

    def env(self):
        env = dict(os.environ, PATH=self.path)
        env.pop("TXT2PCX", None)
        return env

    def test_pandoc(self):
        folder = scratch(self)
        write(os.path.join(folder, "doc.md"), fenced_block(DIAGRAM).encode())
        subprocess.run([shutil.which("pandoc"), "--lua-filter", os.path.join(self.share, "txt2pcx.lua"),
                        "doc.md", "-o", "doc.html"], cwd=folder, env=self.env(), check=True)
        page = PageReader(read(os.path.join(folder, "doc.html")).decode())
        self.assertPicturesOf([DIAGRAM], [read(os.path.join(folder, page.images[0]["src"]))], folder)

    def test_sphinx(self):
        folder = scratch(self)
        source = make_project(folder, "Diagrams\n========\n\n" + directive(DIAGRAM))
        conf = "import sys\nsys.path.insert(0, %r)\nextensions = ['txt2pcx_sphinx']\n" % self.share
        write(os.path.join(source, "conf.py"), conf.encode())
        subprocess.run([shutil.which("sphinx-build"), "-q", "-b", "html", source,
                        os.path.join(folder, "html")], env=self.env(), check=True)
        html = os.path.join(folder, "html", "guide")
        page = PageReader(read(os.path.join(html, "diagrams.html")).decode())
        self.assertPicturesOf([DIAGRAM], [read(os.path.join(html, page.images[0]["src"]))], folder)

    def test_mkdocs(self):
        folder = scratch(self)
        _, page = mkdocs_build(folder, fence(DIAGRAM), TXT2PCX=None, PATH=self.path,
                               PYTHONPATH=self.share)
        self.assertPicturesOf([DIAGRAM], [data_uri_bytes(page.images[0]["src"])], folder)


if __name__ == "__main__":
    unittest.main()
