// The text file is read twice, once to measure it and once to draw it. A text that
// gives its bytes only once is copied first, so that both passes read the same bytes.
#pragma once

struct TextReader;

// When the open reader's file is not a regular file (a pipe, a FIFO, a character
// device, a socket), or is standard input whatever it is, reads it to its end, through the reader's own buffer, into an
// unnamed temporary file, closes it, and leaves the reader on the copy's first byte;
// the copy goes when the reader closes it. A regular file is left as it is: the
// second pass rewinds it. A failure to read the text goes to ioResult; one
// to create or write the copy ends the run naming the temporary folder (a full one
// says so in its hint); a copy that
// the reader does not hold by then is closed (and so removed) at once.
void copyUnlessRegular(TextReader& reader);
