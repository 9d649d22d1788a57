#pragma once
#include <optional>
#include <string>

namespace cli {

// The secret of one run of the page server: every request must carry it, so
// that other pages in the browser and other users of the machine cannot drive it.
class AccessToken {
public:
    // 128 random bits from the kernel as 32 hex digits; none when the kernel gives none.
    static std::optional<AccessToken> Generate();

    const std::string& Text() const { return text_; }
    // Compared in constant time, so the answer's timing tells nothing of the token.
    bool Matches(const std::string& candidate) const;

private:
    explicit AccessToken(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

}  // namespace cli
