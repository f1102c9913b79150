// The picture file in the format its name asks for: PNG when the name ends in ".png" in
// any case, SVG when it ends in ".svg" in any case, PCX otherwise. Every writer takes the
// same ImageDescription and the same scanline bytes from the packer; the driver picks the
// format, and each operation here hands on to the one writer of that format. Another
// format is another enum value, its writer's record below and one case in each switch of
// picture_writer.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "pack/scanline_packer.h"
#include "picture/image_description.h"
#include "picture/pcx_writer.h"
#include "picture/png_writer.h"
#include "picture/svg_writer.h"

// The packer's optional hooks that each writer has (pack/scanline_packer.h). Each claim
// is checked both ways: a claimed hook that is missing or misspelt, and a hook that is
// there but not claimed, fail the build.
template <>
inline constexpr WriterHooks writerHooks<PcxWriter>{.keepsLines = true, .repeatsLines = true, .takesCells = false};
template <>
inline constexpr WriterHooks writerHooks<PngWriter>{.keepsLines = false, .repeatsLines = true, .takesCells = false};
template <>
inline constexpr WriterHooks writerHooks<SvgWriter>{.keepsLines = false, .repeatsLines = true, .takesCells = true};

template <class Writer>
constexpr bool hooksAsClaimed = KeepsLines<Writer> == writerHooks<Writer>.keepsLines&& RepeatsLines<Writer> ==
                                writerHooks<Writer>.repeatsLines&& TakesCells<Writer> == writerHooks<Writer>.takesCells;

static_assert(hooksAsClaimed<PcxWriter>, "PcxWriter's hooks differ from its claim");
static_assert(hooksAsClaimed<PngWriter>, "PngWriter's hooks differ from its claim");
static_assert(hooksAsClaimed<SvgWriter>, "SvgWriter's hooks differ from its claim");

enum class PictureFormat { pcx, png, svg };

PictureFormat pictureFormatFor(const std::string& pictureName);
// The form a picture name asks for that the program does not write (a name that ends in
// ".jpg", ".gif", ".pdf", ... in any case): its name for the user, such as "JPEG", or
// nullptr for a name the program writes.
const char* unwrittenPictureForm(const std::string& pictureName);

struct PictureWriter {
    PictureFormat format = PictureFormat::pcx;
    PcxWriter pcx;
    PngWriter png;
    SvgWriter svg;
};

// An image the format cannot hold (a PNG of 0 dots either way) is FatalError 201, raised
// before any file is created.
void checkPictureSize(PictureFormat format, const ImageDescription& image);
// Creates the file and writes what comes before the first scanline.
void openPicture(PictureWriter& picture, const std::string& pictureName, const std::string& textName,
                 const ImageDescription& image);
// The band row's dotHeight scanlines, packed for the picture's writer. Only its cells
// 1..stampedCells may hold sums other than 0.
// letters: the row's fallback letters (ScanlinePacker::packBandRow), or nullptr.
void writeBandRow(PictureWriter& picture, ScanlinePacker& packer, const CellCode* row, std::uint32_t stampedCells,
                  const std::uint16_t* letters = nullptr);
void closePicture(PictureWriter& picture);
