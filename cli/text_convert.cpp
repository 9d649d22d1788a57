/*
 * Converts whole strings between UTF-8 and UTF-16 through the platform layer; a failed conversion
 * gives the empty text, never a partial one.
 */
#include "cli/text_convert.h"

#include "base/platform/platform.h"

namespace cli {

std::u16string Utf16FromUtf8(const std::string& text) {
    std::u16string wide;
    if (!platform::MultiByteToWide(platform::kCodePageUtf8, text.data(), text.size(), wide)) return {};
    return wide;
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string narrow;
    if (!platform::WideToMultiByte(platform::kCodePageUtf8, text.data(), text.size(), narrow)) return {};
    return narrow;
}

}  // namespace cli
