// The text file is read twice, once to measure it and once to draw it. A text that
// gives its bytes only once is copied first, so that both passes read the same bytes.
#pragma once

struct TextReader;

// When the open reader's file is not a regular file (a pipe, a FIFO, a character
// device, a socket), or is standard input whatever it is, reads it to its end, through the reader's own buffer, into an
// unnamed temporary file, closes it, and leaves the reader on the copy's first byte;
// the copy goes when the reader closes it. A regular file is left as it is, to be
// opened again by name for the second pass. A failure goes to ioResult; a copy that
// the reader does not hold by then is closed (and so removed) at once.
void copyUnlessRegular(TextReader& reader);
