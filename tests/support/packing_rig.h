// A PCX writer, a join table and a packer set up for band rows of widthCells cells: where
// the unit tests of the drawing pass and the micro-benchmarks of packing both start.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "render/canvas_geometry.h"
#include "font/cell_font.h"
#include "pack/join_table.h"
#include "picture/picture_writer.h"
#include "pack/scanline_packer.h"

struct PackingRig {
    std::string pictureName;
    std::string textName = "text.txt";
    CellFont font;
    CanvasGeometry geometry;
    JoinTable table;
    PictureWriter picture;  // a PCX file
    PcxWriter& writer = picture.pcx;
    ScanlinePacker packer;

    PackingRig(std::string pictureFile, CellFont cellFont, std::uint32_t widthCells, std::uint32_t heightCells)
        : pictureName(std::move(pictureFile)), font(std::move(cellFont)) {
        geometry.widthCells = widthCells;
        geometry.heightCells = heightCells;
        geometry.widthDots = font.dotWidth * widthCells;
        geometry.heightDots = font.dotHeight * heightCells;
        table.build(font.dotWidth);
        openPicture(picture, pictureName, textName, describeImage(geometry, font));
        packer.setUp(font, table, geometry.widthCells, geometry.widthDots);
    }

    void packBandRow(const CellCode* row) { writeBandRow(picture, packer, row, geometry.widthCells); }
    void packBandRow(const CellCode* row, std::uint32_t stampedCells) {
        writeBandRow(picture, packer, row, stampedCells);
    }
};
