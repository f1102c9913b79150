"""txt2pcx_sphinx: the Sphinx directive ``.. txt2pcx::``, a text diagram drawn as a
picture by the txt2pcx program (on PATH, or $TXT2PCX).

    .. txt2pcx::
       :deffile: square
       :invert:
       :alt: The network

       +--+
       |ab|
       +--+

:deffile: a shipped definition file's name (beside the program), or a path with a '/'
(relative to the document; a leading '/' is the source folder, as for images) to a
regular file of at most 4 MB inside the source folder;
:invert: draws white on black; :format: png or svg; :alt: the text alternative
(default: the diagram's first line), which is the picture's title too when given;
:paper:, :ink: and :scheme: the program's --paper=, --ink= and --scheme= (the settings
``txt2pcx_paper``, ``txt2pcx_ink`` and ``txt2pcx_scheme`` give them to every diagram).
For diagrams that follow a site's dark mode: ``:scheme: auto`` (SVG; the LaTeX PNG keeps
the plain colours). The pictures are kept in the folder
``txt2pcx_image_dir`` (default: ``txt2pcx-images`` in the doctree folder), named by a hash
of what makes them, so an unchanged diagram is not drawn again. A diagram the program
refuses, one of more lines or longer lines than ``txt2pcx_max_lines`` and
``txt2pcx_max_columns`` (default: 500 each), and every other failure stay a literal block, with a warning; the build goes on.
"""
import os
import sys

from docutils import nodes
from docutils.parsers.rst import directives
from sphinx.util import logging
from sphinx.util.docutils import SphinxDirective

try:
    import txt2pcx_diagram
except ImportError:  # in the source tree it lies in integrations/python/
    sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
    import txt2pcx_diagram

logger = logging.getLogger(__name__)


class Txt2pcxDirective(SphinxDirective):
    has_content = True
    option_spec = {
        "deffile": directives.unchanged,
        "invert": directives.flag,
        "format": directives.unchanged,
        "alt": directives.unchanged,
        "paper": directives.unchanged,
        "ink": directives.unchanged,
        "scheme": directives.unchanged,
    }

    def look(self):
        """The block's colours and scheme, else the project's settings; its :alt: as the
        title."""
        settings = {name: getattr(self.config, "txt2pcx_" + name) for name in ("paper", "ink", "scheme")}
        return txt2pcx_diagram.merged_look(self.options, settings, self.options.get("alt"))

    def picture_folder(self):
        folder = self.config.txt2pcx_image_dir
        if not folder:
            return os.path.join(self.env.app.doctreedir, "txt2pcx-images")
        return os.path.join(self.env.app.confdir, folder)

    def draw(self, text, format):
        # A definition file's path is taken as Sphinx takes an image's.
        resolve_path = lambda path: self.env.relfn2path(path)[1]  # noqa: E731
        definition = self.options.get("deffile")
        picture = txt2pcx_diagram.draw(text, self.picture_folder(), definition,
                                       "invert" in self.options, format, resolve_path,
                                       tree=self.env.srcdir,
                                       limits=(self.config.txt2pcx_max_lines,
                                               self.config.txt2pcx_max_columns),
                                       look=self.look())
        # The document is read again when its picture goes, its definition file changes or
        # another program is installed (whose bytes name other pictures).
        program = txt2pcx_diagram.find_program()
        self.env.note_dependency(os.path.abspath(picture))
        if program is not None:
            self.env.note_dependency(program.path)
            self.env.note_dependency(txt2pcx_diagram.definition_path(
                program, definition, self.env.srcdir, resolve_path))
        return picture

    def run(self):
        text = "\n".join(self.content)
        html = self.env.app.builder.format == "html"
        try:
            format = txt2pcx_diagram.parse_format(self.options.get("format"), html)
            picture = self.draw(text, "png")
            if format == "svg":
                # Both forms under one name: each builder takes the one it shows best
                # (HTML the SVG, LaTeX the PNG).
                picture = self.draw(text, "svg")[:-len("svg")] + "*"
        except Exception as refusal:  # every failure is a warning, and the build goes on
            if not isinstance(refusal, txt2pcx_diagram.Refused):
                refusal = "%s: %s" % (type(refusal).__name__, refusal)
            logger.warning(txt2pcx_diagram.warning_text(text, refusal),
                           location=(self.env.docname, self.lineno))
            block = nodes.literal_block(text, text)
            block["language"] = "text"
            return [block]
        alt = self.options.get("alt", txt2pcx_diagram.default_alt(text))
        # A leading '/' makes the path relative to the source folder.
        uri = "/" + os.path.relpath(picture, self.env.srcdir)
        return [nodes.image(uri=uri, alt=alt)]


def setup(app):
    app.add_directive("txt2pcx", Txt2pcxDirective)
    app.add_config_value("txt2pcx_image_dir", "", "env")
    # The largest diagram drawn; None takes $TXT2PCX_MAX_LINES and $TXT2PCX_MAX_COLUMNS,
    # else 500 each.
    app.add_config_value("txt2pcx_max_lines", None, "env")
    app.add_config_value("txt2pcx_max_columns", None, "env")
    for setting in ("txt2pcx_paper", "txt2pcx_ink", "txt2pcx_scheme"):
        app.add_config_value(setting, "", "env")
    return {"version": "1", "parallel_read_safe": True, "parallel_write_safe": True}
