"""The pandoc filter (integrations/pandoc/txt2pcx.lua) run by Debian's pandoc: pictures
equal to the program's own, the alt texts, a refused block kept as code with a warning,
the cache, and blocks whose attributes try to reach outside the picture folder."""
import os
import random
import re
import shutil
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import (DEFINITION_REFUSED, DIAGRAMS, INTEGRATIONS, NO_SVG_LINE, PROGRAM_DIR,  # noqa: E402
                                 SVG, TOO_WIDE, TOO_WIDE_LINE, Diagram, PageReader,
                                 PictureChecks, environment, file_times, program_on_path,
                                 program_writes_svg)
from support import read, scratch, write  # noqa: E402

FILTER = os.path.join(INTEGRATIONS, "pandoc", "txt2pcx.lua")
PANDOC = shutil.which("pandoc") or "pandoc"


def fenced_block(diagram):
    return "``` {%s}\n%s\n```\n" % (" ".join([".txt2pcx"] + diagram.options()), diagram.text)


def pandoc(folder, document, *options, env=None):
    done = subprocess.run([PANDOC, "--lua-filter", FILTER, document, *options], cwd=folder,
                          env=env or environment(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise AssertionError("pandoc failed:\n%s" % done.stderr.decode())
    return done.stderr.decode()


class PandocFilterTest(unittest.TestCase, PictureChecks):
    def setUp(self):
        self.folder = scratch(self)
        blocks = [fenced_block(d) for d in DIAGRAMS]
        blocks.insert(2, fenced_block(TOO_WIDE))
        write(os.path.join(self.folder, "doc.md"),
              ("# Diagrams\n\n" + "\n".join(blocks)).encode("utf-8"))

    def build(self, **env):
        warnings = pandoc(self.folder, "doc.md", "-s", "-o", "doc.html", env=environment(**env))
        return warnings, PageReader(read(os.path.join(self.folder, "doc.html")).decode("utf-8"))

    def test_diagrams_become_the_programs_pictures_and_a_refused_one_stays_code(self):
        warnings, page = self.build()
        self.assertPicturesOf(DIAGRAMS, [read(os.path.join(self.folder, image["src"]))
                                         for image in page.images], self.folder)
        for diagram, image in zip(DIAGRAMS, page.images):
            self.assertRegex(image["src"], r"^txt2pcx-images/[0-9a-f]{40}\.%s$" % diagram.html_format)
        self.assertEqual([image["alt"] for image in page.images],
                         [DIAGRAMS[0].words, DIAGRAMS[1].alt, DIAGRAMS[2].alt])
        self.assertEqual(page.code_blocks, [TOO_WIDE.text])
        self.assertWarned(warnings, "doc.md", TOO_WIDE, TOO_WIDE_LINE)

    def test_a_second_build_draws_nothing_and_finds_the_program_through_a_link_on_path(self):
        self.build()
        pictures = file_times(os.path.join(self.folder, "txt2pcx-images"))
        self.assertEqual(len(pictures), len(DIAGRAMS))
        _, page = self.build(TXT2PCX=None, PATH=program_on_path(self.folder))
        self.assertEqual(file_times(os.path.join(self.folder, "txt2pcx-images")), pictures)
        self.assertEqual(len(page.images), len(DIAGRAMS))

    def test_on_path_a_folder_or_a_file_that_cannot_be_run_is_passed_over(self):
        # As the shell and the Python integrations do: the program is the first txt2pcx
        # on PATH that is a file that can be run.
        shadows = [os.path.join(self.folder, name) for name in ("folder", "plain")]
        os.makedirs(os.path.join(shadows[0], "txt2pcx"))
        os.makedirs(shadows[1])
        write(os.path.join(shadows[1], "txt2pcx"), b"#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(shadows[1], "txt2pcx"), 0o644)
        path = os.pathsep.join(shadows + [program_on_path(self.folder)])
        warnings, page = self.build(TXT2PCX=None, PATH=path)
        self.assertPicturesOf(DIAGRAMS, [read(os.path.join(self.folder, image["src"]))
                                         for image in page.images], self.folder)
        self.assertEqual(page.code_blocks, [TOO_WIDE.text])
        self.assertWarned(warnings, "doc.md", TOO_WIDE, TOO_WIDE_LINE)

    def test_the_metadata_names_the_folder_and_latex_takes_the_png(self):
        document = read(os.path.join(self.folder, "doc.md"))
        write(os.path.join(self.folder, "doc.md"), b"---\ntxt2pcx-dir: pictures/here\n---\n" + document)
        pandoc(self.folder, "doc.md", "-t", "latex", "-o", "doc.tex")
        included = re.findall(r"\\includegraphics(?:\[[^]]*\])?\{([^}]*)\}",
                              read(os.path.join(self.folder, "doc.tex")).decode())
        self.assertEqual(len(included), len(DIAGRAMS))
        for path in included:
            self.assertRegex(path, r"^pictures/here/[0-9a-f]{40}\.png$")
            self.assertTrue(os.path.isfile(os.path.join(self.folder, path)))

    def test_a_definition_file_by_path_is_the_one_drawn_and_its_bytes_name_the_picture(self):
        local = os.path.join(self.folder, "defs", "local.def")
        os.makedirs(os.path.dirname(local))
        diagram = Diagram(DIAGRAMS[2].text, definition="defs/local")
        write(os.path.join(self.folder, "doc.md"), fenced_block(diagram).encode())
        sources = []
        for shipped in ["txt2pcx.def", "square.def"]:
            shutil.copy(os.path.join(PROGRAM_DIR, shipped), local)
            _, page = self.build()
            sources.append(page.images[0]["src"])
            self.assertPicturesOf([Diagram(diagram.text, definition=local)],
                                  [read(os.path.join(self.folder, sources[-1]))], self.folder)
        self.assertNotEqual(sources[0], sources[1])

    def test_svg_where_the_program_writes_it_and_a_refusal_where_not(self):
        write(os.path.join(self.folder, "doc.md"), fenced_block(SVG).encode())
        warnings, page = self.build()
        if program_writes_svg(self.folder):
            self.assertRegex(page.images[0]["src"], r"\.svg$")
            self.assertPicturesOf([SVG], [read(os.path.join(self.folder, page.images[0]["src"]))],
                                  self.folder)
        else:
            self.assertEqual(page.code_blocks, [SVG.text])
            self.assertWarned(warnings, "doc.md", SVG, NO_SVG_LINE)
            self.assertEqual(os.listdir(os.path.join(self.folder, "txt2pcx-images")), [])

    def test_a_picture_the_program_could_not_finish_is_a_warning_and_not_kept(self):
        # Files limited to 256 kB, as a full disk would: the program stops with its write
        # error and leaves the part it wrote. Alone, then two together (drawn side by side
        # first, then again one by one for the error line).
        import resource

        def limit_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, 256 * 1024))
        # Line pieces at random, which join into few long rectangles: about 130 kB of
        # text each, and several times that of SVG.
        def strokes(seed):
            picker = random.Random(seed)
            return "\n".join("".join(picker.choice("┼├┤┬┴─│╱╲ ") for _ in range(300)) for _ in range(150))
        shades = [Diagram(strokes(seed), format="svg") for seed in (1, 2)]
        for diagrams in (shades[:1], shades):
            with self.subTest(count=len(diagrams)):
                shutil.rmtree(os.path.join(self.folder, "txt2pcx-images"), ignore_errors=True)
                write(os.path.join(self.folder, "doc.md"),
                      "\n".join(fenced_block(d) for d in diagrams).encode())
                done = subprocess.run([PANDOC, "--lua-filter", FILTER, "doc.md", "-o", "doc.html"],
                                      cwd=self.folder, env=environment(), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      preexec_fn=limit_files, timeout=300)
                self.assertEqual(done.returncode, 0, done.stderr.decode())
                page = PageReader(read(os.path.join(self.folder, "doc.html")).decode("utf-8"))
                self.assertEqual(page.images, [])
                self.assertEqual(page.code_blocks, [d.text for d in diagrams])
                for diagram in diagrams:
                    self.assertWarned(done.stderr.decode(), "doc.md", diagram, "Disk write error.")
                self.assertEqual(os.listdir(os.path.join(self.folder, "txt2pcx-images")), [])

    def test_the_look_by_block_and_by_metadata_and_the_alt_text_as_title(self):
        looks = [Diagram("+--+\n|ab|\n+--+", format="svg", paper="none", ink="#c00000", alt="A red box"),
                 Diagram("+--+\n|cd|\n+--+", format="svg", scheme="auto"),
                 Diagram("+--+\n|ef|\n+--+", format="png", paper="#ff0"),
                 Diagram("+--+\n|gh|\n+--+", format="svg"),
                 Diagram("+--+\n|ij|\n+--+", format="svg", ink="red")]
        write(os.path.join(self.folder, "doc.md"),
              ("---\ntxt2pcx-ink: \"#00f\"\n---\n\n" + "\n".join(fenced_block(d) for d in looks)).encode())
        warnings, page = self.build()
        pictures = [os.path.join(self.folder, image["src"]) for image in page.images]
        self.assertEqual(len(pictures), 4)
        red = ElementTree.parse(pictures[0]).getroot()
        self.assertEqual((red.get("fill"), red.get("aria-label"), red[0].text), ("#c00000", "A red box", "A red box"))
        self.assertNotIn(b"<rect ", read(pictures[0]))
        self.assertIn(b"prefers-color-scheme:dark", read(pictures[1]))
        with Image.open(pictures[2]) as png:  # yellow paper, the metadata's blue ink
            self.assertEqual(sorted(set(png.convert("RGB").getdata())), [(0, 0, 255), (255, 255, 0)])
        self.assertEqual(ElementTree.parse(pictures[3]).getroot().get("fill"), "#00f")
        self.assertEqual(page.code_blocks, [looks[4].text])
        self.assertWarned(warnings, "doc.md", looks[4],
                          "Not a colour: --ink=red. A colour is #rgb, #rrggbb, black or white; or currentColor.")

    def test_without_the_program_every_block_stays_code(self):
        warnings, page = self.build(TXT2PCX=None, PATH=os.path.join(self.folder, "nothing"))
        self.assertEqual(page.images, [])
        self.assertEqual(len(page.code_blocks), len(DIAGRAMS) + 1)
        self.assertWarned(warnings, "doc.md", DIAGRAMS[0], "not on PATH")


class HostileAttributesTest(unittest.TestCase, PictureChecks):
    def test_attributes_and_text_write_nothing_outside_the_picture_folder(self):
        top = scratch(self)
        folder = os.path.join(top, "a", "b")
        os.makedirs(folder)
        blocks = [
            '``` {.txt2pcx def="../../x"}\nparent def\n```\n',
            '``` {.txt2pcx def="it\'s" alt="a \\"quote\\" <b>&"}\nquote in def\n```\n',
            '``` {.txt2pcx alt="a \\"quote\\" <b>&" format="png\'"}\nquote in format\n```\n',
            '``` {.txt2pcx alt="$(touch ../../alt)" def="/i"}\n$(touch text) `touch text`\n```\n',
            '``` {.txt2pcx alt="it\'s \\"q\\" <b>&"}\n\'; touch text; \'\n```\n',
        ]
        write(os.path.join(folder, "doc.md"), "\n".join(blocks).encode())
        warnings = pandoc(folder, "doc.md", "-o", "doc.html")
        page = PageReader(read(os.path.join(folder, "doc.html")).decode())
        self.assertEqual(page.code_blocks, ["parent def", "quote in def", "quote in format",
                                            "$(touch text) `touch text`"])
        self.assertEqual([image["alt"] for image in page.images], ['it\'s "q" <b>&'])
        self.assertRefused(warnings, "doc.md", [("parent def", DEFINITION_REFUSED),
                                                ("quote in def", DEFINITION_REFUSED),
                                                ("quote in format", 'format= is png or svg'),
                                                ("$(touch text)", DEFINITION_REFUSED)])
        written = sorted(file_times(top))
        self.assertEqual(written[:2], ["a/b/doc.html", "a/b/doc.md"])
        self.assertEqual(len(written), 3)
        self.assertRegex(written[2], r"^a/b/txt2pcx-images/[0-9a-f]{40}\.svg$")


if __name__ == "__main__":
    unittest.main()
