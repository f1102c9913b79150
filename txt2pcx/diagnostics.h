// Diagnostics: lines on standard error that begin with "txt2pcx: " and name the file,
// beside the lines of the description, which stay where they are. A hint follows an
// error line; a warning says the picture may not be what the user meant.
#pragma once
#include <string>
#include <string_view>

// "txt2pcx: " + file + ": " + text; without a file, "txt2pcx: " + text.
void diagnose(const std::string* file, std::string_view text);
void warn(const std::string& file, std::string_view text);
