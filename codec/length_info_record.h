#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace codec {

// The 10-byte record in the first frame that carries the encoder delay and the
// stream length, so that an exported stream comes back with its exact length.
inline constexpr size_t kLengthInfoRecordByteCount = 10;
inline constexpr uint8_t kLengthInfoMarker = 0xB4;
inline constexpr uint8_t kLengthInfoDelayHighByte = 0x04;  // every delay the encoder layer writes is 0x04xx
inline constexpr uint32_t kLengthUnknown = 0xFFFFFFFFu;    // the length overflowed 32 bits

using LengthInfoBytes = std::array<uint8_t, kLengthInfoRecordByteCount>;

struct LengthInfo {
    uint16_t delayFrameCount = 0;   // sample frames before the audio starts
    uint32_t lengthFrameCount = 0;  // sample frames of the source audio at the encoded rate
};

// CRC-8, polynomial 0x45 (x^8 + x^6 + x^2 + 1), initial value 0xFF, most significant bit first, no final inversion.
uint8_t LengthInfoCrc8(const uint8_t* bytes, size_t byteCount);

LengthInfoBytes BuildLengthInfoRecord(uint16_t delayFrameCount, uint32_t lengthFrameCount);

// The strict test: marker, delay high byte 4, bytes 7 and 8 zero, matching CRC. A marker and a
// matching CRC alone occur by chance in plain encoder output too often to be trusted.
bool IsValidLengthInfoRecord(const uint8_t* bytes, size_t byteCount);

// The record's values when the bytes pass the strict test.
std::optional<LengthInfo> ParseLengthInfoRecord(const uint8_t* bytes, size_t byteCount);

}  // namespace codec
