#include "id3/id3v2_text.h"

#include "base/utf8.h"

namespace id3v2 {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

size_t UnitByteCount(Encoding encoding) {
    return encoding == Encoding::kUtf16 || encoding == Encoding::kUtf16BigEndian ? 2 : 1;
}

// Offset of the first terminator at or after `from` (a whole unit), or byteCount.
size_t TerminatorAt(Encoding encoding, const uint8_t* bytes, size_t byteCount, size_t from) {
    const size_t unit = UnitByteCount(encoding);
    // Stepping by whole units matters in UTF-16: in 41 00 00 42 the two zeros belong to different
    // units, so they end nothing. An odd last byte is not examined and stays part of the string.
    for (size_t i = from; i + unit <= byteCount; i += unit) {
        if (bytes[i] == 0 && (unit == 1 || bytes[i + 1] == 0)) return i;
    }
    return byteCount;
}

void AppendUtf16(std::u16string& out, const uint8_t* bytes, size_t byteCount, bool bigEndian) {
    const size_t start = out.size();
    for (size_t i = 0; i + 2 <= byteCount; i += 2) {
        out.push_back(static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]));
    }
    if (byteCount % 2 != 0) out.push_back(kReplacement);  // half a unit at the end
    // A lone half of a surrogate pair has no character: hosts would meet it in every conversion.
    for (size_t i = start; i < out.size(); ++i) {
        const char16_t unit = out[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF) out[i] = kReplacement;
    }
}

std::u16string DecodeOne(Encoding encoding, const uint8_t* bytes, size_t byteCount) {
    std::u16string out;
    switch (encoding) {
        case Encoding::kLatin1:
            out.assign(bytes, bytes + byteCount);  // every Latin-1 byte is its own code point
            break;
        case Encoding::kUtf8:
            utf8::AppendUtf16(reinterpret_cast<const char*>(bytes), byteCount, out, utf8::Malformed::kReplace);
            break;
        case Encoding::kUtf16BigEndian: AppendUtf16(out, bytes, byteCount, true); break;
        case Encoding::kUtf16: {
            bool bigEndian = true;
            if (byteCount >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) bigEndian = false;
            const bool marked =
                byteCount >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
            const size_t skip = marked ? 2 : 0;
            AppendUtf16(out, bytes + skip, byteCount - skip, bigEndian);
            break;
        }
    }
    // Writers that put a byte-order mark into a big-endian or UTF-8 text leave it in front of the text.
    if (!out.empty() && out.front() == 0xFEFF) out.erase(0, 1);
    return out;
}

}  // namespace

std::optional<Encoding> EncodingFromByte(uint8_t byte) {
    // Relies on the enumerators running from 0 without gaps, with kUtf8 the highest.
    if (byte > static_cast<uint8_t>(Encoding::kUtf8)) return std::nullopt;
    return static_cast<Encoding>(byte);
}

std::vector<std::u16string> DecodeStrings(Encoding encoding, const uint8_t* bytes, size_t byteCount) {
    std::vector<std::u16string> strings;
    const size_t unit = UnitByteCount(encoding);
    for (size_t start = 0; start < byteCount;) {
        const size_t end = TerminatorAt(encoding, bytes, byteCount, start);
        strings.push_back(DecodeOne(encoding, bytes + start, end - start));
        // Without a terminator, end is byteCount and this step ends the loop. Neighbouring
        // terminators give an empty string between them: Latin-1 "a", 0, 0, "b" yields "a", "" and
        // "b".
        start = end + unit;
    }
    return strings;
}

size_t FirstStringByteCount(Encoding encoding, const uint8_t* bytes, size_t byteCount) {
    const size_t end = TerminatorAt(encoding, bytes, byteCount, 0);
    // The result is the offset at which the data after the first string starts.
    return end == byteCount ? byteCount : end + UnitByteCount(encoding);
}

}  // namespace id3v2
