// The long options of the command line, in the GNU form --name=value: the picture's
// colours, its colour scheme and its title. They may stand anywhere on the command
// line; they are taken out before the other parameters are counted, which keep their
// meaning by position. "--version" and "--help" are not among them and stay where they
// are, for the driver; so does every parameter that does not begin with "--" and "--"
// itself.
//
//   --paper=COLOUR|none    the paper: what the definition file calls paper
//   --ink=COLOUR|currentColor
//                          the ink: the dots the characters draw (with /i the two
//                          swap places, as the dots do)
//   --scheme=auto|light    auto (SVG): no paper, and ink that is dark on a light page and
//                          light on a dark one; light: the colours as given
//   --title=TEXT           the picture's title, UTF-8 (SVG title and aria-label, PNG
//                          Title text)
// A colour is #rgb, #rrggbb (hex digits in either case), black or white.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_look.h"
#include "picture/picture_writer.h"

struct CommandOptions {
    DotColour paper;  // Kind::standard when not given
    DotColour ink;
    bool schemeAuto = false;
    std::string title;
};

// Takes the long options out of parameters, keeping the order of the rest. Returns ""
// or the line that refuses them (the driver puts it on standard error and ends with
// optionRefused, exit_status.h): an unknown option, one without its value, a value it
// does not take.
std::string takeLongOptions(std::vector<std::string>& parameters, CommandOptions& options);
// "" or the line that refuses the options for pictures of this format.
std::string checkOptionsFor(const CommandOptions& options, PictureFormat format);
// The picture's look: the colours by dot value, given the dots the characters draw
// (inkDot) and whether the picture is inverted; the scheme and the title.
PictureLook pictureLook(const CommandOptions& options, std::uint32_t inkDot, bool invert);
