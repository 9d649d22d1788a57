#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"

// A 128-byte ID3v1 block from its fields; each field is copied as given, up to its width.
struct BlockFields {
    std::string marker = "TAG";
    std::string title{}, artist{}, album{}, year{}, comment{};
    int track = -1;  // >= 0: byte 125 becomes 0 and byte 126 the track
    uint8_t genre = 0;
};

inline std::vector<uint8_t> MakeBlock(const BlockFields& f) {
    std::vector<uint8_t> block(128, 0);
    auto put = [&](size_t offset, const std::string& text, size_t width) {
        std::memcpy(block.data() + offset, text.data(), text.size() < width ? text.size() : width);
    };
    put(0, f.marker, 3);
    put(3, f.title, 30);
    put(33, f.artist, 30);
    put(63, f.album, 30);
    put(93, f.year, 4);
    put(97, f.comment, 30);
    if (f.track >= 0) {
        block[125] = 0;
        block[126] = static_cast<uint8_t>(f.track);
    }
    block[127] = f.genre;
    return block;
}

// `prefix` bytes of audio stand-in, then the block.
inline RefPtr<apphost::MemoryStream> StreamEndingWith(const std::vector<uint8_t>& block, size_t prefix = 300) {
    std::vector<uint8_t> bytes(prefix, 0x55);
    bytes.insert(bytes.end(), block.begin(), block.end());
    return RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(bytes));
}

inline std::string FieldText(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
}

// The same stream seen as a plain host stream, with its own reference.
template <class T>
RefPtr<IHostStream> AsStream(const RefPtr<T>& stream) {
    return RefPtr<IHostStream>::Retain(stream.get());
}
