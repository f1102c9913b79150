// The code point table: pages added as the definition file's records come.
#include "io/code_point_table.h"

void CodePointTable::set(char32_t codePoint, DrawnCode code) {
    if (pageOf.empty()) {
        pageOf.assign((lastCodePoint >> 8) + 1, 0);
        pages.emplace_back().fill(0);
    }
    std::uint16_t& page = pageOf[codePoint >> 8];
    if (page == 0) {
        page = static_cast<std::uint16_t>(pages.size());
        pages.emplace_back().fill(0);
    }
    pages[page][codePoint & 0xFFu] = code;
}
