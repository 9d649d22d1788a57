// Walks arbitrary bytes as mp3host's stream scan walks a file: the frames of the stream, the damage
// between them, the tags around them. The bytes go through one file, as the scan reads only files.
#include <cstdint>

#include "cli/files/mpeg_stream_facts.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int descriptor = fuzz::FileHolding(data, size);
    if (descriptor < 0) return 0;
    const auto facts = cli::ScanMpegStream(descriptor);
    // What the scan counts lies inside the bytes it was given.
    if (facts && (facts->skippedByteCount < 0 || facts->skippedByteCount > static_cast<int64_t>(size) ||
                  facts->audioFrameCount < 0 || facts->audioFrameCount > static_cast<int64_t>(size)))
        __builtin_trap();
    return 0;
}
