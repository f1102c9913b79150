// How a character of a UTF-8 text is drawn: as code page 437 codes, one a column. The
// table is written by tools/make_unicode_table.py (unicode_drawing_table.cpp), whose
// header lists the rules.
#pragma once
#include <cstddef>
#include <cstdint>

namespace unicode_drawing {

enum Kind : std::uint8_t {
    oneCode,       // the code, one column
    codeAndBlank,  // a wide character: the code, then a blank
    twoUnknown,    // a wide character: '?' twice
    noColumn,      // a format character or an enclosing mark: nothing
    mark,          // a non-spacing mark: nothing, or it composes with the character before
};

// A character before and a mark that compose into a character of code page 437.
struct Composition {
    char32_t before;
    char32_t mark;
    char32_t composed;
    std::uint8_t code;
};

// Three levels: code point >> 11, then bits 4..10, then bits 0..3.
extern const std::uint8_t middleOf[544];
extern const std::uint16_t leafOf[][128];
extern const std::uint16_t leaves[][16];  // kind << 8 | code
extern const Composition compositions[];
extern const std::size_t compositionCount;

// Every non-spacing mark lies at U+0300 or above, so its first byte is 0xCC or more.
constexpr std::uint8_t lowestMarkLeadByte = 0xCC;

}  // namespace unicode_drawing

struct Drawing {
    unicode_drawing::Kind kind;
    std::uint8_t code;
};

// codePoint is at most U+10FFFF.
inline Drawing drawingOf(char32_t codePoint) {
    using namespace unicode_drawing;
    const std::uint16_t entry = leaves[leafOf[middleOf[codePoint >> 11]][codePoint >> 4 & 127]][codePoint & 15];
    return Drawing{static_cast<Kind>(entry >> 8), static_cast<std::uint8_t>(entry)};
}

// The columns a character of this kind takes.
inline unsigned columnsOf(unicode_drawing::Kind kind) {
    return kind == unicode_drawing::oneCode ? 1 : kind <= unicode_drawing::twoUnknown ? 2 : 0;
}

// What before followed by mark composes into, or nullptr when it is no character of code
// page 437.
const unicode_drawing::Composition* compositionOf(char32_t before, char32_t mark);
