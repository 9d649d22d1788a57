#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "cli/convert/batch.h"

// Whether a file gets the writer's threads key follows from its length alone: a batch's share of the cores
// only sets how many threads a file that gets it asks for.
namespace cli {
namespace {

TEST(EncoderThreadsForLengthTest, ShortFilesGetNoKeyAndLongOnesTheirShareWhateverTheShare) {
    constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* what;
        int64_t frameCount;
        int32_t sampleRate;
        bool keyed;
    };
    const Case cases[] = {
        {"empty", 0, 44100, false},
        {"a 4-minute song", 4 * 60 * 44100, 44100, false},
        {"a frame short of the length", kSegmentedExportSeconds * 48000 - 1, 48000, false},
        {"exactly the length", kSegmentedExportSeconds * 44100, 44100, true},
        {"the length at 8 kHz", kSegmentedExportSeconds * 8000, 8000, true},
        {"a 9-minute file at 96 kHz", 9 * 60 * 96000, 96000, false},
        {"an hour", 3600 * 44100, 44100, true},
        {"a length not known", kUnknown, 44100, true},
        {"a count below 0", -1, 44100, true},
        {"no rate", 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const unsigned share : {0u, 1u, 4u, 15u, 64u}) {
            const unsigned threads = EncoderThreadsForLength(share, c.frameCount, c.sampleRate);
            EXPECT_EQ(threads, c.keyed ? std::max(1u, share) : 0u) << "a share of " << share;
        }
    }
}

}  // namespace
}  // namespace cli
