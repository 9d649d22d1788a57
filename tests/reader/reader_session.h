/*
 * Opens an MP3 reader on bytes or a stream, collects the attributes it publishes and reads its
 * samples back for comparison. A session owns the host context, the attribute list and the reader,
 * and Open passes the list to the reader to be filled. The channel and frame counts come from that
 * list, so Open has to run before ReadAll, which sizes its blocks by the channel count. ReadAll
 * may return silence after the audio, and StartsWithThenSilence is the comparison that allows for
 * it.
 */
#pragma once
// A reader opened on bytes in memory, as the host drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "mp3/mp3_file_reader.h"

namespace testreader {

struct ReaderSession {
    RefPtr<apphost::HostContext> context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    RefPtr<apphost::AttributeList> attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    RefPtr<MP3FileReader> reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(context.get()));
    // Tests take 0 as success, so a session that was never opened does not look like an opened
    // one.
    int32_t openResult = -1;

    ReaderSession() = default;
    explicit ReaderSession(std::vector<uint8_t> bytes) { Open(std::move(bytes)); }

    int32_t Open(std::vector<uint8_t> bytes) {
        // The session's own reference ends with this call, so the reader must hold one of its own
        // for later reads.
        RefPtr<IHostStream> stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(std::move(bytes)));
        return Open(stream.get());
    }
    int32_t Open(IHostStream* stream) {
        openResult = reader->Open(stream, attributes.get());
        return openResult;
    }
    int32_t Channels() const { return static_cast<int32_t>(attributes->Integer("AudioChannels").value_or(0)); }
    // A missing count gives -1, which keeps it apart from a stream of zero frames.
    int64_t FrameCount() const { return attributes->Integer("MediaFrameCount").value_or(-1); }

    // Reads blocks until a short block, a long run of silence or `maxFrameCount` frames; the host cannot
    // tell the end otherwise (after it, blocks of zeros come). Silence after a seek is shorter.
    static constexpr size_t kSilenceAtTheEndFrameCount = 40000;
    std::vector<float> ReadAll(int32_t blockFrameCount = 4096, size_t maxFrameCount = 1u << 26) {
        // At least one, so that the division below is defined even when no channel count was
        // published.
        const int32_t channels = std::max(Channels(), 1);
        std::vector<float> samples;
        std::vector<float> block(static_cast<size_t>(blockFrameCount * channels));
        size_t silentFrameCount = 0;
        // The limit is checked before each block, so the result can exceed it by up to one frame
        // less than a block.
        while (samples.size() / static_cast<size_t>(channels) < maxFrameCount) {
            const int32_t got = reader->Read(block.data(), blockFrameCount);
            EXPECT_GE(got, 0);
            EXPECT_LE(got, blockFrameCount);
            // Samples are interleaved, so 4096 stereo frames add 8192 values.
            samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
            if (got < blockFrameCount) break;
            const bool silent = std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; });
            // One sample that is not zero restarts the count. With blocks of 4096 frames, ten
            // silent ones in a row make 40960 and end the reading, and they stay in the result.
            silentFrameCount = silent ? silentFrameCount + static_cast<size_t>(got) : 0;
            if (silentFrameCount >= kSilenceAtTheEndFrameCount) break;
        }
        return samples;
    }
};

// True when `samples` are `expected` followed by nothing but zeros (the blocks after the end).
inline ::testing::AssertionResult StartsWithThenSilence(const std::vector<float>& samples,
                                                        const std::vector<float>& expected) {
    // Must come first, since the comparison below reads as many samples as are expected.
    if (samples.size() < expected.size())
        return ::testing::AssertionFailure() << samples.size() << " samples, expected " << expected.size();
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), samples.begin());
    if (mismatch.first != expected.end())
        return ::testing::AssertionFailure() << "differs at sample " << (mismatch.first - expected.begin()) << " of "
                                             << expected.size();
    if (!std::all_of(samples.begin() + static_cast<ptrdiff_t>(expected.size()), samples.end(),
                     [](float s) { return s == 0.0f; }))
        return ::testing::AssertionFailure() << "samples after the end are not silent";
    return ::testing::AssertionSuccess();
}

}  // namespace testreader
