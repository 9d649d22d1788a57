#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/platform/platform.h"

// Helpers shared by the string values: bounded lengths and the copies that the
// comparisons and number readers work on.
namespace text_units {

template <class Char>
size_t LengthBefore0(const Char* text, size_t maxLength) {
    size_t length = 0;
    while (length < maxLength && text[length] != 0) ++length;
    return length;
}

// Units that the system code page cannot hold become '?', one byte per unit, as
// the system's conversion with its default character does; numbers and blanks
// are ASCII, so readers of numbers see the same text.
inline std::string NarrowForReading(const char16_t* text, size_t unitCount) {
    std::string narrow;
    if (platform::WideToMultiByte(platform::kCodePageAnsi, text, unitCount, narrow)) return narrow;
    narrow.clear();
    for (size_t i = 0; i < unitCount; ++i) narrow.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return narrow;
}

// Bytes that the system code page does not define are taken as their own code points.
inline std::u16string WidenForComparing(const char* text, size_t byteCount) {
    std::u16string wide;
    if (platform::MultiByteToWide(platform::kCodePageAnsi, text, byteCount, wide)) return wide;
    wide.clear();
    for (size_t i = 0; i < byteCount; ++i) wide.push_back(static_cast<unsigned char>(text[i]));
    return wide;
}

}  // namespace text_units
