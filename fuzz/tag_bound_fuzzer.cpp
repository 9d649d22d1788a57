// Any bytes as an ID3v2 tag for mp3host's bound on text frames, and as an MP3 and a WAV file that TagLib reads
// through it: what is bounded is a tag TagLib reads, found by the look at the frame headers too, and no input
// crashes or stalls the reading.
#include <cstdint>
#include <string>

#include "cli/tags/bounded_id3v2.h"
#include "cli/tags/file_tags.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto bounded = cli::BoundedID3v2Tag(bytes)) {
        if (bounded->cutFrames.empty() || bounded->bytes.compare(0, 3, "ID3") != 0) __builtin_trap();
        // The look at the frame headers alone, which lets a tag go unread whole, never misses a frame to cut.
        if (!cli::MayHoldFramesBeyondBounds(
                [&](size_t at, size_t count) { return at < bytes.size() ? bytes.substr(at, count) : std::string(); },
                bytes.size()))
            __builtin_trap();
    }
    const int descriptor = fuzz::FileHolding(data, size);
    if (descriptor < 0) return 0;
    cli::ReadMp3Tags(descriptor, "input.mp3");
    cli::ReadSourceTags(descriptor, "input.wav");
    return 0;
}
