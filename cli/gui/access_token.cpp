/*
 * Makes the run's token from kernel randomness and compares what a request carries with it.
 * Generate returns none rather than a token with fewer random bytes.
 */
#include "cli/gui/access_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace cli {

std::optional<AccessToken> AccessToken::Generate() {
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        filled += size_t(got);
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        // High half first, so the byte 0xA7 becomes "a7" and 16 bytes give 32 digits.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return AccessToken(std::move(text));
}

bool AccessToken::Matches(const std::string& candidate) const {
    if (candidate.size() != text_.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < text_.size(); ++i) difference |= static_cast<unsigned char>(candidate[i] ^ text_[i]);
    return difference == 0;
}

}  // namespace cli
