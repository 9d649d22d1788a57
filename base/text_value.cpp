#include "base/text_value.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <cctype>
#include <new>
#include <string>

#include "base/platform/platform.h"
#include "base/text_units.h"

using text_units::LengthBefore0;

namespace {

constexpr size_t kFormatCapacity = 4096;  // code units of formatted output, the 0 included
constexpr size_t kAsciiCapacity = 512;    // the longest number text, the 0 included

// Room for one unit more than `length`, the closing 0. Gives null instead of throwing; Free
// releases the buffer with the matching operator delete.
template <class Char>
Char* AllocateUnits(size_t length) {
    return static_cast<Char*>(::operator new((length + 1) * sizeof(Char), std::nothrow));
}

// The length that taking text gives, or false when nothing is taken.
template <class Char>
bool TakenLength(const Char* text, int32_t count, bool terminated, size_t& length) {
    if (terminated) {
        // A negative count sets no bound: "abc" gives 3 with count -1 and 2 with count 2.
        length = count >= 0 ? LengthBefore0(text, static_cast<size_t>(count)) : LengthBefore0(text, SIZE_MAX);
        return true;
    }
    if (count < 0) return false;
    length = static_cast<size_t>(count);
    return true;
}

bool KeepsForTrim(int32_t mode, char c) {
    // The character tests accept only values of unsigned char or EOF, so a byte such as 0xE9 must
    // not arrive as a negative char.
    const auto byte = static_cast<unsigned char>(c);
    switch (mode) {
        case 0: return !std::isspace(byte);
        case 1: return std::isalnum(byte);
        default: return std::isalpha(byte);
    }
}

bool KeepsForTrim(int32_t mode, char16_t c) {
    const auto unit = static_cast<wint_t>(c);
    switch (mode) {
        case 0: return !std::iswspace(unit);
        case 1: return std::iswalnum(unit);
        default: return std::iswalpha(unit);
    }
}

// Narrows [first, end) to the units that Trim keeps.
template <class Char>
void KeptRange(const Char* text, int32_t mode, uint32_t& first, uint32_t& end) {
    while (first < end && !KeepsForTrim(mode, text[first])) ++first;
    while (end > first && !KeepsForTrim(mode, text[end - 1])) --end;
}

// The decimal text of a number as the string value writes it; ASCII only.
std::string NumberText(double number, uint32_t decimalLimit) {
    char text[kAsciiCapacity];                             // the longest fixed-point double with 16 decimals fits
    constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63
    if (number >= -kInt64Bound && number < kInt64Bound) {
        const auto whole = static_cast<int64_t>(number);
        if (decimalLimit == 0 || static_cast<double>(whole) == number) {
            std::snprintf(text, sizeof text, "%" PRId64, whole);
            return text;
        }
    }
    uint32_t decimals = decimalLimit;
    if (std::isfinite(number)) {
        const double magnitude = std::fabs(number);
        const auto digits = static_cast<int64_t>(magnitude >= 1 ? std::log10(magnitude) : 1 - std::log10(magnitude));
        const int64_t fitting = 16 - digits;
        if (fitting >= 0 && fitting < static_cast<int64_t>(decimals)) decimals = static_cast<uint32_t>(fitting);
    } else {
        decimals = 0;  // inf and nan have no digits to cut
    }
    if (decimals > 64) decimals = 64;
    char format[16];
    std::snprintf(format, sizeof format, "%s%dlf", "%.", static_cast<int>(decimals));
    std::snprintf(text, sizeof text, format, number);
    std::string result = text;
    // Only a fraction has zeros to lose: 1e20 with no decimals keeps its own.
    if (result.find('.') != std::string::npos) {
        while (!result.empty() && result.back() == '0') result.pop_back();
        if (!result.empty() && result.back() == '.') result.pop_back();
    }
    return result;
}

}  // namespace

TextValue::TextValue() { SetText(nullptr, 0, true); }

TextValue::TextValue(const char* text, int32_t count, bool terminated) {
    // Sets the width first, so the value is an empty narrow text if Assign8 takes nothing or
    // memory runs out.
    SetText(nullptr, 0, false);
    Assign8(text, count, terminated);
}

TextValue::TextValue(const char16_t* text, int32_t count, bool terminated) {
    SetText(nullptr, 0, true);
    Assign16(text, count, terminated);
}

TextValue::TextValue(const TextValue& other) : TextView() {
    // Only the reserved bit is copied directly. Length and width are set along with the buffer, so
    // a failed allocation leaves an empty value, not a length without text.
    bits_ = other.bits_ & kReservedBit;
    SetText(nullptr, 0, other.IsWide());
    if (other.text_) Take(other.text_, other.Length(), other.IsWide());
}

TextValue::TextValue(TextValue&& other) noexcept : TextView() {
    text_ = other.text_;
    bits_ = other.bits_;
    // The source must let go of the buffer, or both destructors would free it. It stays usable as
    // an empty text of its old width.
    other.SetText(nullptr, 0, other.IsWide());
}

TextValue& TextValue::operator=(const TextValue& other) {
    if (this != &other) {
        if (!other.text_) Clear(other.IsWide());
        else Take(other.text_, other.Length(), other.IsWide());
    }
    return *this;
}

TextValue& TextValue::operator=(TextValue&& other) noexcept {
    // Moving a value onto itself would free the buffer and then keep a length with no text behind
    // it.
    if (this != &other) {
        Free();
        text_ = other.text_;
        // Length and width come from the source, while this value keeps its own reserved bit.
        bits_ = (bits_ & kReservedBit) | (other.bits_ & ~kReservedBit);
        other.SetText(nullptr, 0, other.IsWide());
    }
    return *this;
}

TextValue::~TextValue() { Free(); }

// Leaves the length and width bits as they are, so a caller that goes on using the value must set
// them right after.
void TextValue::Free() {
    ::operator delete(const_cast<void*>(text_));
    text_ = nullptr;
}

void TextValue::Clear(bool wide) {
    Free();
    SetText(nullptr, 0, wide);
}

bool TextValue::Take(const void* text, uint32_t length, bool wide) {
    if (length == 0) {
        Clear(wide);
        return true;
    }
    void* buffer = wide ? static_cast<void*>(AllocateUnits<char16_t>(length)) : AllocateUnits<char>(length);
    if (!buffer) return false;
    const size_t unitSize = wide ? sizeof(char16_t) : sizeof(char);
    std::memcpy(buffer, text, length * unitSize);
    // The closing 0 is a whole unit: three wide units fill 6 bytes, and bytes 6 and 7 are cleared.
    std::memset(static_cast<char*>(buffer) + length * unitSize, 0, unitSize);
    Adopt(buffer, length, wide);
    return true;
}

// `buffer` must not be the current one, which is freed before the new one is stored.
void TextValue::Adopt(void* buffer, uint32_t length, bool wide) {
    Free();
    SetText(buffer, length, wide);
}

template <class Char>
void TextValue::AssignUnits(const Char* text, int32_t count, bool terminated) {
    constexpr bool kWide = sizeof(Char) == sizeof(char16_t);
    // The start of the own buffer changes nothing, even with a smaller count. A pointer further
    // into it is fine, because Take copies before it frees.
    if (text && text == text_) return;
    if (!text) {
        Clear(kWide);
        return;
    }
    size_t length = 0;
    // A text that is too long is refused before its length is narrowed to 32 bits, and the old
    // text stays.
    if (!TakenLength(text, count, terminated, length) || length > kMaxLength) return;
    Take(text, static_cast<uint32_t>(length), kWide);
}

void TextValue::Assign8(const char* text, int32_t count, bool terminated) { AssignUnits(text, count, terminated); }

void TextValue::Assign16(const char16_t* text, int32_t count, bool terminated) { AssignUnits(text, count, terminated); }

void TextValue::Assign(const TextView& other, int32_t count) {
    const void* text = other.GetBuffer();
    if (text && text == text_) return;
    uint32_t limit = other.GetLength();
    // The smaller of the two wins: length 5 with count 3 takes 3 units, with count -1 all 5.
    if (count >= 0 && static_cast<uint32_t>(count) < limit) limit = static_cast<uint32_t>(count);
    if (other.IsWide()) Assign16(static_cast<const char16_t*>(text), static_cast<int32_t>(limit), true);
    else Assign8(static_cast<const char*>(text), static_cast<int32_t>(limit), true);
}

const char* TextValue::GetText8() {
    // If the conversion fails the value stays wide, and the base getter then answers with an empty
    // text rather than null.
    if (IsWide() && !IsEmpty()) ToMultiByte(platform::kCodePageAnsi);
    return TextView::GetText8();
}

const char16_t* TextValue::GetText16() {
    if (!IsWide() && !IsEmpty()) ToWide(platform::kCodePageAnsi);
    return TextView::GetText16();
}

const char16_t* TextValue::GetText() { return GetText16(); }

char TextValue::GetChar8(uint32_t index) {
    // The whole text is converted, not one character, so `index` counts bytes of the converted
    // text. Mixing GetChar8 and GetChar16 in a loop converts back and forth.
    if (IsWide() && !IsEmpty()) ToMultiByte(platform::kCodePageAnsi);
    return TextView::GetChar8(index);
}

char16_t TextValue::GetChar16(uint32_t index) {
    if (!IsWide() && !IsEmpty()) ToWide(platform::kCodePageAnsi);
    return TextView::GetChar16(index);
}

bool TextValue::Trim(int32_t mode) {
    if (IsEmpty() || mode < 0 || mode > 2) return false;
    const uint32_t length = Length();
    uint32_t first = 0;
    uint32_t end = length;
    if (IsWide()) KeptRange(Text16(), mode, first, end);
    else KeptRange(Text8(), mode, first, end);
    // For "  ab " in mode 0 the range is 2 to 4 of 5 units. If no unit is kept, first meets end
    // and Take empties the value.
    if (first == 0 && end == length) return false;
    const size_t unitSize = IsWide() ? sizeof(char16_t) : sizeof(char);
    const void* start = static_cast<const char*>(text_) + first * unitSize;
    if (!Take(start, end - first, IsWide())) {
        // Out of memory: shorten in place, the buffer just stays larger than the text.
        auto* bytes = static_cast<char*>(const_cast<void*>(text_));
        // Source and target overlap in the same buffer, which memcpy does not allow.
        std::memmove(bytes, start, (end - first) * unitSize);
        std::memset(bytes + (end - first) * unitSize, 0, unitSize);
        SetText(text_, end - first, IsWide());
    }
    return true;
}

void TextValue::Format8(const char* format, ...) {
    if (!format) return;
    char buffer[kFormatCapacity];
    va_list arguments;
    va_start(arguments, format);
    // Longer output is cut at 4095 bytes. It is complete before the old buffer is freed, so an
    // argument may point to this value's own text.
    const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (written < 0) buffer[0] = 0;
    AssignNarrow(buffer, LengthBefore0(buffer, kFormatCapacity - 1));
}

void TextValue::Format16(const char16_t* format, ...) {
    if (!format) return;
    std::string narrowFormat;
    const size_t formatLength = LengthBefore0(format, SIZE_MAX);
    try {
        // The format goes through UTF-8 so that the narrow printf can read it; one with a lone
        // surrogate fails here and leaves the value unchanged.
        if (!platform::WideToMultiByte(platform::kCodePageUtf8, format, formatLength, narrowFormat)) return;
    } catch (const std::bad_alloc&) {
        return;
    }
    // UTF-8 takes up to three bytes for each unit of the wide result.
    char buffer[kFormatCapacity * 3];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, narrowFormat.c_str(), arguments);
    va_end(arguments);
    if (written < 0) buffer[0] = 0;
    const size_t byteCount = LengthBefore0(buffer, sizeof buffer - 1);
    std::u16string wide;
    try {
        // Output that is not valid UTF-8, for instance from an ANSI argument, is read with the
        // ANSI page instead; if that fails too, the value becomes empty.
        if (!platform::MultiByteToWide(platform::kCodePageUtf8, buffer, byteCount, wide) &&
            !platform::MultiByteToWide(platform::kCodePageAnsi, buffer, byteCount, wide))
            wide.clear();
    } catch (const std::bad_alloc&) {
        return;
    }
    size_t length = wide.size() < kFormatCapacity - 1 ? wide.size() : kFormatCapacity - 1;
    // Does not split a surrogate pair: with its high half at index 4094, the cut moves from 4095
    // to 4094 units.
    if (length < wide.size() && length > 0 && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
    AssignWide(wide.data(), length);
}

void TextValue::AssignWide(const char16_t* text, size_t length) { Take(text, static_cast<uint32_t>(length), true); }

void TextValue::AssignNarrow(const char* text, size_t length) { Take(text, static_cast<uint32_t>(length), false); }

void TextValue::AssignAscii(const char* text, size_t length) {
    if (!IsWide()) {
        AssignNarrow(text, length);
        return;
    }
    // Needs no closing 0, since Take adds it. `length` must stay below the capacity, as the loop
    // does not check it.
    char16_t wide[kAsciiCapacity];
    for (size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    AssignWide(wide, length);
}

void TextValue::AssignNumber(double number, uint32_t decimalLimit) {
    std::string text;
    try {
        text = NumberText(number, decimalLimit);
    } catch (const std::bad_alloc&) {
        return;
    }
    AssignAscii(text.data(), text.size());
}

void TextValue::AssignInteger(int64_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, number);
    AssignAscii(text, std::strlen(text));
}

bool TextValue::ToWide(uint32_t codePage) {
    // With nothing to convert only the width changes, and the code page plays no part.
    if (IsWide() || IsEmpty()) {
        SetWide(true);
        return true;
    }
    // A text that has a length but starts with 0 is refused and stays narrow.
    if (Text8()[0] == 0) return false;
    std::u16string wide;
    try {
        if (!platform::MultiByteToWide(codePage, Text8(), LengthBefore0(Text8(), Length()), wide)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t length = LengthBefore0(wide.data(), wide.size());
    if (length > kMaxLength) return false;
    return Take(wide.data(), static_cast<uint32_t>(length), true);
}

bool TextValue::ToMultiByte(uint32_t codePage) {
    if (!IsWide()) {
        if (codePage == platform::kCodePageAnsi) return true;
        // Narrow text is taken to be in the ANSI page and reaches another page by way of UTF-16.
        // Text already in UTF-8 would be misread here, so do not convert it twice.
        if (!ToWide(platform::kCodePageAnsi)) return false;
    }
    if (!IsEmpty()) {
        std::string narrow;
        try {
            if (!platform::WideToMultiByte(codePage, Text16(), LengthBefore0(Text16(), Length()), narrow)) return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        const size_t length = LengthBefore0(narrow.data(), narrow.size());
        if (length > kMaxLength || !Take(narrow.data(), static_cast<uint32_t>(length), false)) return false;
    }
    // Needed for an empty value, which skips the conversion above and would otherwise stay wide.
    SetWide(false);
    return true;
}
