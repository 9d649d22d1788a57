// Walks arbitrary bytes as mp3host's stream scan walks a file: the frames of the stream, the damage
// between them, the tags around them. The bytes go through one file, as the scan reads only files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "cli/files/mpeg_stream_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::FILE* const file = std::tmpfile();
    if (!file) return 0;
    const int descriptor = fileno(file);
    if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return 0;
    for (size_t written = 0; written < size;) {
        const auto count = write(descriptor, data + written, size - written);
        if (count <= 0) return 0;
        written += static_cast<size_t>(count);
    }
    const auto facts = cli::ScanMpegStream(descriptor);
    // What the scan counts lies inside the bytes it was given.
    if (facts && (facts->skippedByteCount < 0 || facts->skippedByteCount > static_cast<int64_t>(size) ||
                  facts->audioFrameCount < 0 || facts->audioFrameCount > static_cast<int64_t>(size)))
        __builtin_trap();
    return 0;
}
