// After Seek(P), Read delivers what reading from the start delivers from frame P on, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "apphost/faulty_stream.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"
#include "tests/support/writer_harness.h"

namespace {

using testaudio::TempDir;
using testreader::ReaderSession;

struct SeekCase {
    const char* name;
    int32_t rate;
    int32_t channels;
    const char* lameOptions;  // null: exported by this module's writer, which trims it by its record
    int32_t bitRate;          // for the writer, bit/s
};
void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.name << ": " << c.channels << " ch " << c.rate << " Hz, "
        << (c.lameOptions ? c.lameOptions : "this writer");
}

constexpr size_t kMaxFrameCount = 20'000'000;

// Samples after the jump equal the full read's from `offset` on, bit for bit, then silence.
::testing::AssertionResult ContinuesTheFullRead(const std::vector<float>& delivered, const std::vector<float>& full,
                                                size_t offset) {
    const size_t expectedCount = full.size() > offset ? full.size() - offset : 0;
    if (delivered.size() < expectedCount)
        return ::testing::AssertionFailure() << delivered.size() << " samples, expected " << expectedCount;
    for (size_t i = 0; i < expectedCount; ++i)
        if (delivered[i] != full[offset + i])
            return ::testing::AssertionFailure() << "sample " << i << " of " << expectedCount << ": " << delivered[i]
                                                 << " instead of " << full[offset + i];
    if (!std::all_of(delivered.begin() + static_cast<ptrdiff_t>(expectedCount), delivered.end(),
                     [](float s) { return s == 0.0f; }))
        return ::testing::AssertionFailure() << "samples after the end are not silent";
    return ::testing::AssertionSuccess();
}

// A reader that trims other encoders' files by their LAME tag when `gapless`, as a host asks for it.
void OpenAsked(ReaderSession& session, IHostStream* stream, bool gapless) {
    if (gapless) {
        const AttributeValue ask = MakeIntegerAttribute(1);
        session.attributes->SetValue("Harwendale MP3 Gapless Import", &ask, 0);
    }
    session.Open(stream);
}
void OpenAsked(ReaderSession& session, const std::vector<uint8_t>& bytes, bool gapless) {
    OpenAsked(session, RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes)).get(), gapless);
}

// Seeks one session to positions across the stream, past its end and back, each read compared with the full read.
void ExpectEverySeekContinuesTheFullRead(const std::vector<uint8_t>& bytes, bool gapless = false) {
    ReaderSession reference;
    OpenAsked(reference, bytes, gapless);
    ASSERT_EQ(reference.openResult, 0);
    const std::vector<float> full = reference.ReadAll(1000, kMaxFrameCount);
    const int64_t channels = reference.Channels();
    const int64_t fullFrameCount = static_cast<int64_t>(full.size()) / channels;

    {
        // Some hosts seek to the start before every import: that must not cost a walk through the file.
        auto stream = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes))));
        ReaderSession atTheStart;
        OpenAsked(atTheStart, stream.get(), gapless);
        const int64_t openingByteCount = stream->ReadByteCount();
        ASSERT_EQ(atTheStart.reader->Seek(0), 0);
        EXPECT_EQ(stream->ReadByteCount(), openingByteCount) << "the seek reads nothing";
        EXPECT_TRUE(ContinuesTheFullRead(atTheStart.ReadAll(1000, kMaxFrameCount), full, 0));
        EXPECT_LE(stream->ReadByteCount() - openingByteCount, static_cast<int64_t>(bytes.size())) << "read once";
    }
    {
        ReaderSession first;  // a seek before any read
        OpenAsked(first, bytes, gapless);
        ASSERT_EQ(first.reader->Seek(fullFrameCount / 4), fullFrameCount / 4);
        EXPECT_TRUE(ContinuesTheFullRead(first.ReadAll(1000, kMaxFrameCount), full,
                                         static_cast<size_t>(fullFrameCount / 4 * channels)));
    }
    ReaderSession session;
    OpenAsked(session, bytes, gapless);
    ASSERT_EQ(session.openResult, 0);
    std::vector<float> block(static_cast<size_t>(700 * channels));
    session.reader->Read(block.data(), 700);  // a jump from the middle of the stream first
    for (const int64_t position :
         {fullFrameCount / 2, int64_t{0}, int64_t{1}, int64_t{575}, int64_t{1152 * 3 + 17}, fullFrameCount / 3,
          fullFrameCount - 1, fullFrameCount, fullFrameCount + 5000, int64_t{2}}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(session.reader->Seek(position), position);
        const std::vector<float> delivered = session.ReadAll(1000, kMaxFrameCount);
        const int64_t from = std::clamp<int64_t>(position, 0, fullFrameCount);
        EXPECT_TRUE(ContinuesTheFullRead(delivered, full, static_cast<size_t>(from * channels)));
    }
}

class SeekTest : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, ReadAfterSeekContinuesTheFullRead) {
    const SeekCase& c = GetParam();
    TempDir dir;
    const std::string wav = dir.File("source.wav"), mp3 = dir.File("coded.mp3");
    const int32_t sourceFrameCount = 3 * c.rate;
    testaudio::WriteToneWav(wav, c.rate, c.channels, sourceFrameCount);
    if (c.lameOptions) {
        ASSERT_TRUE(testaudio::Run(std::string("lame --quiet ") + c.lameOptions + " " + wav + " " + mp3));
        for (const bool gapless : {false, true}) {
            SCOPED_TRACE(gapless ? "trimmed by its LAME tag" : "as decoded");
            ExpectEverySeekContinuesTheFullRead(testaudio::ReadFileBytes(mp3), gapless);
        }
        return;
    }
    std::vector<float> samples(static_cast<size_t>(sourceFrameCount * c.channels));
    for (size_t i = 0; i < samples.size(); ++i)  // a tone with some hiss
        samples[i] = 0.4f * std::sin(0.031f * static_cast<float>(i)) + 0.1f * static_cast<float>(i * 7919 % 97) / 97.0f;
    harness::HostFixture host;
    harness::ExportSettings settings;
    settings.sampleRate = c.rate;
    settings.channelCount = c.channels;
    settings.bitRate = c.bitRate;
    const harness::Export exported = harness::ExportSamples(host, settings, samples);
    ASSERT_TRUE(exported.opened);
    ASSERT_EQ(ReaderSession(exported.bytes).FrameCount(), sourceFrameCount);
    ExpectEverySeekContinuesTheFullRead(exported.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SeekTest,
    testing::Values(SeekCase{"Cbr44Stereo", 44100, 2, "-b 128", 0},
                    SeekCase{"Cbr44StereoWithoutTag", 44100, 2, "-t -b 128", 0},
                    SeekCase{"Vbr44Stereo", 44100, 2, "-V 5", 0}, SeekCase{"Abr48Stereo", 48000, 2, "--abr 96", 0},
                    SeekCase{"Cbr32Mono", 32000, 1, "-b 48 -m m", 0}, SeekCase{"Vbr22Stereo", 22050, 2, "-V 7", 0},
                    SeekCase{"Cbr16Mono", 16000, 1, "-b 32 -m m", 0}, SeekCase{"Cbr8StereoLowRate", 8000, 2, "-b 8", 0},
                    SeekCase{"Vbr11Stereo", 11025, 2, "-V 6", 0}, SeekCase{"Cbr12Mono", 12000, 1, "-b 24 -m m", 0},
                    SeekCase{"Exported44Stereo", 44100, 2, nullptr, 128000},
                    SeekCase{"Exported22Mono", 22050, 1, nullptr, 48000},
                    SeekCase{"Exported8Stereo", 8000, 2, nullptr, 16000}),
    [](const testing::TestParamInfo<SeekCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace

// Files of other encoders and tools. Left out: the two streams whose side information the library rejects in
// places (a rejected frame is not synthesized, which moves the synthesis phase of all later frames by one,
// invisible to a frame walk: after such a frame a jump comes within a rounding step of the full read), and the
// stream that changes its sample rate mid-way (the library converts, so frames yield other than their count).
TEST(SeekCorpusTest, ReadAfterSeekContinuesTheFullRead) {
    const std::set<std::string> leftOut = {"minimp3_compl-sideinfo-size.mp3", "minimp3_compl-sideinfo-blocktype.mp3",
                                           "minimp3_he_44_48khz.mp3"};
    int tested = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MP3_CORPUS_DIR) / "files")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".mp3" || leftOut.count(name)) continue;
        const std::vector<uint8_t> bytes = testaudio::ReadFileBytes(entry.path().string());
        if (ReaderSession(bytes).openResult != 0) continue;
        SCOPED_TRACE(name);
        for (const bool gapless : {false, true}) ExpectEverySeekContinuesTheFullRead(bytes, gapless);
        ++tested;
    }
    EXPECT_GT(tested, 50);
}
