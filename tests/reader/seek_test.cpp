// After Seek(P), Read delivers what reading from the start delivers from frame P on, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../decoder/generated_audio.h"
#include "reader_session.h"

namespace {

using testaudio::TempDir;
using testreader::ReaderSession;

// Each case encodes a generated tone with lame and reads the result twice. One session reads it
// from start to end as the reference, and a second one seeks to a list of positions and reads on
// from each. The comparison demands bit-equal samples, so decoder state left over from before a
// jump shows up as a mismatch. All jumps of a case share the second session, so each one starts
// from where the previous read stopped.
struct SeekCase {
    const char* name;
    int32_t rate;
    int32_t channels;
    const char* lameOptions;
    bool withLengthRecord;  // trimmed as this module's writer lays out a stream
};

// Samples after the jump equal the full read's from `offset` on, bit for bit, then silence.
::testing::AssertionResult ContinuesTheFullRead(const std::vector<float>& delivered, const std::vector<float>& full,
                                                size_t offset) {
    // An offset at or past the end gives 0 here; the plain subtraction would wrap around, as
    // size_t is unsigned. With 10 samples and offset 4, 6 are expected.
    const size_t expectedCount = full.size() > offset ? full.size() - offset : 0;
    // Must come first: the loop and the iterator arithmetic below rely on at least expectedCount
    // delivered samples.
    if (delivered.size() < expectedCount)
        return ::testing::AssertionFailure() << delivered.size() << " samples, expected " << expectedCount;
    for (size_t i = 0; i < expectedCount; ++i)
        if (delivered[i] != full[offset + i])
            return ::testing::AssertionFailure() << "sample " << i << " of " << expectedCount << ": " << delivered[i]
                                                 << " instead of " << full[offset + i];
    // Surplus samples are accepted only as zeros, so a read from the end or beyond must yield
    // nothing but silence.
    if (!std::all_of(delivered.begin() + static_cast<ptrdiff_t>(expectedCount), delivered.end(),
                     [](float s) { return s == 0.0f; }))
        return ::testing::AssertionFailure() << "samples after the end are not silent";
    return ::testing::AssertionSuccess();
}

class SeekTest : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, ReadAfterSeekContinuesTheFullRead) {
    const SeekCase& c = GetParam();
    TempDir dir;
    const std::string wav = dir.File("source.wav"), mp3 = dir.File("coded.mp3");
    constexpr int32_t kSourceFrameCount = 3 * 44100;
    testaudio::WriteToneWav(wav, c.rate, c.channels, kSourceFrameCount * c.rate / 44100);
    ASSERT_TRUE(testaudio::Run(std::string("lame --quiet ") + c.lameOptions + " " + wav + " " + mp3));
    std::vector<uint8_t> bytes = testaudio::ReadFileBytes(mp3);
    const int32_t sourceFrameCount = kSourceFrameCount * c.rate / 44100;
    // The length is 100 frames short of the source, so the count asserted below holds only if the
    // reader trims by the record.
    if (c.withLengthRecord) bytes = testaudio::WithHeaderFrame(bytes, 1105, static_cast<uint32_t>(sourceFrameCount - 100));

    ReaderSession reference(bytes);
    ASSERT_EQ(reference.openResult, 0);
    const std::vector<float> full = reference.ReadAll(1000);
    const int64_t channels = reference.Channels();
    const int64_t fullFrameCount = static_cast<int64_t>(full.size()) / channels;
    if (c.withLengthRecord) {
        ASSERT_EQ(fullFrameCount, sourceFrameCount - 100);
    }

    ReaderSession session(bytes);
    ASSERT_EQ(session.openResult, 0);
    std::vector<float> block(static_cast<size_t>(700 * channels));
    ASSERT_EQ(session.reader->Read(block.data(), 700), 700);  // a jump from the middle of the stream first
    // Covers both ends, neighbours of the start, a spot inside a later MP3 frame (1152 * 3 + 17 =
    // 3473) and a target past the end. The final 2 checks that the session recovers from that one.
    for (const int64_t position : {fullFrameCount / 2, int64_t{0}, int64_t{1}, int64_t{575}, int64_t{1152 * 3 + 17},
                                   fullFrameCount / 3, fullFrameCount - 1, fullFrameCount, fullFrameCount + 5000,
                                   int64_t{2}}) {
        SCOPED_TRACE(position);
        // Seek must return the requested position unclamped, even 5000 frames past the end.
        ASSERT_EQ(session.reader->Seek(position), position);
        const std::vector<float> delivered = session.ReadAll(1000);
        // Positions count frames but the vectors hold interleaved samples, so 575 in stereo
        // becomes offset 1150.
        EXPECT_TRUE(
            ContinuesTheFullRead(delivered, full, static_cast<size_t>(std::min(position, fullFrameCount) * channels)));
    }
}

// Rows with a length record pass -t, so lame adds no info tag of its own beside the prepended
// header frame. Names become test name suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Streams, SeekTest,
    testing::Values(SeekCase{"Cbr44Stereo", 44100, 2, "-b 128", false},
                    SeekCase{"Cbr44StereoWithoutTag", 44100, 2, "-t -b 128", false},
                    SeekCase{"Vbr44Stereo", 44100, 2, "-V 5", false},
                    SeekCase{"Abr48Stereo", 48000, 2, "--abr 96", false},
                    SeekCase{"Cbr32Mono", 32000, 1, "-b 48 -m m", false},
                    SeekCase{"Vbr22Stereo", 22050, 2, "-V 7", false},
                    SeekCase{"Cbr16Mono", 16000, 1, "-b 32 -m m", false},
                    SeekCase{"Cbr8StereoLowRate", 8000, 2, "-b 8", false},
                    SeekCase{"Vbr11Stereo", 11025, 2, "-V 6", false},
                    SeekCase{"Cbr12Mono", 12000, 1, "-b 24 -m m", false},
                    SeekCase{"Exported44Stereo", 44100, 2, "-t -b 128", true},
                    SeekCase{"Exported22Mono", 22050, 1, "-t -b 48 -m m", true},
                    SeekCase{"Exported8Stereo", 8000, 2, "-t -b 16", true}),
    [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

}  // namespace
