#pragma once
#include <cstdint>

// A text of 8-bit or 16-bit (UTF-16) code units owned by someone else. It knows
// its width and its length; the text need not be 0-terminated.
class TextView {
public:
    static constexpr uint32_t kMaxLength = (uint32_t{1} << 30) - 1;  // the length has 30 bits

    // `count` below 0: up to the first 0 (nothing for a null text).
    explicit TextView(const char* text, int32_t count = -1);
    explicit TextView(const char16_t* text, int32_t count = -1);
    TextView(const TextView&) = default;
    TextView& operator=(const TextView&) = default;

    virtual ~TextView() = default;       // slot 0
    virtual uint32_t GetLength() const;  // slot 1
    // Never null: an empty text of the asked width when the text is of the other width or null.
    virtual const char* GetText8();         // slot 2
    virtual const char16_t* GetText16();    // slot 3
    virtual const char16_t* GetText();      // slot 4: the platform's text
    virtual const void* GetBuffer() const;  // slot 5: either width, may be null
    // 0 outside the text or for the other width.
    virtual char GetChar8(uint32_t index);       // slot 6
    virtual char16_t GetChar16(uint32_t index);  // slot 7

    bool IsWide() const { return (bits_ & kWideBit) != 0; }
    bool IsEmpty() const { return !text_ || Length() == 0; }

    // Three-way, as the C library's comparisons; texts of different widths meet in 16 bits.
    int32_t Compare(const TextView& other, bool ignoreCase) const;
    // The first signed decimal number at `start` (or after it, with `scan`); the
    // low 32 bits are stored. `out` is written only on success.
    bool ScanInt32(int32_t& out, uint32_t start, bool scan) const;
    // The same for a floating-point number; the first ',' at or after `start` reads as '.'.
    bool ScanFloat(double& out, uint32_t start, bool scan) const;

protected:
    static constexpr uint32_t kLengthMask = kMaxLength;
    static constexpr uint32_t kWideBit = uint32_t{1} << 30;
    static constexpr uint32_t kReservedBit = uint32_t{1} << 31;  // carried along, never read

    TextView() = default;

    uint32_t Length() const { return bits_ & kLengthMask; }
    const char* Text8() const { return static_cast<const char*>(text_); }
    const char16_t* Text16() const { return static_cast<const char16_t*>(text_); }
    void SetText(const void* text, uint32_t length, bool wide) {
        text_ = text;
        bits_ = (bits_ & kReservedBit) | (length & kLengthMask) | (wide ? kWideBit : 0);
    }
    void SetWide(bool wide) { bits_ = wide ? (bits_ | kWideBit) : (bits_ & ~kWideBit); }

    const void* text_ = nullptr;
    uint32_t bits_ = 0;  // length in bits 0-29, wide in bit 30, reserved in bit 31
};
