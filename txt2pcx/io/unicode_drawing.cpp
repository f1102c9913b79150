// The lookups in the generated table of unicode_drawing_table.cpp.
#include "io/unicode_drawing.h"

#include <algorithm>

// Binary search, so the table must be sorted by before, then by mark; a pair out of that order
// could be missed.
const unicode_drawing::Composition* compositionOf(char32_t before, char32_t mark) {
    using unicode_drawing::Composition;
    const Composition* end = unicode_drawing::compositions + unicode_drawing::compositionCount;
    // The two zeros only fill the probe: the comparison ignores composed and code.
    const Composition* found = std::lower_bound(unicode_drawing::compositions, end, Composition{before, mark, 0, 0},
                                                [](const Composition& a, const Composition& b) {
                                                    return a.before != b.before ? a.before < b.before : a.mark < b.mark;
                                                });
    // The search stops at the first entry not below the pair, perhaps end or another pair, so end
    // is ruled out before found is read.
    return found != end && found->before == before && found->mark == mark ? found : nullptr;
}
