// The characters of a UTF-8 text that neither the definition file nor the code page 437
// rules draw, as the first pass meets them: the letters the fallback font is asked for
// between the passes, and the codes the second pass draws them by.
//
// A fixed number of different characters is noted (fallbackCharacterLimit, more than
// the 435 of the busiest real diagram); every later one stays '?' and is only counted.
// The table is made at the first character noted, so a text that needs none takes no
// room, and it never grows: memory stays flat however long the text is.
#pragma once
#include <cstdint>
#include <vector>

#include "io/code_point_table.h"

// A place in the text to draw: line and drawn column, both from 1.
struct TextPlace {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

inline bool comesBefore(const TextPlace& a, const TextPlace& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

constexpr std::uint32_t fallbackCharacterLimit = 4096;

struct FallbackCharacter {
    char32_t codePoint = 0;
    bool wide = false;   // two columns: the glyph covers two cells
    DrawnCode code = 0;  // the left (or only) cell's code once its glyph is read; 0: '?'
    std::uint64_t count = 0;
    TextPlace first;
};

struct FallbackCharacters {
    // Open addressing, twice the limit: slotOf[h] is 0 (free) or 1 + the character's index.
    static constexpr std::uint32_t slots = 2 * fallbackCharacterLimit;
    std::vector<std::uint16_t> slotOf;
    std::vector<FallbackCharacter> characters;
    // Characters met once the table was full: drawn as '?'.
    std::uint64_t beyondLimit = 0;
    char32_t firstBeyondCharacter = 0;
    TextPlace firstBeyond;

    bool empty() const { return characters.empty(); }
    // Counts one more of the character at place; false when it is none of the noted
    // ones and the table is full.
    bool note(char32_t codePoint, bool wide, const TextPlace& place);
    // The character's index in characters, or -1.
    std::int32_t indexOf(char32_t codePoint) const {
        if (characters.empty()) return -1;
        for (std::uint32_t h = hashOf(codePoint);; h = (h + 1) & (slots - 1)) {
            const std::uint16_t slot = slotOf[h];
            if (slot == 0) return -1;
            if (characters[slot - 1u].codePoint == codePoint) return slot - 1;
        }
    }
    // The code that draws the character, 0 for '?'.
    DrawnCode codeOf(char32_t codePoint) const {
        const std::int32_t index = indexOf(codePoint);
        return index < 0 ? 0 : characters[static_cast<std::size_t>(index)].code;
    }
    static std::uint32_t hashOf(char32_t codePoint) { return (codePoint * 2654435761u) >> 19 & (slots - 1); }
};
