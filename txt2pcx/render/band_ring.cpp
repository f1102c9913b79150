// The band ring: creation and emission.
#include "render/band_ring.h"

#include <algorithm>

#include "picture/picture_writer.h"

// The lookups hold raw pointers into the rows' own storage, so the rows must not be resized
// afterwards, and a copied ring would still point into the original's rows.
void createBandRing(BandRing& ring, std::uint32_t widthCells, const FontExtent& extent, bool letters) {
    ring.widthCells = widthCells;
    ring.yMin = extent.yMin;
    ring.yMax = extent.yMax;
    ring.ringHeight = ring.yMax - ring.yMin + 1;
    ring.rows.assign(static_cast<std::size_t>(ring.ringHeight), std::vector<CellCode>(std::size_t{widthCells} + 1, 0));
    ring.lookup.fill(nullptr);
    for (int i = ring.yMin; i <= ring.yMax; ++i)
        ring.lookup[static_cast<std::size_t>(i - ringIndexLow)] =
            ring.rows[static_cast<std::size_t>(i - ring.yMin)].data();
    // Stamping reaches index yMax + ringOffset at most, so ringHeight - 1 repeated entries are
    // enough; a ring of one row gets none.
    for (int k = 0; k <= ring.ringHeight - 2; ++k)
        ring.lookup[static_cast<std::size_t>(ring.yMax + 1 + k - ringIndexLow)] =
            ring.lookup[static_cast<std::size_t>(ring.yMin + k - ringIndexLow)];
    ring.ringOffset = 0;
    ring.stampedCells.assign(static_cast<std::size_t>(ring.ringHeight), 0);
    // Emptied before the early return, because emitBandRows takes an empty letterRows to mean a
    // run without letters.
    ring.letterRows.clear();
    ring.letterLookup.fill(nullptr);
    if (!letters) return;
    ring.letterRows.assign(static_cast<std::size_t>(ring.ringHeight),
                           std::vector<std::uint16_t>(std::size_t{widthCells} + 1, 0));
    // With yMin -1 and three rows, index 2 gives (2 + 1) % 3 = 0, the same row as index -1.
    for (int i = ring.yMin; i <= ring.yMax + ring.ringHeight - 1; ++i)
        ring.letterLookup[static_cast<std::size_t>(i - ringIndexLow)] =
            ring.letterRows[static_cast<std::size_t>((i - ring.yMin) % ring.ringHeight)].data();
}

void emitBandRows(BandRing& ring, std::uint32_t count, ScanlinePacker& packer, PictureWriter& picture) {
    for (std::uint32_t n = 0; n < count; ++n) {
        CellCode* const row = ring.rowAt(ring.yMin + ring.ringOffset);
        std::uint32_t& stamped = ring.stampedCells[static_cast<std::size_t>(ring.ringOffset)];
        std::uint16_t* const letters =
            ring.letterRows.empty()
                ? nullptr
                : ring.letterLookup[static_cast<std::size_t>(ring.yMin + ring.ringOffset - ringIndexLow)];
        writeBandRow(picture, packer, row, stamped, letters);
        // Clearing has to follow the writing; it can stop at stamped because the cells further
        // right are already 0.
        std::fill(row + 1, row + 1 + stamped, CellCode{0});
        if (letters != nullptr) std::fill(letters + 1, letters + 1 + stamped, std::uint16_t{0});
        stamped = 0;
        // The cleared row becomes the bottom one, so a count above ringHeight continues with zero
        // rows.
        if (++ring.ringOffset == ring.ringHeight) ring.ringOffset = 0;
    }
}
