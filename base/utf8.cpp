#include "base/utf8.h"

namespace utf8 {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;  // from here on a code point takes two UTF-16 units

// The sequence at `at`: its code point when well-formed, and the bytes it spans either way (a malformed one
// spans its lead and the continuation bytes that followed it, up to the length the lead announced).
struct Sequence {
    size_t byteCount = 1;
    bool wellFormed = false;
    char32_t point = 0;
};

Sequence ReadSequence(const unsigned char* bytes, size_t byteCount, size_t at) {
    Sequence sequence;
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
        sequence.wellFormed = true;
        sequence.point = lead;
        return sequence;
    }
    size_t length = 0;  // 0: no sequence starts with this byte
    char32_t point = 0, minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07, minimum = kFirstSupplementary;
    while (length > 0 && sequence.byteCount < length && at + sequence.byteCount < byteCount &&
           (bytes[at + sequence.byteCount] & 0xC0) == 0x80)
        point = point << 6 | (bytes[at + sequence.byteCount++] & 0x3F);
    sequence.wellFormed = length > 0 && sequence.byteCount == length && point >= minimum && point <= kLastCodePoint &&
                          !(point >= kFirstSurrogate && point <= kLastSurrogate);
    sequence.point = point;
    return sequence;
}

void AppendPoint(char32_t point, std::u16string& out) {
    if (point >= kFirstSupplementary) {
        out.push_back(static_cast<char16_t>(0xD800 + ((point - kFirstSupplementary) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((point - kFirstSupplementary) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(point));
    }
}

}  // namespace

size_t SequenceLength(const char* text, size_t byteCount, size_t at) {
    if (!text || at >= byteCount) return 0;
    const Sequence sequence = ReadSequence(reinterpret_cast<const unsigned char*>(text), byteCount, at);
    return sequence.wellFormed ? sequence.byteCount : 0;
}

bool AppendUtf16(const char* bytes, size_t byteCount, std::u16string& out, Malformed mode) {
    const size_t start = out.size();
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < byteCount;) {
        const Sequence sequence = ReadSequence(unsignedBytes, byteCount, i);
        if (sequence.wellFormed) {
            AppendPoint(sequence.point, out);
        } else if (mode == Malformed::kReplace) {
            out.push_back(kReplacement);
        } else {
            out.resize(start);
            return false;
        }
        i += sequence.byteCount;
    }
    return true;
}

}  // namespace utf8
