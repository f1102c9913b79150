"""`cmake --install` into a scratch prefix: the layout, txt2pcx started through its
link in bin/ (it finds its definition files beside its resolved path), the stamped
and gzipped manual pages, and the installed definition file generator."""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import SOURCE_DIR, TXT2PCX, read, run  # noqa: E402

BUILD_DIR = os.environ["BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
VERSION = os.environ["TXT2PCX_VERSION"]
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "network.txt")


def source_names(pattern):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(SOURCE_DIR, pattern)))


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="txt2pcx-install-")
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.prefix = os.path.join(cls.root, "usr")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    def path(self, name):
        return os.path.join(self.prefix, name)

    def test_layout(self):
        self.assertEqual(os.readlink(self.path("bin/txt2pcx")), "../lib/txt2pcx/txt2pcx")
        self.assertEqual(sorted(os.listdir(self.path("lib/txt2pcx"))),
                         sorted(["txt2pcx"] + source_names("txt2pcx/*.def")))
        for program in ["lib/txt2pcx/txt2pcx", "bin/glyphfont", "bin/txt2pcx-mkdef", "bin/txt2pcx-explain"]:
            with self.subTest(program=program):
                self.assertTrue(os.access(self.path(program), os.X_OK))
        for data in ["share/txt2pcx/dos/GLYPHFON.COM", "share/doc/txt2pcx/copyright",
                     "share/doc/txt2pcx/changelog.gz", "share/doc/txt2pcx/fonts/LICENSE"]:
            with self.subTest(data=data):
                self.assertTrue(os.path.isfile(self.path(data)))
                self.assertEqual(os.stat(self.path(data)).st_mode & 0o777, 0o644)
        self.assertEqual([n for n in os.listdir(self.path("bin")) if n.endswith(".def")], [])

    def test_manual_pages_carry_the_version_and_are_gzipped_the_debian_way(self):
        for name in source_names("man/*.[1-9]"):
            with self.subTest(page=name):
                packed = read(self.path("share/man/man%s/%s.gz" % (name[-1], name)))
                # gzip -n: no file name (flag bit 3) and no time stamp (bytes 4 to 7).
                self.assertEqual((packed[:3], packed[3] & 0x08, packed[4:8]),
                                 (b"\x1f\x8b\x08", 0, b"\0\0\0\0"))
                page = gzip.decompress(packed).decode()
                source = read(os.path.join(SOURCE_DIR, "man", name)).decode()
                header = re.search(r"^\.TH .*$", page, re.M).group(0)
                self.assertRegex(header, r'^\.TH \S+ %s \S+ "txt2pcx %s" ' % (name[-1], re.escape(VERSION)))
                self.assertEqual(page, source.replace('"txt2pcx"', '"txt2pcx %s"' % VERSION, 1))

    def test_started_through_links_from_anywhere(self):
        # The built program beside its definition files draws the reference pictures.
        reference = os.path.join(self.root, "reference")
        os.makedirs(reference)
        shutil.copy(EXAMPLE, reference)
        for out, extra in [("default.pcx", []), ("square.pcx", ["square"])]:
            self.assertEqual(run(TXT2PCX, "network.txt", out, *extra, cwd=reference)[0], 0)
        # bin/txt2pcx by its path, found through PATH, and through a link of another
        # name to that link: each time the program's own resolved path names
        # lib/txt2pcx/txt2pcx, so its definition files and its name come from there.
        elsewhere = os.path.join(self.root, "elsewhere")
        os.makedirs(elsewhere)
        os.symlink(self.path("bin/txt2pcx"), os.path.join(elsewhere, "draw"))
        search_path = self.path("bin") + ":/usr/bin:/bin"
        # Without /proc (an empty one in a mount namespace of its own, which needs root)
        # the program resolves argv[0] through PATH and its links itself. A sanitized
        # build (ASAN_OPTIONS set) cannot run there: its run-time reads /proc.
        without_proc = ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs none /proc && exec "$0" "$@"']
        starts = [("by path", [self.path("bin/txt2pcx")], None),
                  ("through PATH", ["txt2pcx"], search_path),
                  ("another name", [os.path.join(elsewhere, "draw")], None),
                  ("through PATH without /proc", without_proc + ["txt2pcx"], search_path)]
        for how, command, search in starts:
            with self.subTest(how=how):
                if command[0] == "unshare" and (os.geteuid() != 0 or not shutil.which("unshare")
                                                or "ASAN_OPTIONS" in os.environ):
                    self.skipTest("needs root, unshare and a build without sanitizers")
                work = os.path.join(self.root, "work " + how)
                os.makedirs(work)
                shutil.copy(EXAMPLE, work)
                env = dict(os.environ, PATH=search) if search else None
                for out, extra in [("default.pcx", []), ("square.pcx", ["square"])]:
                    done = subprocess.run(command + ["network.txt", out, *extra], cwd=work, env=env,
                                          capture_output=True, stdin=subprocess.DEVNULL)
                    self.assertEqual((done.returncode, done.stderr), (0, b""), done.stdout)
                    self.assertEqual(read(os.path.join(work, out)), read(os.path.join(reference, out)), out)
                syntax = subprocess.run(command, cwd=work, env=env, capture_output=True).stdout
                self.assertEqual(syntax.split(b"\r\n")[1].split()[0], b"TXT2PCX")

    def test_generator_writes_the_shipped_files(self):
        out = os.path.join(self.root, "generated")
        os.makedirs(out)
        fonts = "/usr/share/consolefonts/"
        commands = {"txt2pcx.def": ["--corners", "square", fonts + "Uni2-Terminus16.psf.gz"],
                    "square.def": ["--corners", "square", "--scale", "2", fonts + "Uni2-VGA8.psf.gz"],
                    "term.def": [fonts + "Uni2-Terminus16.psf.gz"],
                    "screen.def": ["--scale", "2", fonts + "Uni2-VGA8.psf.gz"]}
        self.assertEqual(sorted(commands), sorted(source_names("txt2pcx/*.def")))
        for name, arguments in commands.items():
            with self.subTest(name=name):
                done = subprocess.run([self.path("bin/txt2pcx-mkdef"), *arguments, name],
                                      capture_output=True, stdin=subprocess.DEVNULL, cwd=out)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(read(os.path.join(out, name)), read(self.path("lib/txt2pcx/" + name)))
        # txt2pcx-explain, started from elsewhere, finds the table of stand-ins beside it.
        text = os.path.join(out, "plan.txt")
        with open(text, "wb") as f:
            f.write("╭─A€“\n".encode())
        done = subprocess.run([self.path("bin/txt2pcx-explain"), text, self.path("lib/txt2pcx/txt2pcx.def")],
                              capture_output=True, stdin=subprocess.DEVNULL, cwd="/")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode().split("\n")[0],
                         "UTF-8, 5 distinct characters: 3 own glyph, 1 stand-in, 0 ?, 0 blank, 0 no column, "
                         "1 fallback font")
        # No byte-code cache is left in the installed tree (a package could not remove it).
        self.assertEqual(glob.glob(self.path("share/txt2pcx/**/__pycache__"), recursive=True), [])


if __name__ == "__main__":
    unittest.main()
