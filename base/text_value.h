#pragma once
#include <cstddef>
#include <cstdint>

#include "base/text_view.h"

// A text that owns its buffer: exactly length + 1 code units of its width, the
// last one 0, or no buffer at all when empty. A default value is empty and wide.
// Asking for the other width (GetText8, GetText16, GetChar8, GetChar16) converts
// the stored text in place with the system code page; callers that need UTF-8
// convert explicitly with ToMultiByte(65001) and then ask for 8 bits.
// No operation throws: allocation failures leave the value as each one says.
class TextValue : public TextView {
public:
    TextValue();
    // Taking text: a null text gives an empty value. With `terminated`, up to the
    // first 0 and at most `count` units when count is 0 or more; without it,
    // exactly `count` units (count below 0: nothing).
    explicit TextValue(const char* text, int32_t count = -1, bool terminated = true);
    explicit TextValue(const char16_t* text, int32_t count = -1, bool terminated = true);
    TextValue(const TextValue& other);
    TextValue(TextValue&& other) noexcept;
    TextValue& operator=(const TextValue& other);
    TextValue& operator=(TextValue&& other) noexcept;
    ~TextValue() override;

    const char* GetText8() override;
    const char16_t* GetText16() override;
    const char16_t* GetText() override;
    char GetChar8(uint32_t index) override;
    char16_t GetChar16(uint32_t index) override;

    // The other's text in its width, up to its first 0 and at most `count` units
    // when count is 0 or more. Nothing happens for this value's own buffer.
    void Assign(const TextView& other, int32_t count = -1);
    void Assign8(const char* text, int32_t count = -1, bool terminated = true);
    void Assign16(const char16_t* text, int32_t count = -1, bool terminated = true);

    // Removes at both ends the blanks (mode 0), the characters that are not
    // letters or digits (1) or not letters (2); true when the length changed.
    bool Trim(int32_t mode);

    // Formatted output of at most 4095 code units. Format16's arguments are those
    // of Format8 (texts for %s are 8-bit, UTF-8); its result is wide.
    void Format8(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Format16(const char16_t* format, ...);

    // Decimal text of `number` in the current width, with at most `decimalLimit`
    // decimals (0: the integer part, cut toward zero), trailing zeros removed.
    void AssignNumber(double number, uint32_t decimalLimit);

    // Decimal text of `number` in the current width.
    void AssignInteger(int64_t number);

    // No text, no buffer, the width kept.
    void Empty() { Clear(IsWide()); }

    // Code page 0 is the system's ANSI code page, 65001 UTF-8. A failed conversion
    // leaves the value as it was (ToMultiByte keeps a widening it did first).
    bool ToWide(uint32_t codePage);
    bool ToMultiByte(uint32_t codePage);

private:
    void Free();
    // Empty, with no buffer, of the given width.
    void Clear(bool wide);
    template <class Char>
    void AssignUnits(const Char* text, int32_t count, bool terminated);
    // Replaces the text by `length` units copied from `text`; false when memory ran out.
    bool Take(const void* text, uint32_t length, bool wide);
    // Takes ownership of a buffer of length + 1 units.
    void Adopt(void* buffer, uint32_t length, bool wide);
    void AssignWide(const char16_t* text, size_t length);
    void AssignNarrow(const char* text, size_t length);
    // ASCII text of fewer than 512 bytes (a number's), in the value's current width.
    void AssignAscii(const char* text, size_t length);
};
