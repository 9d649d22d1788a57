/*
 * Converts between UTF-8 and UTF-16, and makes any bytes valid UTF-8 by testing one sequence at a
 * time through Utf16FromUtf8.
 */
#include "cli/console/text_convert.h"

#include <cstdio>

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

std::string ValidUtf8(const std::string& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence length: 0xC3 gives 2, a stray continuation
        // byte such as 0x82 gives 0.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        // An empty conversion means an invalid sequence, since the piece itself is never empty.
        if (length > 0 && i + length <= bytes.size() && !Utf16FromUtf8(bytes.substr(i, length)).empty()) {
            text.append(bytes, i, length);
            i += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
        text += escaped;
        // Only one byte is skipped, so the next is judged afresh: a final E2 82 becomes \xE2\x82
        // as text.
        ++i;
    }
    return text;
}

}  // namespace cli
