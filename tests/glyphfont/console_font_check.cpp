// console_font_check TTY VCSA: reports, one item a line, what a Linux virtual
// console holds, for the glyphfont test in qemu to compare on the host:
//   FONT width height count, then GLYPH position hex-rows for each glyph (32 rows),
//   MAP unicode position for each entry of the Unicode map,
//   SIZE columns rows, SCREEN nonblank-cells cursor-column cursor-row.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_font_check TTY VCSA\n");
        return 2;
    }
    const int console = open(argv[1], O_RDWR | O_NOCTTY);
    if (console < 0) {
        std::perror(argv[1]);
        return 1;
    }

    static unsigned char slots[512 * 32 * 4];
    console_font_op op{};
    op.op = KD_FONT_OP_GET;
    op.width = 32;
    op.height = 32;
    op.charcount = 512;
    op.data = slots;
    if (ioctl(console, KDFONTOP, &op) != 0) {
        std::perror("KD_FONT_OP_GET");
        return 1;
    }
    std::printf("FONT %u %u %u\n", op.width, op.height, op.charcount);
    const unsigned bytesPerRow = (op.width + 7) / 8;
    for (unsigned glyph = 0; glyph < op.charcount; ++glyph) {
        std::printf("GLYPH %u ", glyph);
        for (unsigned byte = 0; byte < 32 * bytesPerRow; ++byte)
            std::printf("%02x", slots[glyph * 32 * bytesPerRow + byte]);
        std::printf("\n");
    }

    std::vector<unipair> entries(65535);
    unimapdesc map{static_cast<unsigned short>(entries.size()), entries.data()};
    if (ioctl(console, GIO_UNIMAP, &map) != 0) {
        std::perror("GIO_UNIMAP");
        return 1;
    }
    for (unsigned i = 0; i < map.entry_ct; ++i) std::printf("MAP %u %u\n", entries[i].unicode, entries[i].fontpos);

    winsize size{};
    if (ioctl(console, TIOCGWINSZ, &size) != 0) {
        std::perror("TIOCGWINSZ");
        return 1;
    }
    std::printf("SIZE %u %u\n", size.ws_col, size.ws_row);

    // /dev/vcsaN: rows, columns, cursor column and row, then character and
    // attribute of every cell.
    const int screen = open(argv[2], O_RDONLY);
    unsigned char header[4];
    if (screen < 0 || read(screen, header, 4) != 4) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<unsigned char> cells(2u * header[0] * header[1]);
    if (read(screen, cells.data(), cells.size()) != static_cast<ssize_t>(cells.size())) {
        std::perror(argv[2]);
        return 1;
    }
    unsigned nonblank = 0;
    for (std::size_t i = 0; i < cells.size(); i += 2) nonblank += cells[i] != ' ';
    std::printf("SCREEN %u %u %u\n", nonblank, header[2], header[3]);
    std::printf("END\n");
    return 0;
}
