// The long options: their names, the forms of their values, and the lines that refuse
// them.
#include "command_options.h"

#include <cstdint>
#include <utility>

#include "io/digits.h"

namespace {

// readColour counts on a result below 0 for a character that is not a hex digit.
int hexDigit(char c) { return digitValue(static_cast<std::uint8_t>(c), true); }

// #rgb, #rrggbb, black, white; false for anything else. The SVG text is the value in
// lower case as written, a name as the short form of its colour.
bool readColour(const std::string& value, DotColour& colour) {
    if (value == "black" || value == "white") {
        const std::uint8_t level = value == "black" ? 0 : 255;
        colour = DotColour{DotColour::Kind::rgb, level, level, level, value == "black" ? "#000" : "#fff"};
        return true;
    }
    if ((value.size() != 4 && value.size() != 7) || value[0] != '#') return false;
    std::string text = "#";
    // Each digit is checked here, so the channel arithmetic below never meets a negative value.
    for (std::size_t k = 1; k < value.size(); ++k) {
        const int digit = hexDigit(value[k]);
        if (digit < 0) return false;
        // Indexing by the digit's value folds the case: #Ff8 is kept as #ff8.
        text += "0123456789abcdef"[digit];
    }
    const bool shortForm = value.size() == 4;
    const auto channel = [&](int k) {
        // A short digit stands for itself doubled, and d * 16 + d is d * 17: #f80 gives 255, 136,
        // 0.
        if (shortForm) return static_cast<std::uint8_t>(hexDigit(value[1 + k]) * 17);
        return static_cast<std::uint8_t>(hexDigit(value[1 + 2 * k]) * 16 + hexDigit(value[2 + 2 * k]));
    };
    colour = DotColour{DotColour::Kind::rgb, channel(0), channel(1), channel(2), text};
    return true;
}

// Well-formed UTF-8 with no control character but the tab: text that XML and a PNG's
// text chunk can hold.
bool isTitleText(const std::string& text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t') return false;
            ++k;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // C0 and C1 could only begin overlong forms, and leads above F4 only codes past 10FFFF;
        // these and a continuation byte without a lead are refused in the last branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before the loop below reads past
        // it.
        if (k + length > text.size()) return false;
        for (std::size_t m = 1; m < length; ++m) {
            const auto next = static_cast<unsigned char>(text[k + m]);
            if ((next & 0xC0u) != 0x80u) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // The smallest code that needs this length; a smaller one is an overlong form. E0 80 80
        // has a valid lead and valid continuation bytes but decodes to 0, below 0x800, and is
        // refused. Surrogates and the control characters 80 to 9F go the same way.
        const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code < 0xA0))
            return false;
        k += length;
    }
    return true;
}

const char colourForms[] = "#rgb, #rrggbb, black or white";

}  // namespace

// Of an option given twice the last value stands. After a refusal parameters may hold strings
// already moved from, and options the values read so far, so the caller must use neither.
std::string takeLongOptions(std::vector<std::string>& parameters, CommandOptions& options) {
    std::vector<std::string> rest;
    for (std::string& parameter : parameters) {
        // The length test leaves "--" itself, and short forms such as -i, to the driver.
        if (parameter.size() <= 2 || parameter.compare(0, 2, "--") != 0 || parameter == "--version" ||
            parameter == "--help") {
            rest.push_back(std::move(parameter));
            continue;
        }
        // Cut at the first '=', so a title may contain more of them. Without one, substr takes the
        // whole parameter as the name, and an unknown option is reported as unknown before a
        // missing value is.
        const std::size_t equals = parameter.find('=');
        const std::string name = parameter.substr(0, equals);
        const bool known = name == "--paper" || name == "--ink" || name == "--scheme" || name == "--title";
        if (!known) return "Unknown option " + name + ".";
        if (equals == std::string::npos) return "The option " + name + " needs a value: " + name + "=...";
        const std::string value = parameter.substr(equals + 1);
        if (name == "--paper") {
            if (value == "none") {
                options.paper = DotColour{DotColour::Kind::none, 0, 0, 0, ""};
            } else if (!readColour(value, options.paper)) {
                return "Not a colour: --paper=" + value + ". A colour is " + colourForms + "; or none.";
            }
        } else if (name == "--ink") {
            if (value == "currentColor") {
                options.ink = DotColour{DotColour::Kind::currentColor, 0, 0, 0, ""};
            } else if (!readColour(value, options.ink)) {
                return "Not a colour: --ink=" + value + ". A colour is " + colourForms + "; or currentColor.";
            }
        } else if (name == "--scheme") {
            if (value != "auto" && value != "light")
                return "Not a scheme: --scheme=" + value + ". It is auto or light.";
            options.schemeAuto = value == "auto";
        } else {
            // An empty title passes and is the same as no title given.
            if (!isTitleText(value)) return "The title is not UTF-8 text, or holds a control character.";
            options.title = value;
        }
    }
    parameters = std::move(rest);
    return "";
}

std::string checkOptionsFor(const CommandOptions& options, PictureFormat format) {
    // Any kind but standard counts as given, so --paper=none is a colour choice too and conflicts
    // with --scheme=auto.
    const bool colours =
        options.paper.kind != DotColour::Kind::standard || options.ink.kind != DotColour::Kind::standard;
    if (options.schemeAuto && colours) return "--scheme=auto chooses the colours itself: leave out --paper and --ink.";
    if (format == PictureFormat::pcx) {
        // --scheme=light only leaves schemeAuto false, so it passes for every format.
        if (colours || options.schemeAuto)
            return "A PCX picture has no colours: --paper, --ink and --scheme need a PNG or SVG picture.";
        if (!options.title.empty()) return "A PCX picture has no title: --title needs a PNG or SVG picture.";
    }
    if (format == PictureFormat::png) {
        if (options.schemeAuto) return "--scheme=auto needs an SVG picture.";
        if (options.ink.kind == DotColour::Kind::currentColor) return "--ink=currentColor needs an SVG picture.";
    }
    return "";
}

// inkDot must be 0 or 1, since it picks one of the two entries and 1 - inkDot the other. With
// inkDot 1 and invert set, inkValue is 0: dot[0] takes the ink and dot[1] the paper.
PictureLook pictureLook(const CommandOptions& options, std::uint32_t inkDot, bool invert) {
    PictureLook look;
    // What the definition file calls ink: the dots the characters draw, unless /i
    // swapped them with the paper.
    const std::uint32_t inkValue = invert ? 1 - inkDot : inkDot;
    look.dot[inkValue] = options.ink;
    look.dot[1 - inkValue] = options.paper;
    look.schemeAuto = options.schemeAuto;
    look.title = options.title;
    return look;
}
