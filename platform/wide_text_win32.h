// Text between the program, which keeps names as UTF-8 bytes, and the wide-character
// services of Windows.
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace platform
