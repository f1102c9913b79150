// The picture file: one case per format.
#include "picture/picture_writer.h"

#include "fatal_error.h"
#include "platform/error_codes.h"
#include "platform/file.h"

namespace {

// Whether the first size bytes of name end in tail, ignoring the case of ASCII letters.
bool endsWithIgnoringCase(const std::string& name, std::size_t size, const char* tail) {
    const std::size_t length = std::char_traits<char>::length(tail);
    // Without this test size - length would wrap round for a name shorter than tail.
    if (size < length) return false;
    for (std::size_t k = 0; k < length; ++k) {
        char c = name[size - length + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Only the name's letters are folded, so tail must be given in lower case.
        if (c != tail[k]) return false;
    }
    return true;
}

}  // namespace

PictureFormat pictureFormatFor(const std::string& pictureName) {
    // The name the file will have: on Windows plan.png. is plan.png.
    const std::size_t size = platform::storedNameLength(pictureName);
    if (endsWithIgnoringCase(pictureName, size, ".png")) return PictureFormat::png;
    if (endsWithIgnoringCase(pictureName, size, ".svg")) return PictureFormat::svg;
    // Whatever has neither ending falls here, "-" and a name with no extension included.
    return PictureFormat::pcx;
}

const char* unwrittenPictureForm(const std::string& pictureName) {
    struct Unwritten {
        const char* extension;
        const char* form;
    };
    static const Unwritten unwritten[] = {
        {".jpg", "JPEG"}, {".jpeg", "JPEG"}, {".gif", "GIF"}, {".bmp", "BMP"}, {".webp", "WebP"},
        {".tif", "TIFF"}, {".tiff", "TIFF"}, {".pdf", "PDF"}, {".eps", "EPS"}, {".ico", "ICO"},
    };
    const std::size_t size = platform::storedNameLength(pictureName);
    // Each extension begins with its dot, so at most one entry can match and their order is free:
    // "a.tiff" does not end in ".tif".
    for (const Unwritten& entry : unwritten)
        if (endsWithIgnoringCase(pictureName, size, entry.extension)) return entry.form;
    return nullptr;
}

// Has to run before openPicture, which does not test the size itself: PngWriter::open needs an
// image that pngCanHold accepts. A picture 0 dots wide and 16 high is refused as PNG only.
void checkPictureSize(PictureFormat format, const ImageDescription& image) {
    switch (format) {
    case PictureFormat::pcx:
    case PictureFormat::svg: return;  // a document of 0 dots either way is valid SVG, and empty
    case PictureFormat::png:
        if (!pngCanHold(image))
            raiseFatalError(rangeCheckError,
                            "a PNG picture needs at least one dot each way, and this definition "
                            "file's cells have none; name an .svg or .pcx picture");
        return;
    }
}

// picture.format must be set before this call and stay as it is until closePicture, since each
// operation picks the writer from it afresh; a change between them would reach a writer that was
// not opened.
void openPicture(PictureWriter& picture, const std::string& pictureName, const std::string& textName,
                 const ImageDescription& image) {
    switch (picture.format) {
    case PictureFormat::pcx: picture.pcx.open(pictureName, textName, image); return;
    case PictureFormat::png: picture.png.open(pictureName, textName, image); return;
    case PictureFormat::svg: picture.svg.open(pictureName, textName, image); return;
    }
}

// The switch stands outside packBandRow so that the packer is handed the concrete writer type,
// whose hooks are known at compile time; the format is tested once a band row, not once a
// scanline.
void writeBandRow(PictureWriter& picture, ScanlinePacker& packer, const CellCode* row, std::uint32_t stampedCells,
                  const std::uint16_t* letters) {
    switch (picture.format) {
    case PictureFormat::pcx: packer.packBandRow(row, stampedCells, picture.pcx, letters); return;
    case PictureFormat::png: packer.packBandRow(row, stampedCells, picture.png, letters); return;
    case PictureFormat::svg: packer.packBandRow(row, stampedCells, picture.svg, letters); return;
    }
}

// A picture on disk is kept only through this call: the writer puts out what it still holds, such
// as the SVG's open rectangles, and commits its file. Left out, the PictureFile destructor
// discards the part.
void closePicture(PictureWriter& picture) {
    switch (picture.format) {
    case PictureFormat::pcx: picture.pcx.close(); return;
    case PictureFormat::png: picture.png.close(); return;
    case PictureFormat::svg: picture.svg.close(); return;
    }
}
