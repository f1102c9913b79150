"""The Sphinx extension (integrations/sphinx/txt2pcx_sphinx.py) run by Debian's Sphinx:
pictures equal to the program's own in the HTML and the LaTeX builds, the alt texts, a
refused block kept as a literal block with a warning, the cache, and options that try to
reach outside the picture folder."""
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import (DEFINITION_REFUSED, DIAGRAMS, INTEGRATIONS, NO_SVG_LINE, PROGRAM_DIR,  # noqa: E402
                                 SVG, TOO_WIDE, TOO_WIDE_LINE, Diagram, PageReader,
                                 PictureChecks, environment, file_times, program_copy, program_writes_svg)
from support import read, scratch, write  # noqa: E402

SPHINX_BUILD = shutil.which("sphinx-build") or "sphinx-build"
CONF = ("import sys\nsys.path.insert(0, %r)\nextensions = ['txt2pcx_sphinx']\n"
        % os.path.join(INTEGRATIONS, "sphinx"))


def directive(diagram):
    lines = [".. txt2pcx::"]
    if diagram.definition is not None:
        lines.append("   :deffile: " + diagram.definition)
    if diagram.invert:
        lines.append("   :invert:")
    if diagram.alt is not None:
        lines.append("   :alt: " + diagram.alt)
    if diagram.format is not None:
        lines.append("   :format: " + diagram.format)
    lines += ["   :%s: %s" % (name, value) for name, value in diagram.look.items() if value is not None]
    lines.append("")
    lines += ["   " + line for line in diagram.text.split("\n")]
    return "\n".join(lines) + "\n"


def sphinx_build(source, builder, output, *options, env=None):
    done = subprocess.run([SPHINX_BUILD, "-q", "-b", builder, *options, source, output],
                          env=env or environment(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise AssertionError("sphinx-build failed:\n%s" % done.stderr.decode())
    return done.stderr.decode()


def make_project(folder, document):
    source = os.path.join(folder, "src")
    os.makedirs(os.path.join(source, "guide"))
    write(os.path.join(source, "conf.py"), CONF.encode())
    write(os.path.join(source, "index.rst"), b"Home\n====\n\n.. toctree::\n\n   guide/diagrams\n")
    write(os.path.join(source, "guide", "diagrams.rst"), document.encode("utf-8"))
    return source


class SphinxExtensionTest(unittest.TestCase, PictureChecks):
    def setUp(self):
        self.folder = scratch(self)
        blocks = [directive(d) for d in DIAGRAMS]
        blocks.insert(2, directive(TOO_WIDE))
        self.source = make_project(self.folder, "Diagrams\n========\n\n" + "\n".join(blocks))
        self.doctrees = os.path.join(self.folder, "doctrees")
        self.pictures = os.path.join(self.doctrees, "txt2pcx-images")

    def build(self, builder, *options, env=None):
        return sphinx_build(self.source, builder, os.path.join(self.folder, builder),
                            "-d", self.doctrees, *options, env=env)

    def test_html_and_latex_take_the_programs_pictures_and_a_refused_one_stays_literal(self):
        warnings = self.build("html")
        html = os.path.join(self.folder, "html")
        page = PageReader(read(os.path.join(html, "guide", "diagrams.html")).decode("utf-8"))
        self.assertPicturesOf(DIAGRAMS, [read(os.path.join(html, "guide", image["src"]))
                                         for image in page.images], self.folder)
        self.assertEqual([image["alt"] for image in page.images],
                         [DIAGRAMS[0].words, DIAGRAMS[1].alt, DIAGRAMS[2].alt])
        self.assertEqual([image["src"].rsplit(".", 1)[1] for image in page.images],
                         [diagram.html_format for diagram in DIAGRAMS])
        self.assertEqual(page.code_blocks, [TOO_WIDE.text + "\n"])
        self.assertWarned(warnings, os.path.join("guide", "diagrams.rst"), TOO_WIDE, TOO_WIDE_LINE)

        self.assertPicturesOf(DIAGRAMS, self.latex_pictures(), self.folder)

    def latex_pictures(self):
        """The pictures the LaTeX build includes, all PNG."""
        self.build("latex")
        latex = os.path.join(self.folder, "latex")
        tex = [name for name in os.listdir(latex) if name.endswith(".tex")]
        included = re.findall(r"\\sphinxincludegraphics(?:\[[^]]*\])?\{\{([^}]*)\}(\.png)\}",
                              read(os.path.join(latex, tex[0])).decode())
        return [read(os.path.join(latex, stem + extension)) for stem, extension in included]

    def test_svg_for_html_and_png_for_latex_where_the_program_writes_svg(self):
        write(os.path.join(self.source, "guide", "diagrams.rst"),
              ("Diagrams\n========\n\n" + directive(SVG)).encode())
        warnings = self.build("html")
        html = os.path.join(self.folder, "html", "guide")
        page = PageReader(read(os.path.join(html, "diagrams.html")).decode("utf-8"))
        if program_writes_svg(self.folder):
            self.assertRegex(page.images[0]["src"], r"\.svg$")
            self.assertPicturesOf([SVG], [read(os.path.join(html, page.images[0]["src"]))],
                                  self.folder)
            self.assertPicturesOf([SVG], self.latex_pictures(), self.folder)
        else:
            self.assertEqual(page.code_blocks, [SVG.text + "\n"])
            self.assertWarned(warnings, "diagrams.rst", SVG, NO_SVG_LINE)

    def test_the_look_by_directive_and_by_setting_with_the_alt_text_as_title(self):
        # The setting's ink for every diagram; :scheme: auto leaves it out (the LaTeX PNG
        # is drawn plain), :paper: and :alt: of the block.
        looks = [Diagram("+--+\n|ab|\n+--+", format="svg", paper="none", alt="A box"),
                 Diagram("+--+\n|cd|\n+--+", format="svg", scheme="auto")]
        with open(os.path.join(self.source, "conf.py"), "a") as conf:
            conf.write("txt2pcx_ink = '#c00000'\n")
        write(os.path.join(self.source, "guide", "diagrams.rst"),
              ("Diagrams\n========\n\n" + "\n".join(directive(d) for d in looks)).encode())
        self.assertEqual(self.build("html"), "")
        html = os.path.join(self.folder, "html", "guide")
        page = PageReader(read(os.path.join(html, "diagrams.html")).decode("utf-8"))
        boxed = ElementTree.parse(os.path.join(html, page.images[0]["src"])).getroot()
        self.assertEqual((boxed.get("fill"), boxed.get("aria-label")), ("#c00000", "A box"))
        self.assertNotIn(b"<rect ", read(os.path.join(html, page.images[0]["src"])))
        auto = read(os.path.join(html, page.images[1]["src"]))
        self.assertIn(b"prefers-color-scheme:dark", auto)
        self.assertNotIn(b"#c00000", auto)

    def test_a_fresh_read_draws_nothing(self):
        self.build("html")
        pictures = file_times(self.pictures)
        # SVG for HTML is kept with its PNG, for LaTeX.
        self.assertEqual(len(pictures), sum(1 if d.html_format == "png" else 2 for d in DIAGRAMS))
        self.build("html", "-E")
        self.assertEqual(file_times(self.pictures), pictures)


    def test_another_program_reads_the_documents_again(self):
        # A copy of the program with its definition files beside it; then one a byte
        # longer, as another version would be.
        program = program_copy(os.path.join(self.folder, "programs"))
        sources = []
        for version in range(2):
            if version:
                with open(program, "ab") as f:
                    f.write(b"\0")
                later = time.time() + 10
                os.utime(program, (later, later))
            self.build("html", env=environment(TXT2PCX=program))
            html = os.path.join(self.folder, "html", "guide")
            page = PageReader(read(os.path.join(html, "diagrams.html")).decode("utf-8"))
            sources.append([image["src"] for image in page.images])
            self.assertPicturesOf(DIAGRAMS, [read(os.path.join(html, src)) for src in sources[-1]],
                                  self.folder)
        for before, after in zip(*sources):
            self.assertNotEqual(before, after)

    def test_a_definition_file_by_path_is_the_one_drawn_and_a_change_of_it_reads_again(self):
        local = os.path.join(self.source, "defs", "local.def")
        os.makedirs(os.path.dirname(local))
        diagram = Diagram(DIAGRAMS[2].text, definition="/defs/local")
        write(os.path.join(self.source, "guide", "diagrams.rst"),
              ("Diagrams\n========\n\n" + directive(diagram)).encode())
        sources = []
        for shipped in ["txt2pcx.def", "square.def"]:
            shutil.copy(os.path.join(PROGRAM_DIR, shipped), local)
            later = time.time() + len(sources) * 10
            os.utime(local, (later, later))
            self.build("html")
            html = os.path.join(self.folder, "html", "guide")
            page = PageReader(read(os.path.join(html, "diagrams.html")).decode("utf-8"))
            sources.append(page.images[0]["src"])
            self.assertPicturesOf([Diagram(diagram.text, definition=local)],
                                  [read(os.path.join(html, sources[-1]))], self.folder)
        self.assertNotEqual(sources[0], sources[1])


class HostileOptionsTest(unittest.TestCase, PictureChecks):
    def test_options_and_text_write_nothing_outside_the_picture_folder(self):
        folder = scratch(self)
        blocks = [
            ".. txt2pcx::\n   :deffile: ../../x\n\n   parent def\n",
            ".. txt2pcx::\n   :deffile: it's\n   :alt: a \"quote\" <b>&\n\n   quote in def\n",
            ".. txt2pcx::\n   :deffile: /i\n\n   $(touch text) `touch text`\n",
            ".. txt2pcx::\n   :format: gif\n\n   bad format\n",
            ".. txt2pcx::\n   :alt: it's \"q\" <b>&\n\n   '; touch text; '\n",
        ]
        source = make_project(folder, "Diagrams\n========\n\n" + "\n".join(blocks))
        warnings = sphinx_build(source, "html", os.path.join(folder, "html"),
                                "-d", os.path.join(folder, "doctrees"))
        page = PageReader(read(os.path.join(folder, "html", "guide", "diagrams.html")).decode())
        self.assertEqual(page.code_blocks, ["parent def\n", "quote in def\n",
                                            "$(touch text) `touch text`\n", "bad format\n"])
        self.assertEqual([image["alt"] for image in page.images], ['it\'s "q" <b>&'])
        self.assertRefused(warnings, "diagrams.rst", [
            ("parent def", DEFINITION_REFUSED), ("quote in def", DEFINITION_REFUSED),
            ("$(touch text)", DEFINITION_REFUSED),
            ("bad format", 'format= is png or svg, not "gif"')])
        written = [path for path in file_times(folder) if not path.startswith(("html/", "src/"))]
        pictures = sorted(path for path in written if path.startswith("doctrees/txt2pcx-images/"))
        self.assertEqual(len(pictures), 2)
        self.assertRegex(pictures[0], r"/[0-9a-f]{40}\.png$")
        self.assertEqual(pictures[1], pictures[0][:-len("png")] + "svg")
        self.assertEqual(sorted(file_times(os.path.join(folder, "src"))),
                         ["conf.py", "guide/diagrams.rst", "index.rst"])


if __name__ == "__main__":
    unittest.main()
