"""The SuperFences fence (integrations/markdown/txt2pcx_markdown.py) run by Debian's
MkDocs: pictures inside the page equal to the program's own, the alt texts, a refused
block kept as code with a warning, the cache folder, and fence options that try to
reach outside it."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import (DEFINITION_REFUSED, DIAGRAMS, INTEGRATIONS, NO_SVG_LINE, SVG, TOO_WIDE,  # noqa: E402
                                 TOO_WIDE_LINE, PageReader, PictureChecks, data_uri_bytes,
                                 environment, file_times, program_on_path,
                                 program_writes_svg)
from support import read, scratch, write  # noqa: E402

MKDOCS = shutil.which("mkdocs") or "mkdocs"
CONFIG = b"""site_name: Diagrams
markdown_extensions:
  - pymdownx.superfences:
      custom_fences:
        - name: txt2pcx
          class: txt2pcx
          format: !!python/name:txt2pcx_markdown.fence_format
          validator: !!python/name:txt2pcx_markdown.fence_validator
"""


def fence(diagram):
    return "```%s\n%s\n```\n" % (" ".join(["txt2pcx"] + diagram.options()), diagram.text)


def mkdocs_build(folder, page, **env):
    write(os.path.join(folder, "mkdocs.yml"), CONFIG)
    os.makedirs(os.path.join(folder, "docs", "guide"), exist_ok=True)
    write(os.path.join(folder, "docs", "guide", "diagrams.md"), page.encode("utf-8"))
    env.setdefault("PYTHONPATH", os.path.join(INTEGRATIONS, "markdown"))
    done = subprocess.run([MKDOCS, "build"], cwd=folder, env=environment(**env),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise AssertionError("mkdocs failed:\n%s" % done.stderr.decode())
    html = read(os.path.join(folder, "site", "guide", "diagrams", "index.html")).decode("utf-8")
    return done.stderr.decode(), PageReader(html)


class MarkdownFenceTest(unittest.TestCase, PictureChecks):
    def setUp(self):
        self.folder = scratch(self)
        blocks = [fence(d) for d in DIAGRAMS]
        blocks.insert(2, fence(TOO_WIDE))
        self.page = "# Diagrams\n\n" + "\n".join(blocks)
        self.cache = os.path.join(self.folder, "txt2pcx-cache")

    def test_diagrams_become_the_programs_pictures_and_a_refused_one_stays_code(self):
        warnings, page = mkdocs_build(self.folder, self.page)
        self.assertPicturesOf(DIAGRAMS, [data_uri_bytes(image["src"]) for image in page.images],
                              self.folder)
        self.assertEqual([image["src"].split(";")[0] for image in page.images],
                         ["data:image/png" if d.html_format == "png" else "data:image/svg+xml"
                          for d in DIAGRAMS])
        self.assertEqual([image["alt"] for image in page.images],
                         [DIAGRAMS[0].words, DIAGRAMS[1].alt, DIAGRAMS[2].alt])
        self.assertEqual(page.code_blocks, [TOO_WIDE.text])
        self.assertWarned(warnings, os.path.join("guide", "diagrams.md"), TOO_WIDE, TOO_WIDE_LINE)

    def test_a_second_build_draws_nothing_and_finds_the_program_through_a_link_on_path(self):
        mkdocs_build(self.folder, self.page)
        pictures = file_times(self.cache)
        self.assertEqual(len(pictures), len(DIAGRAMS))
        _, page = mkdocs_build(self.folder, self.page, TXT2PCX=None,
                               PATH=program_on_path(self.folder))
        self.assertEqual(file_times(self.cache), pictures)
        self.assertEqual(len(page.images), len(DIAGRAMS))

    def test_the_cache_folder_is_named_by_the_environment(self):
        mkdocs_build(self.folder, self.page, TXT2PCX_CACHE=os.path.join(self.folder, "elsewhere"))
        self.assertFalse(os.path.exists(self.cache))
        self.assertEqual(len(file_times(os.path.join(self.folder, "elsewhere"))), len(DIAGRAMS))

    def test_svg_where_the_program_writes_it_and_a_refusal_where_not(self):
        warnings, page = mkdocs_build(self.folder, fence(SVG))
        if program_writes_svg(self.folder):
            self.assertTrue(page.images[0]["src"].startswith("data:image/svg+xml;base64,"))
            self.assertPicturesOf([SVG], [data_uri_bytes(page.images[0]["src"])], self.folder)
        else:
            self.assertEqual(page.code_blocks, [SVG.text])
            self.assertWarned(warnings, "diagrams.md", SVG, NO_SVG_LINE)
            self.assertEqual(os.listdir(self.cache), [])

    def test_without_the_program_every_block_stays_code(self):
        warnings, page = mkdocs_build(self.folder, self.page, TXT2PCX=None,
                                      PATH=os.path.join(self.folder, "nothing"))
        self.assertEqual(page.images, [])
        self.assertEqual(len(page.code_blocks), len(DIAGRAMS) + 1)
        self.assertWarned(warnings, "diagrams.md", DIAGRAMS[0], "not on PATH")


class HostileOptionsTest(unittest.TestCase, PictureChecks):
    def test_options_and_text_write_nothing_outside_the_cache_folder(self):
        folder = scratch(self)
        blocks = [
            '```txt2pcx def="../../x"\nparent def\n```\n',
            '```txt2pcx def="it\'s" alt=\'a "quote" <b>&\'\nquote in def\n```\n',
            '```txt2pcx def="/i" alt="$(touch alt)"\n$(touch text) `touch text`\n```\n',
            '```txt2pcx invert="yes"\nbad invert\n```\n',
            '```txt2pcx alt=\'a "q" <b>&\'\n\'; touch text; \'\n```\n',
        ]
        warnings, page = mkdocs_build(folder, "# Diagrams\n\n" + "\n".join(blocks))
        self.assertEqual(page.code_blocks, ["parent def", "quote in def",
                                            "$(touch text) `touch text`", "bad invert"])
        self.assertEqual([image["alt"] for image in page.images], ['a "q" <b>&'])
        self.assertRefused(warnings, "diagrams.md", [
            ("parent def", DEFINITION_REFUSED), ("quote in def", DEFINITION_REFUSED),
            ("$(touch text)", DEFINITION_REFUSED),
            ("bad invert", 'invert= is true or false, not "yes"')])
        written = [path for path in file_times(folder) if not path.startswith(("site/", "docs/"))]
        self.assertEqual(sorted(written)[0], "mkdocs.yml")
        self.assertEqual(len(written), 2)
        self.assertRegex(sorted(written)[1], r"^txt2pcx-cache/[0-9a-f]{40}\.svg$")
        self.assertEqual(sorted(file_times(os.path.join(folder, "docs"))), ["guide/diagrams.md"])


if __name__ == "__main__":
    unittest.main()
