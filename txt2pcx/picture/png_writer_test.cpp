// The PNG writer: rows handed over from right to left, read back by libpng's reader;
// the names the error line would give; files that cannot be written.
#include "picture/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "tests/support/pcx_test_support.h"

using namespace pcx_test;

namespace {

struct ReadBack {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

ReadBack readBack(const std::string& name) {
    ReadBack image;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng refused " << name;
    } else {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_IHDR(png, info, &image.width, &image.height, &image.bitDepth, &image.colourType, &image.interlace,
                     nullptr, nullptr);
        int unit = 0;
        png_get_pHYs(png, info, &image.xPerMetre, &image.yPerMetre, &unit);
        for (png_uint_32 y = 0; y < image.height; ++y) {
            std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
            png_read_row(png, row.data(), nullptr);
            image.rows.push_back(row);
        }
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

TEST(PngWriter, RowsFilledFromTheRightReadBackLeftToRight) {
    CleanRun clean;
    const std::string pngName = testFolder() + "/rows.png";
    const std::string textName = "plan.txt";
    PngWriter writer;
    // 20 dots: 3 bytes a row, the last half fill. 160 and 320 dots per inch.
    writer.open(pngName, textName, ImageDescription{20, 2, 160, 320});
    EXPECT_EQ(currentFileName, &textName);
    PngRow row = writer.beginLine();
    row.putByte(0xA0);
    row.putByte(0x55);
    row.putByte(0xF0);
    writer.endLine(row);
    row = writer.beginLine();
    row.putRepeated(0x30, 2);  // the fill dots are 0, as the packer makes them
    row.putByte(0x81);
    writer.endLine(row);
    EXPECT_EQ(currentFileName, &textName);
    writer.close();
    EXPECT_EQ(currentFileName, &pngName);

    const ReadBack image = readBack(pngName);
    EXPECT_EQ(image.width, 20u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.bitDepth, 1);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(image.interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(image.xPerMetre, 6299u);  // 160 / 0.0254, rounded
    EXPECT_EQ(image.yPerMetre, 12598u);
    EXPECT_EQ(image.rows, (std::vector<std::vector<std::uint8_t>>{{0xF0, 0x55, 0xA0}, {0x81, 0x30, 0x30}}));
}

TEST(PngWriter, ANameThatCannotBeWrittenIsFatalAndNamesThePngFile) {
    struct FailureCase {
        std::string pngName;
        int code;
    };
    const std::vector<FailureCase> cases = {
        {testFolder() + "/no_such_directory/out.png", 3},
        {"/dev/full", 101},  // the write of the header chunks finds no room
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.pngName);
        CleanRun clean;
        const std::string textName = "plan.txt";
        PngWriter writer;
        try {
            writer.open(c.pngName, textName, ImageDescription{8, 1, 160, 160});
            ADD_FAILURE() << "open succeeded";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(currentFileName, &c.pngName);
        }
        // A failed run ends the process; here the test lets go of what it held.
        if (writer.file.handle != platform::noFile) platform::closeFile(writer.file.handle);
        if (writer.png != nullptr) png_destroy_write_struct(&writer.png, &writer.info);
    }
}

}  // namespace
