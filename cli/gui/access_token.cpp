/*
 * Makes the page server's random token and checks candidates against it, each byte becoming two
 * digits, high half first: 0xA7 gives "a7".
 */
#include "cli/gui/access_token.h"

#include <cstdint>

#include "cli/gui/random_bytes.h"

namespace cli {

std::optional<AccessToken> AccessToken::Generate() {
    uint8_t bytes[16];
    if (!FillRandom(bytes, sizeof bytes)) return std::nullopt;
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return AccessToken(std::move(text));
}

bool AccessToken::Matches(const std::string& candidate) const {
    if (candidate.size() != text_.size()) return false;
    unsigned char difference = 0;
    // Differing bits are gathered over the whole length instead of stopping at the first mismatch.
    for (size_t i = 0; i < text_.size(); ++i) difference |= static_cast<unsigned char>(candidate[i] ^ text_[i]);
    return difference == 0;
}

}  // namespace cli
