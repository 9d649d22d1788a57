/*
 * Builds, validates and parses the length info record: a marker, a 16-bit delay, a 32-bit length,
 * two zero bytes and a CRC-8 over all of these. Parsing goes through validation first, so values
 * come only from a record that passed.
 */
#include "codec/length_info_record.h"

namespace codec {
namespace {
constexpr uint8_t kCrcPolynomial = 0x45;
constexpr uint8_t kCrcInitial = 0xFF;
constexpr size_t kCrcCoveredByteCount = 9;
}  // namespace

uint8_t LengthInfoCrc8(const uint8_t* bytes, size_t byteCount) {
    uint8_t crc = kCrcInitial;
    for (size_t i = 0; i < byteCount; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    }
    return crc;
}

LengthInfoBytes BuildLengthInfoRecord(uint16_t delayFrameCount, uint32_t lengthFrameCount) {
    // Bytes 7 and 8 keep this zero, which validation requires.
    LengthInfoBytes record{};
    record[0] = kLengthInfoMarker;
    record[1] = static_cast<uint8_t>(delayFrameCount >> 8);
    record[2] = static_cast<uint8_t>(delayFrameCount);
    // A length of 44100 (0xAC44) is stored as 00 00 AC 44.
    record[3] = static_cast<uint8_t>(lengthFrameCount >> 24);
    record[4] = static_cast<uint8_t>(lengthFrameCount >> 16);
    record[5] = static_cast<uint8_t>(lengthFrameCount >> 8);
    record[6] = static_cast<uint8_t>(lengthFrameCount);
    // Computed last, since it covers bytes 0 to 8.
    record[9] = LengthInfoCrc8(record.data(), kCrcCoveredByteCount);
    return record;
}

bool IsValidLengthInfoRecord(const uint8_t* bytes, size_t byteCount) {
    if (!bytes || byteCount < kLengthInfoRecordByteCount) return false;
    // The delay's high byte must equal a fixed value, so a record with any other is refused even
    // when its CRC matches.
    return bytes[0] == kLengthInfoMarker && bytes[1] == kLengthInfoDelayHighByte && bytes[7] == 0 && bytes[8] == 0 &&
           bytes[9] == LengthInfoCrc8(bytes, kCrcCoveredByteCount);
}

std::optional<LengthInfo> ParseLengthInfoRecord(const uint8_t* bytes, size_t byteCount) {
    if (!IsValidLengthInfoRecord(bytes, byteCount)) return std::nullopt;
    LengthInfo info;
    info.delayFrameCount = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    // Widened before shifting, as a byte promoted to int could overflow when shifted by 24.
    info.lengthFrameCount = uint32_t{bytes[3]} << 24 | uint32_t{bytes[4]} << 16 | uint32_t{bytes[5]} << 8 | bytes[6];
    return info;
}

}  // namespace codec
