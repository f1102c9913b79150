// The PNG writer, over libpng. libpng reports a failure by calling our error function,
// which must not return: it jumps back (longjmp) to the setjmp at the top of the
// writer's operation that called into libpng, which raises the FatalError there. The
// functions between the two are libpng's and ours, with nothing to destroy on the way.
#include "picture/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>

#include "fatal_error.h"
#include "platform/error_codes.h"

namespace {

// zlib's level by the picture's size, its default strategy and no row filter, chosen
// by measurement. A picture of up to 4 M dots (512 KB of rows; most diagrams are far
// smaller) takes zlib's default level 6: there it costs a few milliseconds at most, and
// on 120 real diagrams it made 223 KB where level 1 made 347 KB (the PCX files 1.36 MB).
// A larger one takes level 1, since compressing is then most of the run: on the
// 64,000 x 64,000-dot benchmark picture level 1 took 1.6 times the PCX run for 7.5 MB,
// level 6 2.3 times for 2.0 MB. Z_RLE was slower than both and made 76 MB there (diagram
// rows repeat patterns more than bytes), and filtering rows by the one above made the
// files larger.
constexpr std::uint64_t smallPictureDots = std::uint64_t{4} << 20;
constexpr int smallPictureLevel = 6;
constexpr int largePictureLevel = 1;
constexpr int compressionStrategy = Z_DEFAULT_STRATEGY;
constexpr int rowFilter = PNG_FILTER_NONE;
// libpng writes each chunk in several small pieces; they reach the file in blocks. A
// block of 64 KB added 64 KB to the peak memory of large pictures and saved no time.
constexpr std::size_t blockSize = 16384;

// Every callback's pointer is the PngWriter that open handed to libpng.
PngWriter& writerAt(void* pointer) { return *static_cast<PngWriter*>(pointer); }

// Whatever libpng stops for ends the run with the code noted before it, or the unknown platform error.
void onError(png_structp png, png_const_charp) {
    PngWriter& writer = writerAt(png_get_error_ptr(png));
    if (writer.failure == 0) writer.failure = unknownPlatformError;
    png_longjmp(png, 1);
}

// libpng's warnings are not put to the user: standard error stays silent.
void onWarning(png_structp, png_const_charp) {}

png_voidp allocate(png_structp png, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) writerAt(png_get_mem_ptr(png)).failure = outOfMemory;
    return block;
}

void release(png_structp, png_voidp block) { std::free(block); }

void writeBytes(png_structp png, png_bytep data, std::size_t length) {
    PngWriter& writer = writerAt(png_get_io_ptr(png));
    while (length > 0) {
        if (writer.blockUsed == writer.block.size()) {
            const int code = platform::writeFile(writer.file.handle, writer.block.data(), writer.blockUsed);
            if (code != 0) {
                writer.failure = code;
                png_error(png, "write");
            }
            writer.blockUsed = 0;
        }
        const std::size_t room = writer.block.size() - writer.blockUsed;
        const std::size_t take = length < room ? length : room;
        std::memcpy(writer.block.data() + writer.blockUsed, data, take);
        writer.blockUsed += take;
        data += take;
        length -= take;
    }
}

// The block is written when it is full and when the picture ends.
void flushBytes(png_structp) {}

[[noreturn]] void raiseFailure(const PngWriter& writer) {
    currentFileName = writer.file.name;
    raiseFatalError(writer.failure);
}

// The UTF-8 text in Latin-1, when every character is one of U+0000..U+00FF.
bool toLatin1(const std::string& text, std::string& latin1) {
    latin1.clear();
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && k + 1 < text.size()) {
            latin1 += static_cast<char>(((byte & 0x03u) << 6) | (static_cast<unsigned char>(text[++k]) & 0x3Fu));
        } else {
            return false;
        }
    }
    return true;
}

// Dots per inch to dots per metre, rounded: 160 gives 6299.
png_uint_32 perMetre(std::uint32_t dotsPerInch) { return (dotsPerInch * 5000u + 63u) / 127u; }

}  // namespace

PngWriter::~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, &info);
}

void PngWriter::open(const std::string& pngName, const std::string& textName, const ImageDescription& image) {
    file.create(pngName, textName);
    row.assign((image.widthDots + 7) / 8, 0);
    block.assign(blockSize, 0);
    blockUsed = 0;
    failure = 0;
    // The title: a Title text in Latin-1 (tEXt) where every character has one, else in
    // UTF-8 (iTXt). Made here, before libpng may jump back past anything that owns memory.
    titleInLatin1 = toLatin1(image.look.title, titleText);
    if (!titleInLatin1) titleText = image.look.title;
    png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, this, onError, onWarning, this, allocate, release);
    if (png == nullptr) raiseFatalError(outOfMemory);
    info = png_create_info_struct(png);
    if (info == nullptr) raiseFatalError(outOfMemory);

    if (setjmp(png_jmpbuf(png))) raiseFailure(*this);
    png_set_write_fn(png, this, writeBytes, flushBytes);
    // With colours the picture has a palette of two entries, the dot values' (a dot's
    // value is its entry), and "none" is an entry of alpha 0; without, it is grey.
    const PictureLook& look = image.look;
    const bool palette = hasColours(look);
    png_set_IHDR(png, info, image.widthDots, image.heightDots, 1,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_color entries[2];
        png_byte alpha[2];
        for (std::uint32_t dot = 0; dot < 2; ++dot) {
            const DotColour& colour = look.dot[dot];
            const png_byte standard = dot != 0 ? 255 : 0;
            const bool given = colour.kind == DotColour::Kind::rgb;
            entries[dot] = png_color{given ? colour.red : standard, given ? colour.green : standard,
                                     given ? colour.blue : standard};
            alpha[dot] = colour.kind == DotColour::Kind::none ? 0 : 255;
        }
        png_set_PLTE(png, info, entries, 2);
        if (alpha[0] != 255 || alpha[1] != 255) png_set_tRNS(png, info, alpha, alpha[1] != 255 ? 2 : 1, nullptr);
    }
    if (!titleText.empty()) {
        static char key[] = "Title";
        png_text text{};
        text.key = key;
        text.compression = titleInLatin1 ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        text.text = titleText.data();
        if (titleInLatin1)
            text.text_length = titleText.size();
        else
            text.itxt_length = titleText.size();
        png_set_text(png, info, &text, 1);
    }
    if (image.hDotsPerInch != 0 && image.vDotsPerInch != 0)
        png_set_pHYs(png, info, perMetre(image.hDotsPerInch), perMetre(image.vDotsPerInch), PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
    png_set_compression_level(png, std::uint64_t{image.widthDots} * image.heightDots <= smallPictureDots
                                       ? smallPictureLevel
                                       : largePictureLevel);
    png_set_compression_strategy(png, compressionStrategy);
    png_write_info(png, info);

    // The signature and header chunks in one write, as the PCX header.
    file.write(block.data(), blockUsed);
    blockUsed = 0;
}

void PngWriter::endLine(PngRow) {
    if (setjmp(png_jmpbuf(png))) raiseFailure(*this);
    png_write_row(png, row.data());
}

void PngWriter::close() {
    if (setjmp(png_jmpbuf(png))) raiseFailure(*this);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    file.write(block.data(), blockUsed);
    blockUsed = 0;
    file.close();
}
