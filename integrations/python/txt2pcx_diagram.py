"""Drawing one text diagram with the txt2pcx program, cached: what the Sphinx extension
and the Markdown fence share (the pandoc filter does the same in Lua)."""
import hashlib
import os
import secrets
import shutil
import subprocess
import tempfile

# HTML pages take SVG by default, which stays sharp at every zoom; False draws PNG
# everywhere (for a txt2pcx older than its SVG writer).
SVG_FOR_HTML = True
FORMATS = ("png", "svg")


class Refused(Exception):
    """A diagram that was not drawn; the message says why (often the program's own line)."""


def default_format(html):
    return "svg" if SVG_FOR_HTML and html else "png"


def first_line(text):
    return text.split("\n", 1)[0]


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


class Program:
    """The program's real path (it looks for its definition files beside its real file,
    so a link on PATH is followed) and its size, which goes into every picture's name so
    that another version of the program draws afresh."""

    def __init__(self, path):
        self.path = os.path.realpath(path)
        self.dir = os.path.dirname(self.path)
        self.size = os.path.getsize(self.path)


def find_program():
    """$TXT2PCX, else txt2pcx on PATH; None when there is none. Looked up for every
    diagram: a server that rebuilds a site sees a new program at once."""
    path = os.environ.get("TXT2PCX") or shutil.which("txt2pcx")
    if not path or not os.path.isfile(path):
        return None
    return Program(path)


def with_default_extension(name):
    """The program adds ".def" to a name without any '.'."""
    return name if "." in name else name + ".def"


def definition_path(program, name, resolve_path):
    """The definition file the program is to load: its own beside it by default, a bare
    name beside it too, a path (with a '/') as resolve_path makes it (by default,
    relative to the working directory)."""
    if name is None:
        base = os.path.basename(program.path)
        stem = base.rsplit(".", 1)[0] if "." in base else base
        return os.path.join(program.dir, stem + ".def")
    name = with_default_extension(name)
    if "/" not in name:
        return os.path.join(program.dir, name)
    path = resolve_path(name) if resolve_path else os.path.abspath(name)
    # The program would add ".def" again to a path that has lost its '.' on the way
    # ("../x" as "/doc/x"): "/doc/./x" names the same file.
    return path if "." in path else os.path.join(os.path.dirname(path), ".", os.path.basename(path))


_definition_hashes = {}


def _definition_hash(path):
    """The SHA-1 of the file's bytes, or None when it cannot be read; read again only
    when the file has changed."""
    try:
        status = os.stat(path)
        key = (path, status.st_mtime_ns, status.st_size, status.st_ino)
        if key not in _definition_hashes:
            with open(path, "rb") as f:
                _definition_hashes[key] = hashlib.sha1(f.read()).hexdigest()
        return _definition_hashes[key]
    except OSError:
        return None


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
    key = "\0".join(["txt2pcx picture 1", str(program.size), definition_hash,
                     "true" if invert else "false", text] + (["look"] + list(look) if look else []))
    return hashlib.sha1(key.encode("utf-8")).hexdigest()


def _error_line(done):
    """The program's error line is the last line it prints."""
    lines = [line for line in done.stdout.decode("utf-8", "replace").splitlines() if line.strip()]
    return lines[-1] if lines else "no picture written (exit status %d)" % done.returncode


def _run(program, text, definition, invert, folder, stem, format, look=()):
    """Draws text into a new file of folder and returns its path. The text and the
    picture have unique names until the picture is complete."""
    descriptor, text_file = tempfile.mkstemp(prefix=stem + "-", suffix=".txt", dir=folder)
    with os.fdopen(descriptor, "wb") as f:
        f.write(text.encode("utf-8"))
    part = "%s-%s.%s" % (text_file[:-len(".txt")], secrets.token_hex(4), format)
    try:
        parameters = ([program.path, text_file, part, definition] + (["/i"] if invert else [])
                      + _options_for(look, format))
        done = subprocess.run(parameters, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        reason = None
        if done.returncode != 0 or not os.path.isfile(part):
            reason = _error_line(done)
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


def draw(text, folder, definition=None, invert=False, format="png", resolve_path=None, look=()):
    """The path of the picture of text in folder, drawn unless it is there already;
    look is the long options of look_options.
    Raises Refused with the reason when it cannot be drawn. The text is given to the
    program in UTF-8 as written, with a line end after its last line. Only files of
    folder are written, whatever the text and the options say."""
    program = find_program()
    if program is None:
        raise Refused("the txt2pcx program is not on PATH (or named by $TXT2PCX)")
    if format not in FORMATS:
        raise Refused('format= is png or svg, not "%s"' % format)
    if not text.endswith("\n"):
        text += "\n"
    definition = definition_path(program, definition, resolve_path)
    definition_hash = _definition_hash(definition)
    try:
        os.makedirs(folder, exist_ok=True)
        if definition_hash is None:
            # The program's own line says why the file does not load.
            os.remove(_run(program, text, definition, invert, folder, "unnamed", format, look))
            raise Refused("cannot read the definition file " + definition)
        name = picture_name(program, definition_hash, invert, text, look)
        picture = os.path.join(folder, name + "." + format)
        if not os.path.isfile(picture):
            os.replace(_run(program, text, definition, invert, folder, name, format, look), picture)
        return picture
    except OSError as error:
        raise Refused(str(error))
