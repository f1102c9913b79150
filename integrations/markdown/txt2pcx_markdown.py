"""txt2pcx_markdown: a custom fence for Python-Markdown's SuperFences (MkDocs) that
draws a text diagram as a picture inside the page, through the txt2pcx program (on
PATH, or $TXT2PCX).

    markdown_extensions:
      - pymdownx.superfences:
          custom_fences:
            - name: txt2pcx
              class: txt2pcx
              format: !!python/name:txt2pcx_markdown.fence_format
              validator: !!python/name:txt2pcx_markdown.fence_validator

    ```txt2pcx def="square" invert="true" alt="The network"
    ...
    ```

The options are the pandoc filter's: def= (a shipped definition file's name, or a path
with a '/', relative to the working directory), invert=true, format=png|svg, alt= (the
text alternative; default: the diagram's first line; when given, the picture's title
too), paper=, ink=, scheme= (the program's --paper=, --ink=, --scheme=; for every fence
$TXT2PCX_PAPER, $TXT2PCX_INK, $TXT2PCX_SCHEME). An <img> does not take the page's text
colour, so for a site's dark mode use scheme="auto". The picture is an <img> with a
data URI; the pictures are kept in the folder $TXT2PCX_CACHE (default: txt2pcx-cache in
the working directory), named by a hash of what makes them, so an unchanged diagram is
not drawn again. A diagram the program refuses stays a code block, with a warning.
"""
import base64
import html
import logging
import os
import sys

from pymdownx.superfences import fence_code_format

try:
    import txt2pcx_diagram
except ImportError:  # in the source tree it lies in integrations/python/
    sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
    import txt2pcx_diagram

# Under MkDocs this logger's warnings are the build's own (and fail a --strict build).
logger = logging.getLogger("mkdocs.plugins.txt2pcx")

OPTIONS = ("def", "invert", "format", "alt", "paper", "ink", "scheme")
MEDIA_TYPES = {"png": "image/png", "svg": "image/svg+xml"}


def fence_validator(language, inputs, options, attrs, md):
    for key in OPTIONS:
        if key in inputs:
            options[key] = inputs[key]
    return True


def document_name(md):
    """The page's name under MkDocs (its relative-path step knows the file)."""
    try:
        return md.treeprocessors["relpath"].file.src_path
    except (KeyError, AttributeError):
        return "(Markdown text)"


def look_of(options):
    """The fence's colours and scheme, else $TXT2PCX_PAPER, $TXT2PCX_INK and
    $TXT2PCX_SCHEME; its alt= as the title."""
    settings = {name: os.environ.get("TXT2PCX_" + name.upper()) for name in ("paper", "ink", "scheme")}
    return txt2pcx_diagram.merged_look(options, settings, options.get("alt"))


def fence_format(source, language, class_name, options, md, **kwargs):
    try:
        format = txt2pcx_diagram.parse_format(options.get("format"), html=True)
        picture = txt2pcx_diagram.draw(source, os.environ.get("TXT2PCX_CACHE") or "txt2pcx-cache",
                                       options.get("def"),
                                       txt2pcx_diagram.parse_invert(options.get("invert")), format,
                                       look=look_of(options))
        with open(picture, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
    except (txt2pcx_diagram.Refused, OSError) as refusal:
        logger.warning("%s: %s", document_name(md), txt2pcx_diagram.warning_text(source, refusal))
        return fence_code_format(source, language, class_name, options, md, **kwargs)
    alt = options.get("alt", txt2pcx_diagram.first_line(source))
    return '<p><img alt="%s" src="data:%s;base64,%s" /></p>' % (
        html.escape(alt, quote=True), MEDIA_TYPES[format], data)
