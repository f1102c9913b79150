// The characters the fallback font is asked for.
#include "io/fallback_characters.h"

bool FallbackCharacters::note(char32_t codePoint, bool wide, const TextPlace& place) {
    if (slotOf.empty()) {
        slotOf.assign(slots, 0);
        characters.reserve(fallbackCharacterLimit);
    }
    std::uint32_t h = hashOf(codePoint);
    // The probe ends at a free slot, since at most 4096 of the 8192 slots are taken.
    for (;; h = (h + 1) & (slots - 1)) {
        const std::uint16_t slot = slotOf[h];
        if (slot == 0) break;
        FallbackCharacter& known = characters[slot - 1u];
        if (known.codePoint == codePoint) {
            ++known.count;
            return true;
        }
    }
    // Tested after the search, so a noted character is still counted once the table is full.
    if (characters.size() == fallbackCharacterLimit) {
        if (beyondLimit++ == 0) {
            firstBeyondCharacter = codePoint;
            firstBeyond = place;
        }
        return false;
    }
    characters.push_back(FallbackCharacter{codePoint, wide, 0, 1, place});
    // The size after the push is the index plus 1: the first character stores 1.
    slotOf[h] = static_cast<std::uint16_t>(characters.size());
    return true;
}
