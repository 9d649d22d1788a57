#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mp3/segment_plan.h"

// Where the parallel writer cuts a stream: only the format and the position decide it.
namespace {

struct Rates {
    int32_t input;
    int32_t output;
    int32_t frameSampleCount;
    bool segmented;
    int64_t longest;  // the longest segment, frames
};

TEST(SegmentPlanTest, SegmentsGrowAlongTheStreamUpToALengthTheFormatAllows) {
    const Rates cases[] = {
        {44100, 44100, 1152, true, SegmentPlan::kLongestSegmentFrameCount},
        {22050, 22050, 576, true, SegmentPlan::kLongestSegmentFrameCount},
        {44100, 48000, 1152, true, SegmentPlan::kLongestSegmentFrameCount},  // resampled, in phase every 40
        // The input per segment stays below 2^21 sample frames: 910 frames of 2304 input samples.
        {96000, 48000, 1152, true, 910},
        {768000, 8000, 576, false, 0},   // 18 frames would be mostly pre-roll
        {44101, 44100, 1152, false, 0},  // no in-phase starts close enough
    };
    for (const Rates& c : cases) {
        SCOPED_TRACE(std::to_string(c.input) + " -> " + std::to_string(c.output));
        const SegmentPlan plan(c.input, c.output, c.frameSampleCount);
        ASSERT_EQ(plan.Segmented(), c.segmented);
        if (!c.segmented) continue;
        EXPECT_EQ(plan.SegmentFrameCount(0), SegmentPlan::kFirstSegmentFrameCount);
        int64_t longest = 0;
        for (int64_t segment = 1; segment < 400; ++segment) {
            const int64_t start = plan.SegmentStartFrame(segment);
            EXPECT_GE(plan.SegmentFrameCount(segment), plan.SegmentFrameCount(segment - 1)) << segment;
            EXPECT_EQ(plan.SegmentAt(start), segment);
            EXPECT_EQ(plan.SegmentAt(start - 1), segment - 1);
            EXPECT_EQ(plan.SegmentCountFor(start), segment);
            EXPECT_EQ(plan.SegmentCountFor(start + 1), segment + 1);
            // The encoder starts a pre-roll earlier, at a frame where input and output samples meet, and
            // runs on past the next segment's window.
            const int64_t encoderStart = plan.EncoderStartFrame(segment);
            EXPECT_LE(encoderStart, start - SegmentPlan::kPrerollFrameCount);
            EXPECT_GT(encoderStart, start - SegmentPlan::kPrerollFrameCount - SegmentPlan::kMaximumAlignmentFrameCount);
            EXPECT_EQ(encoderStart * c.frameSampleCount * int64_t{c.input} % c.output, 0) << "in phase";
            EXPECT_GT(plan.FeedEndFrame(segment - 1), plan.JoinEndFrame(segment));
            EXPECT_LE(plan.InputFrameAt(plan.FeedEndFrame(segment)) - plan.InputFrameAt(encoderStart),
                      plan.MaximumJobInputFrameCount());
            longest = std::max(longest, plan.SegmentFrameCount(segment));
        }
        EXPECT_EQ(longest, c.longest);
    }
}

// A 4-minute song gives 15 workers a segment each and more, and its last segments are short; a long file
// has few segments, so the frames encoded twice cost little.
TEST(SegmentPlanTest, ASongSplitsIntoManyShortSegmentsALongFileIntoFewLongOnes) {
    const SegmentPlan plan(44100, 44100, 1152);
    const int64_t framesPerMinute = 44100 * 60 / 1152;
    const int64_t song = plan.SegmentCountFor(4 * framesPerMinute);
    EXPECT_GE(song, 20);
    EXPECT_LE(plan.SegmentFrameCount(song - 1), SegmentPlan::kSongSegmentFrameCount);
    EXPECT_LE(plan.SegmentCountFor(10 * framesPerMinute), 36);
    EXPECT_LE(plan.SegmentCountFor(60 * framesPerMinute), 125);

    // Where each job keeps all its input, the segments stay a song's: the same cut through a song, then 576.
    const SegmentPlan kept(44100, 44100, 1152, SegmentPlan::kJoinWindowFrameCount, SegmentPlan::kContinuationFrameCount,
                           true);
    for (int64_t segment = 0; segment < song; ++segment)
        EXPECT_EQ(kept.SegmentStartFrame(segment), plan.SegmentStartFrame(segment)) << segment;
    EXPECT_EQ(kept.SegmentFrameCount(200), SegmentPlan::kSongSegmentFrameCount);
}

}  // namespace
