#include "id3/id3v2_genre.h"

#include <cstdint>

#include "id3/id3_tag.h"

namespace {

constexpr int32_t kNoNumber = -1;

// The decimal number at the start of `text`, and where it ends; kNoNumber when there is none.
int32_t LeadingNumber(std::u16string_view text, size_t& end) {
    int32_t number = kNoNumber;
    for (end = 0; end < text.size() && text[end] >= u'0' && text[end] <= u'9'; ++end) {
        number = (number == kNoNumber ? 0 : number) * 10 + (text[end] - u'0');
        if (number > 255) number = 256;  // no genre; keeps the sum from growing
    }
    return number;
}

std::u16string NumberedGenre(int32_t number) {
    if (number < 0 || number > 255) return {};
    return ID3Tag::GenreName(static_cast<uint8_t>(number));
}

}  // namespace

std::u16string GenreFromID3v2Text(std::u16string_view text) {
    size_t end = 0;
    // "(NNN)" refinements chain: an unknown number gives way to what follows it. A loop, since the chain's
    // length is the tag's to choose.
    while (text.size() >= 2 && text[0] == u'(' && text[1] != u'(') {
        const std::u16string_view inside = text.substr(1);
        if (inside.substr(0, 3) == u"RX)") return u"Remix";
        if (inside.substr(0, 3) == u"CR)") return u"Cover";
        const int32_t number = LeadingNumber(inside, end);
        if (number == kNoNumber || end >= inside.size() || inside[end] != u')') break;
        std::u16string named = NumberedGenre(number);
        const std::u16string_view refinement = inside.substr(end + 1);
        if (!named.empty() || refinement.empty()) return named;
        text = refinement;
    }
    if (text.substr(0, 2) == u"((") text.remove_prefix(1);  // an escaped parenthesis opens a plain name

    const int32_t number = LeadingNumber(text, end);
    if (number != kNoNumber && end == text.size()) return NumberedGenre(number);
    const std::u16string name(text);
    const int32_t listed = ID3Tag::GenreFromName(name.c_str());
    return listed >= 0 ? NumberedGenre(listed) : name;
}
