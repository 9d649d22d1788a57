#pragma once
#include <cstdint>
#include <cstring>

// 16 raw bytes in the memory layout of a Windows GUID: a little-endian 32-bit
// number, two little-endian 16-bit numbers, then eight single bytes.
struct InterfaceId {
    uint8_t bytes[16];

    friend bool operator==(const InterfaceId& a, const InterfaceId& b) {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    }
};
static_assert(sizeof(InterfaceId) == 16);

// Builds an identifier from the four declaration words:
// w1 little-endian in bytes 0-3, w2's halves little-endian in 4-5 and 6-7,
// w3 and w4 big-endian in 8-11 and 12-15.
constexpr InterfaceId MakeInterfaceId(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    return InterfaceId{{
        static_cast<uint8_t>(w1),
        static_cast<uint8_t>(w1 >> 8),
        static_cast<uint8_t>(w1 >> 16),
        static_cast<uint8_t>(w1 >> 24),
        static_cast<uint8_t>(w2 >> 16),
        static_cast<uint8_t>(w2 >> 24),
        static_cast<uint8_t>(w2),
        static_cast<uint8_t>(w2 >> 8),
        static_cast<uint8_t>(w3 >> 24),
        static_cast<uint8_t>(w3 >> 16),
        static_cast<uint8_t>(w3 >> 8),
        static_cast<uint8_t>(w3),
        static_cast<uint8_t>(w4 >> 24),
        static_cast<uint8_t>(w4 >> 16),
        static_cast<uint8_t>(w4 >> 8),
        static_cast<uint8_t>(w4),
    }};
}
