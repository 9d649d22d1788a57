#pragma once
#include <string>

namespace cli {

// The terminal and the preference file speak UTF-8; the host interfaces UTF-16.
// Invalid input gives the empty text.
std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& text);

}  // namespace cli
