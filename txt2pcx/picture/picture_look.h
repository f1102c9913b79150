// How a picture shows its two dot values, and what it says of itself: the colours, the
// colour scheme and the title that the command line asks for. Without them the writers
// draw as the PCX file's palette does (dot 1 white, dot 0 black) and write no title.
#pragma once
#include <cstdint>
#include <string>

struct DotColour {
    enum class Kind : std::uint8_t { standard, rgb, none, currentColor };
    Kind kind = Kind::standard;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::string text;  // rgb: as the SVG writes it, "#c00000" or "#c00"
};

struct PictureLook {
    DotColour dot[2];         // by dot value
    bool schemeAuto = false;  // SVG: no paper; the ink follows the page's light or dark scheme
    std::string title;        // UTF-8, empty for none
    // SVG: what makes the document's ids its own, so that pictures placed in one page
    // do not take each other's definitions (a hash of the text and the look).
    std::uint64_t documentKey = 0;
};

// Whether either dot value has a colour other than the standard one.
inline bool hasColours(const PictureLook& look) {
    return look.dot[0].kind != DotColour::Kind::standard || look.dot[1].kind != DotColour::Kind::standard;
}

// The colour of dot value 0 or 1 as an SVG fill: "#000", "#fff", "#c00000", "none",
// "currentColor".
inline std::string svgColour(const PictureLook& look, std::uint32_t dot) {
    const DotColour& colour = look.dot[dot];
    switch (colour.kind) {
    case DotColour::Kind::standard: return dot != 0 ? "#fff" : "#000";
    case DotColour::Kind::rgb: return colour.text;
    case DotColour::Kind::none: return "none";
    case DotColour::Kind::currentColor: return "currentColor";
    }
    return "";
}
