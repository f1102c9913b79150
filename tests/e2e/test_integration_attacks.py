"""The three document integrations against documents that try to take over the build
machine: definition files outside the document's tree, devices and FIFOs, a picture
folder elsewhere, options that raise errors, a patched program, huge diagrams, a full
disk. Each table names the attacks; every tool must end each one the same way."""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import (DEFINITION_REFUSED, DIAGRAMS, INTEGRATIONS,  # noqa: E402
                                 PROGRAM_DIR, Diagram, PageReader, PictureChecks, program_copy,
                                 data_uri_bytes, environment, file_times)
from support import TXT2PCX, read, scratch, write  # noqa: E402
from test_integration_markdown import CONFIG as MKDOCS_CONFIG  # noqa: E402
from test_integration_markdown import MKDOCS, fence  # noqa: E402
from test_integration_pandoc import FILTER, PANDOC, fenced_block  # noqa: E402
from test_integration_sphinx import CONF, SPHINX_BUILD, directive  # noqa: E402

TIMEOUT = 120  # a build that reads an endless file or waits on a FIFO never ends


class Build:
    """One build of one tool: its status, its warnings by block (first line -> the
    reason after "not drawn: "), its page and the pictures the page shows (bytes)."""

    def __init__(self, done, page_path, picture_of):
        self.status, self.stderr = done.returncode, done.stderr.decode("utf-8", "replace")
        self.reasons = dict(re.findall(r'txt2pcx diagram "([^"]*)" not drawn: (.*?)(?:\x1b\[0m)?$',
                                       self.stderr, re.M))
        self.page = PageReader(read(page_path).decode("utf-8")) if os.path.exists(page_path) else None
        self.pictures = [picture_of(image["src"]) for image in self.page.images] if self.page else []


class Pandoc:
    name = "pandoc"

    def __init__(self, folder):
        self.folder = self.tree = self.base = folder
        self.pictures = os.path.join(folder, "txt2pcx-images")
        os.makedirs(folder, exist_ok=True)

    def build(self, diagrams, env=None, front_matter="", options=(), preexec_fn=None):
        document = front_matter + "\n".join(fenced_block(d) for d in diagrams)
        write(os.path.join(self.folder, "doc.md"), document.encode("utf-8"))
        # The page on standard output, a pipe, which a limit on file sizes does not reach.
        done = subprocess.run([PANDOC, "--lua-filter", FILTER, "doc.md", "-t", "html", *options],
                              cwd=self.folder, env=env or environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT, preexec_fn=preexec_fn)
        page = os.path.join(self.folder, "doc.html")
        write(page, done.stdout)
        return Build(done, page, lambda src: read(os.path.join(self.folder, src)))


class Sphinx:
    name = "sphinx"

    def __init__(self, folder):
        self.folder = folder
        self.tree = os.path.join(folder, "src")
        self.base = os.path.join(self.tree, "guide")   # paths are relative to the document
        self.pictures = os.path.join(folder, "doctrees", "txt2pcx-images")
        os.makedirs(self.base)
        write(os.path.join(self.tree, "conf.py"), CONF.encode())
        write(os.path.join(self.tree, "index.rst"), b"Home\n====\n\n.. toctree::\n\n   guide/diagrams\n")

    def build(self, diagrams, env=None, strict=False):
        document = "Diagrams\n========\n\n" + "\n".join(directive(d) for d in diagrams)
        write(os.path.join(self.base, "diagrams.rst"), document.encode("utf-8"))
        html = os.path.join(self.folder, "html")
        done = subprocess.run([SPHINX_BUILD, "-q", "-E", "-b", "html", *(["-W"] if strict else []),
                               "-d", os.path.join(self.folder, "doctrees"), self.tree, html],
                              env=env or environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT)
        return Build(done, os.path.join(html, "guide", "diagrams.html"),
                     lambda src: read(os.path.join(html, "guide", src)))


class MkDocs:
    name = "mkdocs"

    def __init__(self, folder):
        self.folder = self.base = folder             # paths are relative to the working directory
        self.tree = os.path.join(folder, "docs")
        self.pictures = os.path.join(folder, "txt2pcx-cache")
        os.makedirs(os.path.join(self.tree, "guide"))
        write(os.path.join(folder, "mkdocs.yml"), MKDOCS_CONFIG)

    def build(self, diagrams, env=None, strict=False):
        page = "# Diagrams\n\n" + "\n".join(fence(d) for d in diagrams)
        write(os.path.join(self.tree, "guide", "diagrams.md"), page.encode("utf-8"))
        env = env or environment()
        env.setdefault("PYTHONPATH", os.path.join(INTEGRATIONS, "markdown"))
        site = os.path.join(self.folder, "site", "guide", "diagrams")
        done = subprocess.run([MKDOCS, "build", *(["--strict"] if strict else [])], cwd=self.folder,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        return Build(done, os.path.join(site, "index.html"),
                     lambda src: data_uri_bytes(src) if src.startswith("data:")
                     else read(os.path.join(site, src)))


TOOLS = (Pandoc, Sphinx, MkDocs)


def no_text_files(folder):
    return [name for name in os.listdir(folder) if not re.fullmatch(r"[0-9a-f]{40}\.(png|svg)", name)] \
        if os.path.isdir(folder) else []


class DefinitionFileTest(unittest.TestCase, PictureChecks):
    """Item: a document names only a shipped definition file or a regular file of at
    most 4 MB inside its own tree; everything else is refused before it is read, with
    one warning whatever the file is."""

    def test_every_file_outside_the_tree_or_not_regular_gets_the_same_warning(self):
        for tool_class in TOOLS:
            with self.subTest(tool=tool_class.name):
                top = scratch(self)
                tool = tool_class(os.path.join(top, "project"))
                outside = os.path.join(top, "outside.def")      # a good file, but not the document's
                shutil.copy(os.path.join(PROGRAM_DIR, "square.def"), outside)
                secret = write(os.path.join(top, "secret.txt"), b"password = hunter2\n")
                inside = os.path.join(tool.tree, ".defs")   # MkDocs copies no hidden folder into the site
                os.makedirs(inside)
                shutil.copy(os.path.join(PROGRAM_DIR, "square.def"), os.path.join(inside, "mine.def"))
                os.mkfifo(os.path.join(inside, "fifo.def"))
                os.symlink(outside, os.path.join(inside, "link.def"))
                os.symlink("/dev/zero", os.path.join(inside, "zero.def"))
                with open(os.path.join(inside, "big.def"), "wb") as f:
                    f.truncate(4 * 1024 * 1024 + 1)

                def relative(path):
                    name = os.path.relpath(path, tool.base)
                    return name if "/" in name else "./" + name
                attacks = [
                    ("a device", "/dev/./zero"),
                    ("a device from the root", "//dev/./zero"),
                    ("a FIFO in the tree", relative(os.path.join(inside, "fifo.def"))),
                    ("a link to a device", relative(os.path.join(inside, "zero.def"))),
                    ("a file over 4 MB", relative(os.path.join(inside, "big.def"))),
                    ("a folder", relative(inside)),
                    ("up and out of the tree", relative(outside)),
                    ("a link out of the tree", relative(os.path.join(inside, "link.def"))),
                    ("an absolute path", outside),
                    ("a secret by path", relative(secret)),
                    ("a secret, absolute", secret),
                    ("the shadow file", "/etc/shadow"),
                    ("a missing file", relative(os.path.join(inside, "missing.def"))),
                    ("a missing file, absolute", "/nothing/here.def"),
                    ("a shipped name that is not shipped", "nonesuch"),
                    ("the program's parent", ".."),
                ]
                diagrams = [Diagram(label + "\n+--+", definition=name) for label, name in attacks]
                mine = Diagram("mine\n+--+\n|ab|\n+--+", definition=relative(os.path.join(inside, "mine.def")),
                               format="png")
                built = tool.build(diagrams + [mine])
                self.assertEqual(built.status, 0, built.stderr)
                for label, _ in attacks:
                    self.assertEqual(built.reasons.get(label), DEFINITION_REFUSED, label)
                self.assertEqual(len(built.pictures), 1)
                self.assertPicturesOf([Diagram(mine.text, definition=os.path.join(inside, "mine.def"))],
                                      built.pictures, top)
                # Nothing said about the files themselves, on any line.
                self.assertNotIn("File not found", built.stderr)
                self.assertNotIn("denied", built.stderr)

    def test_the_pandoc_picture_folder_stays_inside_the_working_directory(self):
        top = scratch(self)
        diagram = Diagram("+--+\n|ok|\n+--+")
        cases = [
            # front matter or command line, folder asked for, where the pictures go
            ("---\ntxt2pcx-dir: %s\n---\n" % os.path.join(top, "elsewhere"), (), "txt2pcx-images"),
            ("---\ntxt2pcx-dir: ../elsewhere\n---\n", (), "txt2pcx-images"),
            ("---\ntxt2pcx-dir: pictures/../../elsewhere\n---\n", (), "txt2pcx-images"),
            ("---\ntxt2pcx-dir: pictures/here\n---\n", (), "pictures/here"),
            ("", ("-M", "txt2pcx-dir=from-the-command-line"), "from-the-command-line"),
            ("", ("-M", "txt2pcx-dir=/tmp"), "txt2pcx-images"),
        ]
        for front_matter, options, folder in cases:
            with self.subTest(front_matter=front_matter, options=options):
                project = os.path.join(top, "project")
                shutil.rmtree(project, ignore_errors=True)
                os.makedirs(project)
                built = Pandoc(project).build([diagram], front_matter=front_matter, options=options)
                self.assertEqual(built.status, 0, built.stderr)
                self.assertRegex(built.page.images[0]["src"], r"^%s/[0-9a-f]{40}\.svg$" % re.escape(folder))
                self.assertEqual(sorted(os.listdir(top)), ["project"])
                if folder == "txt2pcx-images" and (front_matter or options):
                    self.assertIn("txt2pcx-dir is a relative folder inside the working directory",
                                  built.stderr)

        # A picture folder that is a link out of the working directory: nothing is
        # written through it, every block stays code.
        project = os.path.join(top, "project")
        shutil.rmtree(project)
        os.makedirs(os.path.join(top, "elsewhere"))
        os.makedirs(project)
        os.symlink(os.path.join(top, "elsewhere"), os.path.join(project, "txt2pcx-images"))
        built = Pandoc(project).build([diagram])
        self.assertEqual(built.page.images, [])
        self.assertIn("leads outside the working directory", built.reasons["+--+"])
        self.assertEqual(os.listdir(os.path.join(top, "elsewhere")), [])


class FailureTest(unittest.TestCase):
    """Item: every failure is a warning, and the build goes on (a strict build fails)."""

    def test_an_option_that_breaks_the_code_is_a_warning(self):
        for tool_class in (Pandoc, MkDocs):
            with self.subTest(tool=tool_class.name):
                tool = tool_class(os.path.join(scratch(self), "project"))
                diagrams = [Diagram("nul in def\n+--+", definition="a\0b"), Diagram("+--+\n|ok|\n+--+")]
                built = tool.build(diagrams)
                self.assertEqual(built.status, 0, built.stderr)
                self.assertEqual(built.reasons.get("nul in def"), DEFINITION_REFUSED, built.stderr)
                self.assertEqual(len(built.page.images), 1)
                self.assertTrue(any("nul in def" in block for block in built.page.code_blocks))
                if tool_class is MkDocs:
                    self.assertNotEqual(tool.build(diagrams, strict=True).status, 0)

    def test_a_strict_build_fails_on_a_refused_block(self):
        for tool_class in (Sphinx, MkDocs):
            with self.subTest(tool=tool_class.name):
                tool = tool_class(os.path.join(scratch(self), "project"))
                built = tool.build([Diagram("zero\n+--+", definition="/dev/./zero")], strict=True)
                self.assertNotEqual(built.status, 0)
                self.assertIn(DEFINITION_REFUSED, built.stderr)


class ProgramCacheTest(unittest.TestCase, PictureChecks):
    """Item: the cache never serves a picture of another program, even one of the same
    size and time."""

    def test_a_program_patched_in_place_draws_afresh(self):
        for tool_class in TOOLS:
            with self.subTest(tool=tool_class.name):
                top = scratch(self)
                program = program_copy(os.path.join(top, "programs"))
                tool = tool_class(os.path.join(top, "project"))
                env = environment(TXT2PCX=program)
                first = tool.build(DIAGRAMS, env=env)
                names = sorted(os.listdir(tool.pictures))
                # One byte of the compiler's note changed: the program works as before,
                # has the same size, and gets back its old modification time.
                data = bytearray(read(program))
                at = data.index(b"GCC: (")
                data[at] = ord("g")
                before = os.stat(program)
                write(program, bytes(data))
                os.utime(program, ns=(before.st_atime_ns, before.st_mtime_ns))
                self.assertEqual(os.path.getsize(program), before.st_size)
                second = tool.build(DIAGRAMS, env=environment(TXT2PCX=program))
                self.assertEqual(second.status, 0, second.stderr)
                after = sorted(os.listdir(tool.pictures))
                self.assertEqual(len(after), 2 * len(names), "every picture drawn again")
                self.assertPicturesOf(DIAGRAMS, second.pictures, top)
                self.assertEqual(len(first.pictures), len(DIAGRAMS))


class LimitTest(unittest.TestCase, PictureChecks):
    """Item: limits and leftovers."""

    def test_a_diagram_over_the_limit_is_refused_quickly_and_one_under_it_drawn(self):
        huge = Diagram("huge\n" + "\n".join(["+" + "-" * 998 + "+"] * 999))
        long_lines = Diagram("long lines\n" + "-" * 501)
        many_lines = Diagram("many lines\n" + "|\n" * 500)
        at_the_limit = Diagram("at the limit\n" + "\n".join(["-" * 500] * 2), format="png")
        for tool_class in TOOLS:
            with self.subTest(tool=tool_class.name):
                top = scratch(self)
                tool = tool_class(os.path.join(top, "project"))
                env = environment(TXT2PCX_MAX_COLUMNS=None)
                built = tool.build([huge, long_lines, many_lines, at_the_limit], env=env)
                self.assertEqual(built.status, 0, built.stderr)
                self.assertEqual(built.reasons["huge"], "the diagram has 1000 lines of up to 1000 "
                                 "characters, more than the limit of 500 lines of 500")
                self.assertIn("more than the limit", built.reasons["long lines"])
                self.assertIn("501 lines", built.reasons["many lines"])
                self.assertPicturesOf([at_the_limit], built.pictures, top)
                # The limits are the build's settings.
                built = tool.build([long_lines], env=environment(TXT2PCX_MAX_COLUMNS="501"))
                self.assertEqual(len(built.pictures), 1, built.stderr)

    def test_mkdocs_puts_a_large_picture_beside_the_page(self):
        top = scratch(self)
        tool = MkDocs(os.path.join(top, "project"))
        # Line pieces that meet no neighbour's: a rectangle each, some 130 kB of SVG.
        large = Diagram("\n".join(("─│" if y % 2 == 0 else "│─") * 60 for y in range(80)), format="svg")
        small = DIAGRAMS[0]
        built = tool.build([large, small])
        self.assertEqual(built.status, 0, built.stderr)
        sources = [image["src"] for image in built.page.images]
        self.assertRegex(sources[0], r"^txt2pcx-[0-9a-f]{40}\.svg$")
        self.assertTrue(sources[1].startswith("data:image/png;base64,"))
        self.assertGreater(len(built.pictures[0]), 64 * 1024)
        self.assertPicturesOf([large, small], built.pictures, top)
        page = read(os.path.join(tool.folder, "site", "guide", "diagrams", "index.html"))
        self.assertLess(len(page), 64 * 1024)

    def test_a_full_disk_leaves_no_text_and_no_part(self):
        # Files limited to 16 kB, as a full disk would: the text of the first diagram
        # (30 kB) cannot be written, the picture of the second cannot.
        def limit_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16 * 1024, 16 * 1024))
        long_text = Diagram("long text\n" + "\n".join(["═" * 100] * 100))
        big_picture = Diagram("big picture\n" + "\n".join(("─│" if y % 2 == 0 else "│─") * 30 for y in range(30)),
                              format="svg")
        for diagrams in ([long_text], [big_picture], [long_text, big_picture]):
            with self.subTest(pandoc=len(diagrams)):
                tool = Pandoc(os.path.join(scratch(self), "project"))
                built = tool.build(diagrams, preexec_fn=limit_files)
                self.assertEqual(built.status, 0, built.stderr)
                self.assertEqual(built.page.images, [])
                self.assertEqual(sorted(built.reasons), sorted(d.first_line for d in diagrams))
                self.assertEqual(os.listdir(tool.pictures), [])
        # The module the Sphinx and the Markdown integrations share, in a process of its
        # own with the same limit.
        folder = scratch(self)
        script = ("import sys; sys.path.insert(0, %r)\nimport txt2pcx_diagram\n"
                  "for text in sys.argv[1:]:\n"
                  "    try:\n        txt2pcx_diagram.draw(text, %r, format='svg')\n"
                  "    except txt2pcx_diagram.Refused as refusal:\n        print(refusal)\n"
                  % (os.path.join(INTEGRATIONS, "python"), os.path.join(folder, "cache")))
        for diagram in (long_text, big_picture):
            with self.subTest(python=diagram.first_line):
                done = subprocess.run([sys.executable, "-c", script, diagram.text], cwd=folder,
                                      env=environment(), capture_output=True, timeout=TIMEOUT,
                                      preexec_fn=limit_files)
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                self.assertTrue(done.stdout.strip(), "the failure is reported")
                self.assertEqual(os.listdir(os.path.join(folder, "cache")), [])


if __name__ == "__main__":
    unittest.main()
