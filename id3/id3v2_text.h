#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texts of ID3v2 frames in their four encodings, as UTF-16. Bytes that do not decode become
// U+FFFD, so a damaged text keeps what can be read. Allocation failures throw std::bad_alloc,
// which id3v2::ReadTexts catches.
namespace id3v2 {

enum class Encoding : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16BigEndian = 2, kUtf8 = 3 };

// Nothing for a byte that names no encoding.
std::optional<Encoding> EncodingFromByte(uint8_t byte);

// The strings of a text field, split at the encoding's terminator (one 0 byte, or two at an even
// offset for UTF-16); a terminator at the very end ends the last string, it does not add an empty one.
// Each UTF-16 string may begin with its own byte-order mark; one without a mark is big-endian.
std::vector<std::u16string> DecodeStrings(Encoding encoding, const uint8_t* bytes, size_t byteCount);

// The bytes of the first string and its terminator (all bytes when there is none).
size_t FirstStringByteCount(Encoding encoding, const uint8_t* bytes, size_t byteCount);

}  // namespace id3v2
