"""The texts that every build of txt2pcx must read alike in four forms: each code page 437
text with CR LF line ends (as the examples are stored), in UTF-8 with CR LF, in UTF-8
with LF, and in code page 437 with LF. All four give the same picture and report."""
import os

from support import SOURCE_DIR

EXAMPLES = os.path.join(SOURCE_DIR, "examples")

# The pictures of codes 1..31 on the PC screen; 127 is a house.
LOW_PICTURES = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def utf8_of(text):
    """The UTF-8 form of a code page 437 text: the pictures of the low codes stand for
    them. Tabs, lone CRs or LFs and 26 keep no meaning across the forms: none may occur."""
    out = []
    for line in text.split(b"\r\n"):
        assert not set(line) & {9, 10, 13, 26}, line
        out.append("".join(LOW_PICTURES[b - 1] if 1 <= b < 32 else "⌂" if b == 127 else bytes([b]).decode("cp437")
                           for b in line).encode("utf-8"))
    return b"\r\n".join(out)


def forms(text):
    """(name, bytes) of the four forms of a code page 437 text with CR LF line ends."""
    utf8 = utf8_of(text)
    return [("code page 437, CR LF", text), ("UTF-8, CR LF", utf8),
            ("UTF-8, LF", utf8.replace(b"\r\n", b"\n")), ("code page 437, LF", text.replace(b"\r\n", b"\n"))]


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


# Small code page 437 texts beside the examples: every code but the four that mean
# something, box drawing of each kind, and line ends at the edges.
SMALL_TEXTS = {
    "every code from 128": crlf(*(bytes(range(start, start + 32)) for start in range(128, 256, 32))),
    "the low codes": crlf(bytes([0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16]),
                          bytes([17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 127])),
    "boxes": crlf(b"\xda\xc4\xc2\xc4\xbf \xc9\xcd\xcb\xcd\xbb \xd5\xcd\xd1\xcd\xb8",
                  b"\xb3a\xb3b\xb3 \xba\x1e\xba\x1f\xba \xc6\xcd\xd8\xcd\xb5",
                  b"\xc0\xc4\xc1\xc4\xd9 \xc8\xcd\xca\xcd\xbc \xd4\xcd\xcf\xcd\xbe"),
    "letters": crlf(b"Gr\x94\xe1e caf\x82 se\xa4or \x9a", b"\xe0\xe1\xe2 \xe3\xe4\xe5\xe6 \xea \xfd"),
    "blank lines and a last line without its end": crlf(b"  a  ", b"", b"", b"b") + b"c",
}


def examples():
    """(name, bytes) of every example text."""
    return [(name, open(os.path.join(EXAMPLES, name), "rb").read())
            for name in sorted(os.listdir(EXAMPLES)) if name.endswith(".txt")]


def equivalence_table():
    """(text name, [(form name, bytes), ...]) for the examples and the small texts."""
    return [(name, forms(text)) for name, text in examples() + sorted(SMALL_TEXTS.items())]
