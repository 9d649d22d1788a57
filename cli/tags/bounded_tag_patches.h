#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cli {

// `oldByteCount` bytes of a file from `offset` shown as `bytes`.
struct FilePatch {
    int64_t offset = 0;
    int64_t oldByteCount = 0;
    std::string bytes;
};

// Up to `byteCount` bytes of the file from `offset`, fewer at its end.
using FileReader = std::function<std::string(int64_t offset, size_t byteCount)>;

// Where TagLib reads an ID3v2 tag in a file of `fileByteCount` bytes (at the start of an MP3 or FLAC file,
// after junk before an MP3 file's first frame as TagLib finds it, in the ID3 chunks of a WAV or AIFF file),
// each tag beyond the bounds of cli/tags/bounded_id3v2.h as its bounded form, with the chunk and file sizes
// around it to match. By offset, none overlapping; none when every tag is within the bounds.
std::vector<FilePatch> BoundedTagPatches(const FileReader& read, int64_t fileByteCount);

}  // namespace cli
