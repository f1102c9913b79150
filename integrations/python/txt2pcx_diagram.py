"""Drawing one text diagram with the txt2pcx program, cached: what the Sphinx extension
and the Markdown fence share (the pandoc filter does the same in Lua)."""
import hashlib
import os
import re
import secrets
import shutil
import stat
import subprocess
import tempfile

# HTML pages take SVG by default, which stays sharp at every zoom; False draws PNG
# everywhere (for a txt2pcx older than its SVG writer).
SVG_FOR_HTML = True
FORMATS = ("png", "svg")
# The largest diagram drawn, in lines and in characters a line: a larger one stays a code
# block with a warning. The environment variables TXT2PCX_MAX_LINES and
# TXT2PCX_MAX_COLUMNS (whole numbers) change them for a build.
MAX_LINES = 500
MAX_COLUMNS = 500
# A definition file is read whole to name the pictures; a larger one is refused.
MAX_DEFINITION_BYTES = 4 * 1024 * 1024
# The one reason given for every definition file a document may not name, whatever the
# file is and whether it exists: a document learns nothing of the machine from it.
DEFINITION_REFUSED = ("def= names no definition file this document may use (a shipped "
                      "file's name, or a regular file of at most 4 MB inside the document's folder)")


class Refused(Exception):
    """A diagram that was not drawn; the message says why (often the program's own line)."""


def default_format(html):
    return "svg" if SVG_FOR_HTML and html else "png"


def first_line(text):
    return text.split("\n", 1)[0]


def default_alt(text):
    """The text alternative of a diagram without alt=: its words in reading order (runs of
    letters and digits; the lines, box characters and arrows are left out, and so is a
    lone "v", an arrowhead), or "diagram" when it has none."""
    words = [word for word in re.findall(r"[^\W_]+", text) if word != "v"]
    return " ".join(words) or "diagram"


def warning_text(block_text, reason):
    return 'txt2pcx diagram "%s" not drawn: %s' % (first_line(block_text), reason)


def parse_format(value, html):
    if value is None or value == "":
        return default_format(html)
    if value.lower() not in FORMATS:
        raise Refused('format= is png or svg, not "%s"' % value)
    return value.lower()


def parse_invert(value):
    if value is None or value == "false":
        return False
    if value == "true":
        return True
    raise Refused('invert= is true or false, not "%s"' % value)


_program_hashes = {}


def _program_hash(path):
    """The SHA-1 of the program's bytes, read again only when the file is another or has
    changed (its size, times or inode), so a build hashes it once."""
    status = os.stat(path)
    key = (path, status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns,
           status.st_ctime_ns)
    if key not in _program_hashes:
        digest = hashlib.sha1()
        with open(path, "rb") as f:
            for piece in iter(lambda: f.read(1 << 20), b""):
                digest.update(piece)
        _program_hashes[key] = digest.hexdigest()
    return _program_hashes[key]


class Program:
    """The program's real path (it looks for its definition files beside its real file,
    so a link on PATH is followed) and the hash of its bytes, which goes into every
    picture's name so that another program, even one of the same size, draws afresh."""

    def __init__(self, path):
        self.path = os.path.realpath(path)
        self.dir = os.path.dirname(self.path)
        self.hash = _program_hash(self.path)


def find_program():
    """$TXT2PCX, else txt2pcx on PATH; None when there is none. Looked up for every
    diagram: a server that rebuilds a site sees a new program at once."""
    path = os.environ.get("TXT2PCX") or shutil.which("txt2pcx")
    if not path or not os.path.isfile(path):
        return None
    try:
        return Program(path)
    except OSError:
        return None


def with_default_extension(name):
    """The program adds ".def" to a name without any '.'."""
    return name if "." in name else name + ".def"


def _inside(path, folder):
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


def definition_path(program, name, tree, resolve_path=None):
    """The definition file the program is to load: its own beside it by default, a bare
    name beside it too, a path (with a '/') as resolve_path makes it (by default,
    relative to the working directory), which must lead, links followed, to a file
    inside the folder tree. Raises Refused with DEFINITION_REFUSED for anything else,
    before any file is read: no absolute path, no way out of the tree, no device, FIFO
    or folder, nothing larger than MAX_DEFINITION_BYTES."""
    if name is None:
        base = os.path.basename(program.path)
        stem = base.rsplit(".", 1)[0] if "." in base else base
        path = os.path.join(program.dir, stem + ".def")
    else:
        if name == "" or "\0" in name:
            raise Refused(DEFINITION_REFUSED)
        name = with_default_extension(name)
        if "/" not in name:
            if name in (".", ".."):
                raise Refused(DEFINITION_REFUSED)
            path = os.path.join(program.dir, name)
        else:
            if resolve_path is None and os.path.isabs(name):
                raise Refused(DEFINITION_REFUSED)
            path = resolve_path(name) if resolve_path else os.path.abspath(name)
            path = os.path.realpath(path)
            if not _inside(path, os.path.realpath(tree)):
                raise Refused(DEFINITION_REFUSED)
    try:
        status = os.stat(path)
    except (OSError, ValueError):
        raise Refused(DEFINITION_REFUSED) from None
    if not stat.S_ISREG(status.st_mode) or status.st_size > MAX_DEFINITION_BYTES:
        raise Refused(DEFINITION_REFUSED)
    # The program would add ".def" again to a path that has lost its '.' on the way
    # ("../x" as "/doc/x"): "/doc/./x" names the same file.
    return path if "." in path else os.path.join(os.path.dirname(path), ".", os.path.basename(path))


_definition_hashes = {}


def _definition_hash(path):
    """The SHA-1 of the file's bytes (at most MAX_DEFINITION_BYTES of them); read again
    only when the file has changed. Raises Refused when it cannot be read."""
    try:
        status = os.stat(path)
        key = (path, status.st_mtime_ns, status.st_size, status.st_ino)
        if key not in _definition_hashes:
            with open(path, "rb") as f:
                data = f.read(MAX_DEFINITION_BYTES + 1)
            if len(data) > MAX_DEFINITION_BYTES:
                raise Refused(DEFINITION_REFUSED)
            _definition_hashes[key] = hashlib.sha1(data).hexdigest()
        return _definition_hashes[key]
    except OSError:
        raise Refused(DEFINITION_REFUSED) from None


def _limit(variable, default):
    try:
        value = int(os.environ.get(variable, ""))
    except ValueError:
        return default
    return value if value > 0 else default


def check_size(text, limits=(None, None)):
    """Refuses a diagram of more lines or longer lines than the limits (lines,
    characters a line; None takes the environment's or the default)."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    max_lines = limits[0] or _limit("TXT2PCX_MAX_LINES", MAX_LINES)
    max_columns = limits[1] or _limit("TXT2PCX_MAX_COLUMNS", MAX_COLUMNS)
    columns = max((len(line) for line in lines), default=0)
    if len(lines) > max_lines or columns > max_columns:
        raise Refused("the diagram has %d lines of up to %d characters, more than the limit of "
                      "%d lines of %d" % (len(lines), columns, max_lines, max_columns))


def look_options(paper=None, ink=None, scheme=None, title=None):
    """The program's long options for the picture's look (--paper=, --ink=, --scheme=,
    --title=), in that order, for the values given. A title's control characters
    become blanks, which the program would refuse."""
    options = ["--%s=%s" % (name, value) for name, value in (("paper", paper), ("ink", ink), ("scheme", scheme))
               if value]
    if title:
        options.append("--title=" + "".join(" " if ord(c) < 32 or 127 <= ord(c) < 160 else c for c in title))
    return options


def merged_look(block, settings, title=None):
    """The long options of a block's paper, ink and scheme (a dict), else the settings'
    (a dict); the settings' colours stay out where the scheme is auto, which chooses
    its own."""
    scheme = block.get("scheme") or settings.get("scheme")
    take = lambda name: block.get(name) or (None if scheme == "auto" else settings.get(name))  # noqa: E731
    return look_options(take("paper"), take("ink"), scheme, title)


def _options_for(look, format):
    """A PNG has no scheme and no page colour: those SVG options are left out of its run."""
    if format == "svg":
        return list(look)
    return [option for option in look if option not in ("--scheme=auto", "--ink=currentColor")]


def picture_name(program, definition_hash, invert, text, look=()):
    """What makes the picture, hashed; the format is the name's extension. The same
    key as the pandoc filter's, so the names agree (tests/e2e/test_integration_names.py).
    The look's options join the key only where there are any."""
    key = "\0".join(["txt2pcx picture 2", program.hash, definition_hash,
                     "true" if invert else "false", text] + (["look"] + list(look) if look else []))
    return hashlib.sha1(key.encode("utf-8")).hexdigest()


def _error_line(done, text_file):
    """The program's error line is the last line it prints; the hint it gives after it on
    standard error ("txt2pcx: file: what went wrong") follows in brackets, without the
    name of the text, which is a temporary file here."""
    lines = [line for line in done.stdout.decode("utf-8", "replace").splitlines() if line.strip()]
    hints = []
    for line in done.stderr.decode("utf-8", "replace").splitlines():
        if not line.startswith("txt2pcx: ") or line.startswith("txt2pcx: %s: warning: " % text_file):
            continue
        line = line[len("txt2pcx: "):]
        hints.append(line[len(text_file) + 2:] if line.startswith(text_file + ": ") else line)
    if not lines:
        return "; ".join(hints) or "no picture written (exit status %d)" % done.returncode
    return lines[-1] + ("" if not hints else " (%s)" % "; ".join(hints))


def _run(program, text, definition, invert, folder, stem, format, look=()):
    """Draws text into a new file of folder and returns its path. The text and the
    picture have unique names until the picture is complete; neither is left behind
    when the drawing fails."""
    descriptor, text_file = tempfile.mkstemp(prefix=stem + "-", suffix=".txt", dir=folder)
    part = "%s-%s.%s" % (text_file[:-len(".txt")], secrets.token_hex(4), format)
    try:
        with os.fdopen(descriptor, "wb") as f:
            f.write(text.encode("utf-8"))
        parameters = ([program.path, text_file, part, definition] + (["/i"] if invert else [])
                      + _options_for(look, format))
        done = subprocess.run(parameters, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        reason = None
        if done.returncode != 0 or not os.path.isfile(part):
            reason = _error_line(done, text_file)
        elif format == "svg":
            with open(part, "rb") as f:
                if f.read(1) != b"<":
                    reason = "this txt2pcx does not write SVG"
        if reason is not None:
            raise Refused(reason)
        return part
    except BaseException:
        if os.path.lexists(part):
            os.remove(part)
        raise
    finally:
        os.remove(text_file)


def draw(text, folder, definition=None, invert=False, format="png", resolve_path=None,
         tree=None, limits=(None, None), look=()):
    """The path of the picture of text in folder, drawn unless it is there already;
    look is the long options of look_options.
    Raises Refused with the reason when it cannot be drawn. The text is given to the
    program in UTF-8 as written, with a line end after its last line. A definition file
    by path must lie inside tree (by default the working directory). Only files of
    folder are written, whatever the text and the options say. limits: see check_size."""
    program = find_program()
    if program is None:
        raise Refused("the txt2pcx program is not on PATH (or named by $TXT2PCX)")
    if format not in FORMATS:
        raise Refused('format= is png or svg, not "%s"' % format)
    if not text.endswith("\n"):
        text += "\n"
    check_size(text, limits)
    definition = definition_path(program, definition, tree or os.getcwd(), resolve_path)
    definition_hash = _definition_hash(definition)
    try:
        os.makedirs(folder, exist_ok=True)
        name = picture_name(program, definition_hash, invert, text, look)
        picture = os.path.join(folder, name + "." + format)
        if not os.path.isfile(picture):
            os.replace(_run(program, text, definition, invert, folder, name, format, look), picture)
        return picture
    except OSError as error:
        raise Refused(str(error))
