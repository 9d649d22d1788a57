#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "codec/frame_joiner.h"
#include "codec/layer3_frame.h"
#include "codec/segment_encoder.h"
#include "mp3/segment_plan.h"
#include "mp3/segmented_encoding.h"
#include "tests/support/mpg123_decode.h"
#include "tests/support/test_signal.h"

// Segments encoded by separate encoder instances and joined: what a decoder gathers for every frame of the
// joined stream is exactly what one encoder made for that frame.
namespace {

// A frame as a decoder reads it: header and side information, and the main data that main_data_begin and
// the part2_3 lengths select from the main data areas. The bit rate and padding apart: a join may widen the
// frame before it.
struct GatheredFrame {
    std::vector<uint8_t> headerAndSideInfo;  // without bit rate and padding
    std::vector<uint8_t> mainData;
    int32_t frameByteCount = 0;
    bool operator==(const GatheredFrame& other) const {
        return headerAndSideInfo == other.headerAndSideInfo && mainData == other.mainData;
    }
};

// Fails the test when a frame's data starts before the stream's first area or inside an earlier frame's data.
std::vector<GatheredFrame> Gather(const std::vector<uint8_t>& stream) {
    std::vector<GatheredFrame> frames;
    std::vector<uint8_t> areas;  // all main data areas, in order
    int64_t previousEnd = 0;
    for (size_t offset = 0; offset < stream.size();) {
        const std::optional<codec::Layer3Frame> frame =
            codec::ParseLayer3Frame(stream.data() + offset, stream.size() - offset);
        if (!frame) {
            ADD_FAILURE() << "no frame at " << offset;
            break;
        }
        const int64_t areaStart = static_cast<int64_t>(areas.size());
        areas.insert(areas.end(), stream.begin() + static_cast<std::ptrdiff_t>(offset) + frame->mainDataOffset,
                     stream.begin() + static_cast<std::ptrdiff_t>(offset) + frame->frameByteCount);
        const int64_t start = areaStart - frame->mainDataBegin;
        const int64_t end = start + frame->MainDataByteCount();
        EXPECT_GE(start, previousEnd) << "frame " << frames.size() << " reaches into the data before it";
        EXPECT_LE(end, static_cast<int64_t>(areas.size())) << "frame " << frames.size() << " runs past its end";
        GatheredFrame gathered;
        gathered.headerAndSideInfo.assign(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                          stream.begin() + static_cast<std::ptrdiff_t>(offset) + frame->mainDataOffset);
        gathered.headerAndSideInfo[2] &= 0x0d;
        gathered.frameByteCount = frame->frameByteCount;
        if (start >= 0 && end <= static_cast<int64_t>(areas.size()))
            gathered.mainData.assign(areas.begin() + start, areas.begin() + end);
        frames.push_back(std::move(gathered));
        previousEnd = std::max(previousEnd, end);
        offset += static_cast<size_t>(frame->frameByteCount);
    }
    return frames;
}

struct Format {
    int32_t sampleRate;
    int32_t channelCount;
    int32_t bitRate;
    int32_t highQuality;
    int64_t joinWindowFrameCount;
    bool bursts = false;  // noise bursts that drain and refill the reservoir
    int64_t continuationFrameCount = SegmentPlan::kContinuationFrameCount;
};

std::vector<float> Signal(const Format& f, int64_t frameCount) {
    std::vector<float> samples = testsignal::Make(frameCount, f.channelCount, f.sampleRate);
    if (!f.bursts) return samples;
    uint32_t noise = 1;
    const int64_t period = f.sampleRate * 3 / 10, length = f.sampleRate / 20;
    for (int64_t frame = 0; frame < frameCount; ++frame)
        for (int32_t channel = 0; channel < f.channelCount; ++channel) {
            noise = noise * 1664525u + 1013904223u;
            if (frame % period < length)
                samples[static_cast<size_t>(frame * f.channelCount + channel)] +=
                    0.4f * (static_cast<float>(noise >> 8) / (1 << 24) - 0.5f);
        }
    return samples;
}

std::string Describe(const Format& f) {
    char text[128];
    std::snprintf(text, sizeof text, "%d Hz, %d ch, %d bit/s, hq %d, join window %lld%s, going on %lld", f.sampleRate,
                  f.channelCount, f.bitRate, f.highQuality, static_cast<long long>(f.joinWindowFrameCount),
                  f.bursts ? ", bursts" : "", static_cast<long long>(f.continuationFrameCount));
    return text;
}

std::vector<uint8_t> EncodeWhole(const Format& f, std::vector<float> samples) {
    std::vector<uint8_t> bytes;
    codec::EncoderHandle handle = nullptr;
    EXPECT_EQ(codec::OpenEncoder(&handle, f.sampleRate, f.bitRate, f.channelCount, f.highQuality, 0),
              codec::kEncoderOk);
    EXPECT_EQ(codec::EncodeSegment(handle, samples.data(), static_cast<int64_t>(samples.size()) / f.channelCount, true,
                                   bytes),
              codec::kEncoderOk);
    codec::CloseEncoder(handle);
    return bytes;
}

TEST(SegmentJoinTest, EveryJoinedFrameCarriesExactlyItsOwnEncodersData) {
    // Each MPEG version and reservoir size; a one-frame window makes joins that must continue the earlier
    // encoder instead, and with no input kept for that, joins that widen a frame.
    const Format formats[] = {
        {44100, 2, 128000, 0, SegmentPlan::kJoinWindowFrameCount},
        {48000, 2, 320000, 0, SegmentPlan::kJoinWindowFrameCount},
        {22050, 1, 32000, 1, SegmentPlan::kJoinWindowFrameCount},
        {8000, 1, 8000, 0, SegmentPlan::kJoinWindowFrameCount},
        {44100, 2, 128000, 0, 0, true},
        {22050, 1, 32000, 0, 0, true},
        {44100, 2, 128000, 0, 0, true, 0},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(Describe(f));
        codec::EncoderHandle probe = nullptr;
        ASSERT_EQ(codec::OpenEncoder(&probe, f.sampleRate, f.bitRate, f.channelCount, f.highQuality, 0),
                  codec::kEncoderOk);
        const int32_t frameSampleCount = codec::GetEncoderFormat(probe).frameSampleCount;
        codec::CloseEncoder(probe);
        const SegmentPlan plan(f.sampleRate, f.sampleRate, frameSampleCount, f.joinWindowFrameCount,
                               f.continuationFrameCount);
        // Joins enough that, with a window of one frame, some find no fitting frame.
        constexpr int64_t kJoinCount = 10;
        const int64_t frameCount = (plan.SegmentStartFrame(kJoinCount) + 100) * frameSampleCount;
        const std::vector<float> samples = Signal(f, frameCount);

        std::vector<uint8_t> joined;
        auto encoding = SegmentedEncoding::Create({f.sampleRate, f.bitRate, f.channelCount, f.highQuality}, plan, 3,
                                                  [&](const uint8_t* bytes, size_t byteCount) {
                                                      joined.insert(joined.end(), bytes, bytes + byteCount);
                                                      return true;
                                                  });
        ASSERT_TRUE(encoding);
        ASSERT_TRUE(encoding->Push(samples.data(), frameCount));
        ASSERT_TRUE(encoding->Finish());
        EXPECT_EQ(static_cast<int64_t>(encoding->JoinFrames().size()) + encoding->ContinuedSegmentCount(), kJoinCount);
        if (f.joinWindowFrameCount == 0 && f.continuationFrameCount > 0) {
            EXPECT_GT(encoding->ContinuedInputFrameCount(), 0) << "joins beyond the window";
        }
        if (f.continuationFrameCount == 0) {
            EXPECT_GT(encoding->WidenedJoinCount(), 0) << "joins that widen a frame";
        }

        // Each segment's encoder, run from its start on past the next join (to the end of the stream for the
        // last two).
        std::vector<std::vector<GatheredFrame>> encoders;
        std::vector<int64_t> starts;
        for (int64_t segment = 0; segment <= kJoinCount; ++segment) {
            const int64_t start = plan.EncoderStartFrame(segment);
            const size_t first = static_cast<size_t>(plan.InputFrameAt(start) * f.channelCount);
            const size_t end =
                std::min(samples.size(),
                         static_cast<size_t>(plan.InputFrameAt(plan.SegmentStartFrame(segment + 2)) * f.channelCount));
            encoders.push_back(
                Gather(EncodeWhole(f, std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                                         samples.begin() + static_cast<std::ptrdiff_t>(end)))));
            starts.push_back(start);
        }
        const std::vector<GatheredFrame> frames = Gather(joined);
        ASSERT_EQ(static_cast<int64_t>(frames.size()), encoding->WrittenFrameCount());
        ASSERT_EQ(frames.size(), encoders[kJoinCount].size() + static_cast<size_t>(starts[kJoinCount]))
            << "as many frames as one encoder makes";
        // Frame by frame the owner is the segment of the last join at or before it: joins fall inside the
        // segment that takes over.
        size_t owner = 0;
        size_t nextJoin = 0;
        int64_t widened = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (nextJoin < encoding->JoinFrames().size() &&
                static_cast<int64_t>(i) == encoding->JoinFrames()[nextJoin]) {
                ++nextJoin;
                owner = static_cast<size_t>(plan.SegmentAt(static_cast<int64_t>(i)));
            }
            const auto& source = encoders[owner];
            const size_t at = i - static_cast<size_t>(starts[owner]);
            ASSERT_LT(at, source.size());
            ASSERT_TRUE(frames[i] == source[at]) << "frame " << i << " of segment " << owner << "'s encoder";
            if (frames[i].frameByteCount != source[at].frameByteCount) {
                ++widened;
                EXPECT_GT(frames[i].frameByteCount, source[at].frameByteCount);
                EXPECT_TRUE(nextJoin < encoding->JoinFrames().size() &&
                            encoding->JoinFrames()[nextJoin] == static_cast<int64_t>(i) + 1)
                    << "frame " << i << " widened, and not before a join";
            }
        }
        EXPECT_EQ(nextJoin, encoding->JoinFrames().size());
        EXPECT_EQ(widened, encoding->WidenedJoinCount());
        EXPECT_TRUE(testdecode::DecodeWithMpg123(joined).ok);
    }
}

}  // namespace
