#pragma once
// ID3v2 tags laid out byte by byte as writers lay them out, for tests of the reader.
#include <cstdint>
#include <string>
#include <vector>

namespace id3v2test {

using Bytes = std::vector<uint8_t>;

inline Bytes Syncsafe(uint32_t value) {
    return {static_cast<uint8_t>(value >> 21 & 0x7F), static_cast<uint8_t>(value >> 14 & 0x7F),
            static_cast<uint8_t>(value >> 7 & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

inline Bytes BigEndian(uint32_t value, size_t byteCount) {
    Bytes bytes;
    for (size_t i = byteCount; i-- > 0;) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::string Repeated(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

inline Bytes Utf16(const std::u16string& text, bool bigEndian) {
    Bytes bytes;
    for (const char16_t unit : text) {
        const auto high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// A frame of the given version: a 3-byte id and size in 2.2; in 2.3 a plain and in 2.4 a syncsafe
// size, then two flag bytes.
inline Bytes Frame(int version, const std::string& id, const Bytes& content, uint8_t formatFlags = 0) {
    if (version == 2) return Cat({Ascii(id), BigEndian(static_cast<uint32_t>(content.size()), 3), content});
    const uint32_t size = static_cast<uint32_t>(content.size());
    return Cat({Ascii(id), version == 4 ? Syncsafe(size) : BigEndian(size, 4), {0, formatFlags}, content});
}

// A text frame's content: the encoding byte, then the text's bytes as given.
inline Bytes Text(uint8_t encoding, const Bytes& text) { return Cat({{encoding}, text}); }
inline Bytes Latin1(const std::string& text) { return Text(0, Ascii(text)); }
inline Bytes Utf8(const std::string& text) { return Text(3, Ascii(text)); }

inline Bytes Tag(int version, uint8_t flags, const Bytes& body, size_t paddingByteCount = 0) {
    Bytes padded = body;
    padded.resize(body.size() + paddingByteCount, 0);
    return Cat({Ascii("ID3"),
                {static_cast<uint8_t>(version), 0, flags},
                Syncsafe(static_cast<uint32_t>(padded.size())),
                padded});
}

// 0xFF followed by 0x00 or by a byte with its top three bits set gets a 0x00 between.
inline Bytes Unsynchronised(const Bytes& bytes) {
    Bytes out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0)) out.push_back(0);
    }
    return out;
}

// Frames of silence that the decoder opens: MPEG-1 Layer III, 128 kbit/s, 44100 Hz, zero side information.
inline Bytes SilentAudio(int frameCount = 20) {
    constexpr size_t kFrameByteCount = 417;
    Bytes frames;
    for (int i = 0; i < frameCount; ++i) {
        Bytes frame(kFrameByteCount, 0);
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

}  // namespace id3v2test
