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
with a '/', relative to the working directory, to a regular file of at most 4 MB inside
the pages' source folder), invert=true, format=png|svg, alt= (the text alternative;
default: the diagram's words; when given, the picture's title too), paper=, ink=,
scheme= (the program's --paper=, --ink=, --scheme=; for every fence $TXT2PCX_PAPER,
$TXT2PCX_INK, $TXT2PCX_SCHEME; an <img> does not take the page's text colour, so for a
site's dark mode use scheme="auto"). The picture is an <img> with a data URI, or, when
it is larger than INLINE_BYTES and the page is MkDocs', a file beside the page; the
pictures are kept in the folder $TXT2PCX_CACHE (default: txt2pcx-cache in the working
directory), named by a hash of what makes them, so an unchanged diagram is not drawn
again. A diagram the program refuses, one larger than the limits of txt2pcx_diagram,
and every other failure stay a code block, with a warning (which fails a --strict build).
"""
import base64
import html
import logging
import os
import shutil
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
# A larger picture is a file beside the page rather than a data URI in it.
INLINE_BYTES = 64 * 1024


def fence_validator(language, inputs, options, attrs, md):
    for key in OPTIONS:
        if key in inputs:
            options[key] = inputs[key]
    return True


def page_file(md):
    """The page's MkDocs file (its relative-path step knows it), or None outside MkDocs."""
    try:
        return md.treeprocessors["relpath"].file
    except (KeyError, AttributeError):
        return None


def document_name(md):
    """The page's name under MkDocs."""
    page = page_file(md)
    return page.src_path if page is not None else "(Markdown text)"


def source_folder(md):
    """The pages' source folder under MkDocs (the page's path less its path in it), else
    the working directory."""
    page = page_file(md)
    try:
        source = os.path.abspath(page.abs_src_path)
        inner = os.path.normpath(page.src_path)
        if source.endswith(os.sep + inner):
            return source[:-len(inner) - 1]
    except (AttributeError, TypeError):
        pass
    return os.getcwd()


def picture_source(picture, format, md):
    """The <img> address: the picture itself as a data URI, or a large one copied beside
    the page (in the site folder) and named relative to it."""
    page = page_file(md)
    size = os.path.getsize(picture)
    destination = getattr(page, "abs_dest_path", None)
    if size <= INLINE_BYTES or not destination:
        with open(picture, "rb") as f:
            return "data:%s;base64,%s" % (MEDIA_TYPES[format], base64.b64encode(f.read()).decode("ascii"))
    name = "txt2pcx-" + os.path.basename(picture)
    folder = os.path.dirname(destination)
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, name)
    part = target + ".part"
    try:
        shutil.copyfile(picture, part)
        os.replace(part, target)
    finally:
        if os.path.lexists(part):
            os.remove(part)
    return name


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
                                       tree=source_folder(md), look=look_of(options))
        address = picture_source(picture, format, md)
    except Exception as refusal:  # every failure is a warning, and the build goes on
        if not isinstance(refusal, txt2pcx_diagram.Refused):
            refusal = "%s: %s" % (type(refusal).__name__, refusal)
        logger.warning("%s: %s", document_name(md), txt2pcx_diagram.warning_text(source, refusal))
        return fence_code_format(source, language, class_name, options, md, **kwargs)
    alt = options.get("alt", txt2pcx_diagram.default_alt(source))
    return '<p><img alt="%s" src="%s" /></p>' % (html.escape(alt, quote=True),
                                                 html.escape(address, quote=True))
