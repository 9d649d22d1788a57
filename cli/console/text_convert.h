#pragma once
#include <string>

namespace cli {

// The terminal and the preference file speak UTF-8; the host interfaces UTF-16.
// Invalid input gives the empty text.
std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& text);
// JSON holds UTF-8 only: a byte that is not part of valid UTF-8 becomes the text \xNN.
std::string ValidUtf8(const std::string& bytes);

}  // namespace cli
