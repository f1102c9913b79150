"""The pandoc filter (Lua) and the Python integrations (the Markdown fence and the Sphinx
extension, over integrations/python) name a picture by the same key, written once in
each language: the same diagrams with the same options get the same picture names from
all three tools, and no two diagrams here share one."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from integration_support import DIAGRAMS, PROGRAM_DIR, Diagram, PageReader  # noqa: E402
from support import read, scratch, write  # noqa: E402
from test_integration_markdown import fence, mkdocs_build  # noqa: E402
from test_integration_pandoc import fenced_block, pandoc  # noqa: E402
from test_integration_sphinx import directive, make_project, sphinx_build  # noqa: E402

# Every option that goes into the key, each changed alone from a diagram before it: the
# format (the same name with another extension), invert, another shipped file, a file
# by path (relative to the working folder for pandoc and Markdown, to the document for
# Sphinx), and texts with blanks inside and before a line, a blank line and a combining
# mark; the look's options (paper=, ink=, scheme=, and alt=, the title). (No tab and no
# blank at a line's end: the tools' document readers hand those on each in its own way
# before a key is made.)
BOX = "+---+\n| a |\n+---+"
NAMED = DIAGRAMS + [
    Diagram(BOX, format="png"),
    Diagram(BOX, format="svg"),
    Diagram(BOX, invert=True, format="png"),
    Diagram(BOX, definition="term", format="png"),
    Diagram(BOX, definition="square", format="png"),
    Diagram(BOX.replace("a", "b"), definition="defs/local", format="png"),
    Diagram("a  b\n\n  c", format="png"),
    Diagram("╔═╗\n║e\u0301║\n╚═╝", format="png"),
    Diagram(BOX, format="svg", paper="none"),
    Diagram(BOX, format="svg", ink="#c00000"),
    Diagram(BOX, format="svg", scheme="auto"),
    Diagram(BOX, format="svg", alt="A box"),
    Diagram(BOX, format="png", ink="currentColor", alt="A box, in PNG"),
]


def picture_names(sources):
    return [os.path.basename(source) for source in sources]


class PictureNamesTest(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)

    def local_definition(self, folder):
        os.makedirs(os.path.join(folder, "defs"), exist_ok=True)
        shutil.copy(os.path.join(PROGRAM_DIR, "square.def"), os.path.join(folder, "defs", "local.def"))

    def pandoc_names(self):
        folder = os.path.join(self.folder, "pandoc")
        self.local_definition(folder)
        write(os.path.join(folder, "doc.md"), "\n".join(fenced_block(d) for d in NAMED).encode("utf-8"))
        warnings = pandoc(folder, "doc.md", "-o", "doc.html")
        self.assertEqual(warnings, "")
        page = PageReader(read(os.path.join(folder, "doc.html")).decode("utf-8"))
        return picture_names(image["src"] for image in page.images)

    def markdown_names(self):
        # A file by path lies inside the pages' source folder, named from the working one.
        folder = os.path.join(self.folder, "markdown")
        self.local_definition(os.path.join(folder, "docs"))
        named = [Diagram(d.text, "docs/" + d.definition if d.definition == "defs/local" else d.definition,
                         d.invert, d.alt, d.format, **d.look) for d in NAMED]
        warnings, page = mkdocs_build(folder, "\n".join(fence(d) for d in named))
        self.assertNotIn("not drawn", warnings)
        self.assertEqual(len(page.images), len(NAMED))
        return os.listdir(os.path.join(folder, "txt2pcx-cache"))

    def sphinx_names(self):
        folder = os.path.join(self.folder, "sphinx")
        source = make_project(folder, "Diagrams\n========\n\n" + "\n".join(directive(d) for d in NAMED))
        self.local_definition(os.path.join(source, "guide"))
        warnings = sphinx_build(source, "html", os.path.join(folder, "html"))
        self.assertEqual(warnings, "")
        page = PageReader(read(os.path.join(folder, "html", "guide", "diagrams.html")).decode("utf-8"))
        return picture_names(image["src"] for image in page.images)

    def test_the_three_tools_name_each_diagram_alike(self):
        names = self.pandoc_names()
        self.assertEqual(len(names), len(NAMED))
        self.assertEqual(len(set(names)), len(NAMED), names)
        box_png, box_svg = names[len(DIAGRAMS)], names[len(DIAGRAMS) + 1]
        self.assertEqual(box_png[:-len("png")], box_svg[:-len("svg")])
        self.assertEqual(self.sphinx_names(), names)
        # The Markdown fence's pictures are in the page as data; their files are in the cache.
        self.assertEqual(sorted(self.markdown_names()), sorted(names))


if __name__ == "__main__":
    unittest.main()
