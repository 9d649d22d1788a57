// Gapless import of other encoders' files, when the host asks for it: trimmed by their LAME tag exactly as
// libmpg123's own gapless decoding (the mpg123 program) trims them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "apphost/faulty_stream.h"
#include "apphost/memory_stream.h"
#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"
#include "tests/support/tools.h"

namespace {

using testaudio::TempDir;
using testreader::ReaderSession;
using testreader::StartsWithThenSilence;

// Opens files made by lame and ffmpeg during the run with different values of the gapless
// attribute, and compares what is read with reference decodes. With the value 1 and an intact LAME
// tag, the frame count and samples must be those of mpg123's gapless decode; with another integer,
// or a tag whose CRC fails, the untrimmed audio comes back. The module's own length record applies
// whether or not the host asks, and a value that is no integer makes Open fail. The attribute has
// to be in the list before Open runs, which is the order OpenAsking keeps.
constexpr const char* kGaplessImportKey = "Harwendale MP3 Gapless Import";

// The first frame's LAME tag, after an ID3v2 tag if there is one.
std::optional<codec::FoundLameTag> LameTagOf(const std::vector<uint8_t>& bytes, size_t* frameOffset = nullptr) {
    size_t start = 0;
    // An ID3v2 size holds 7 bits per byte and leaves out the 10-byte tag header: size bytes 0, 0,
    // 2, 1 mean 2 * 128 + 1 = 257, so the first frame starts at 267.
    if (bytes.size() >= 10 && std::memcmp(bytes.data(), "ID3", 3) == 0)
        start = 10 + (size_t{bytes[6]} << 21 | size_t{bytes[7]} << 14 | size_t{bytes[8]} << 7 | bytes[9]);
    // Stored before the checks below, so the caller gets the offset even when no tag is found.
    if (frameOffset) *frameOffset = start;
    if (start >= bytes.size()) return std::nullopt;
    const auto header = codec::ParseFrameHeader(bytes.data() + start, bytes.size() - start);
    if (!header) return std::nullopt;
    return codec::FindLameTag(*header, bytes.data() + start, static_cast<int32_t>(bytes.size() - start));
}

// The result of Open stays in the session's openResult; callers have to check it before they use
// the session.
ReaderSession OpenAsking(const std::vector<uint8_t>& bytes, int64_t request) {
    ReaderSession session;
    const AttributeValue value = MakeIntegerAttribute(request);
    session.attributes->SetValue(kGaplessImportKey, &value, 0);
    session.Open(bytes);
    return session;
}

struct Case {
    std::string name;
    int32_t rate, channels;
    std::string command;  // %in a tone WAV at rate/channels, %out the MP3
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // lame writes its tag only where the frame holds it, which takes these bit rates for mono too.
    for (const int32_t rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        for (const int32_t channels : {1, 2}) {
            // Picks 128 kbps from 32000 Hz up, 64 from 16000 to 24000, and 32 below that; 22050
            // Hz, for example, gets 64.
            const int32_t kbps = rate >= 32000 ? 128 : rate >= 16000 ? 64 : 32;
            char khz[16];
            // lame's --resample takes kHz, and %g prints no trailing zeros: 11025 becomes "11.025"
            // and 8000 becomes "8".
            std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
            cases.push_back(
                {"lame cbr " + std::to_string(rate) + "/" + std::to_string(channels), rate, channels,
                 std::string("lame --quiet --resample ") + khz + " --cbr -b " + std::to_string(kbps) + " %in %out"});
        }
    }
    // The test looks for "no room" in the name to know that no tag is expected, so the two texts
    // must change together.
    cases.push_back({"lame cbr, no room for a tag", 22050, 1, "lame --quiet --cbr -b 32 %in %out"});
    cases.push_back({"lame vbr", 44100, 2, "lame --quiet -V 2 %in %out"});
    cases.push_back({"lame vbr mono 11025", 11025, 1, "lame --quiet --resample 11.025 -V 6 %in %out"});
    cases.push_back({"lame abr", 48000, 2, "lame --quiet --abr 160 %in %out"});
    cases.push_back({"lame abr mono 22050", 22050, 1, "lame --quiet --abr 40 %in %out"});
    cases.push_back({"ffmpeg stereo", 44100, 2, "ffmpeg -v quiet -y -i %in -c:a libmp3lame -b:a 128k %out"});
    cases.push_back({"ffmpeg mono 22050", 22050, 1, "ffmpeg -v quiet -y -i %in -c:a libmp3lame -b:a 48k %out"});
    cases.push_back({"ffmpeg vbr 8000", 8000, 1, "ffmpeg -v quiet -y -i %in -c:a libmp3lame -q:a 4 %out"});
    return cases;
}

// The output name is the same for each call, so a second call in the same directory replaces the
// first file. Whatever is needed of the earlier one must be read or decoded before that.
std::string Make(const TempDir& dir, const Case& c, int32_t frameCount) {
    return testreader::MakeWithTool(dir, "made.mp3", c.rate, c.channels, frameCount, c.command).path;
}

TEST(GaplessImportTest, OtherEncodersFilesImportAsMpg123DecodesThemGapless) {
    TempDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // About 0.7 seconds and a little more, to end inside an MP3 frame: 44100 Hz gives 30887
        // frames, which is no multiple of 1152, so there is padding at the end to trim.
        const std::string mp3 = Make(dir, c, c.rate * 7 / 10 + 17);
        const std::vector<uint8_t> bytes = testaudio::ReadFileBytes(mp3);
        const std::vector<float> expected = testtools::Mpg123GaplessDecode(mp3);
        ASSERT_FALSE(expected.empty());

        const bool tagged = LameTagOf(bytes).has_value();
        EXPECT_EQ(tagged, c.name.find("no room") == std::string::npos);

        // Opened with no attribute set at all; its frame count is the baseline for untagged files
        // and for the other request values below.
        ReaderSession unasked(bytes);
        ReaderSession gapless = OpenAsking(bytes, 1);
        ASSERT_EQ(gapless.openResult, 0);
        ASSERT_EQ(gapless.Channels(), c.channels);
        // Without a tag nothing says the exact count: the duration gives it, as before.
        EXPECT_EQ(gapless.FrameCount(),
                  tagged ? static_cast<int64_t>(expected.size()) / c.channels : unasked.FrameCount());
        const std::vector<float> samples = gapless.ReadAll(1000);
        EXPECT_TRUE(StartsWithThenSilence(samples, expected));
        // Positions count frames of the trimmed audio, so the expected tail starts at position *
        // channels in mpg123's output: frame 100 in stereo is sample 200. The first frame, one in
        // the middle and the last are tried.
        for (const int64_t position : {int64_t{0}, gapless.FrameCount() / 3, gapless.FrameCount() - 1}) {
            EXPECT_EQ(gapless.reader->Seek(position), position);
            const std::vector<float> tail(expected.begin() + static_cast<ptrdiff_t>(position * c.channels),
                                          expected.end());
            EXPECT_TRUE(StartsWithThenSilence(gapless.ReadAll(777), tail)) << "from " << position;
        }

        // Not asked (or asked with another value): delivered as decoded, the frame count from the duration.
        const std::vector<float> untrimmed = testaudio::ReferenceDecode(mp3).samples;
        for (const int64_t request : {int64_t{0}, int64_t{2}}) {
            ReaderSession plain = OpenAsking(bytes, request);
            ASSERT_EQ(plain.openResult, 0);
            EXPECT_EQ(plain.FrameCount(), unasked.FrameCount());
            EXPECT_TRUE(StartsWithThenSilence(plain.ReadAll(), untrimmed));
        }
    }
}

// The tag's CRC guards the delay and padding: a damaged tag trims nothing.
TEST(GaplessImportTest, ATagWhoseCrcFailsIsNotTrustedAndTheModulesRecordAlwaysDecides) {
    TempDir dir;
    const Case lame{"lame", 44100, 2, "lame --quiet -b 128 %in %out"};
    const std::string mp3 = Make(dir, lame, 30000);
    std::vector<uint8_t> bytes = testaudio::ReadFileBytes(mp3);
    size_t frameOffset = 0;
    const auto found = LameTagOf(bytes, &frameOffset);
    ASSERT_TRUE(found);
    std::vector<uint8_t> damaged = bytes;
    // The tag's offset is relative to its frame, so the frame's own offset is added. One bit flips
    // while the stored CRC stays, so the two no longer agree; a delay of 576 (0x240), for
    // instance, would now read as 832 (0x340).
    damaged[frameOffset + static_cast<size_t>(found->offset) + offsetof(codec::LameTagBytes, delayAndPadding)] ^= 0x10;
    ReaderSession session = OpenAsking(damaged, 1);
    ASSERT_EQ(session.openResult, 0);
    EXPECT_EQ(session.FrameCount(), ReaderSession(damaged).FrameCount());
    // The undamaged file can serve as the reference because the flipped bit lies in the tag, not
    // in coded audio.
    EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(), testaudio::ReferenceDecode(mp3).samples));

    // A file of this module, asked or not, comes back by its record.
    const Case plain{"lame without tag", 44100, 2, "lame --quiet -t --cbr -b 128 %in %out"};
    // lame's -t leaves out its own tag frame, so the header frame added below is the only one.
    // This call also replaces the file that mp3 names.
    const std::string audio = Make(dir, plain, 30000);
    const std::vector<float> reference = testaudio::ReferenceDecode(audio).samples;
    // The same start and length go into the record below: from frame 1105 on, 30000 frames, which
    // in stereo are samples 2210 up to but not including 62210.
    const std::vector<float> expected(reference.begin() + 1105 * 2, reference.begin() + (1105 + 30000) * 2);
    const std::vector<uint8_t> own = testaudio::WithHeaderFrame(testaudio::ReadFileBytes(audio), 1105, 30000);
    for (const int64_t request : {int64_t{0}, int64_t{1}}) {
        ReaderSession ownSession = OpenAsking(own, request);
        ASSERT_EQ(ownSession.openResult, 0);
        EXPECT_EQ(ownSession.FrameCount(), 30000);
        EXPECT_TRUE(StartsWithThenSilence(ownSession.ReadAll(), expected)) << request;
    }
}

// The key is documented as an integer: any other type is refused before the stream is touched, and nothing is
// published; an integer other than 1 asks for nothing.
TEST(GaplessImportTest, AKeyOfAnotherTypeIsRefusedBeforeAnyRead) {
    TempDir dir;
    const std::vector<uint8_t> bytes =
        testaudio::ReadFileBytes(Make(dir, {"lame", 44100, 2, "lame --quiet -b 128 %in %out"}, 10000));
    // Pairs a value for the key with the result Open must give: 1 for a refusal, 0 for success.
    struct Request {
        const char* what;
        AttributeValue value;
        int32_t openResult;
    };
    // The three refused values would each read as 1 if converted, so a reader that converts
    // instead of checking the type would open the file and fail here.
    const Request requests[] = {
        {"float 1.0", MakeFloatAttribute(1.0), 1},     {"text 1", MakeText8Attribute("1"), 1},
        {"wide text 1", MakeText16Attribute(u"1"), 1}, {"integer 0", MakeIntegerAttribute(0), 0},
        {"integer 2", MakeIntegerAttribute(2), 0},
    };
    for (const Request& request : requests) {
        SCOPED_TRACE(request.what);
        // The wrapper serves here for its call counters, which show whether Open touched the
        // stream.
        RefPtr<apphost::FaultyStream> stream = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes))));
        ReaderSession session;
        session.attributes->SetValue(kGaplessImportKey, &request.value, 0);
        EXPECT_EQ(session.Open(stream.get()), request.openResult);
        if (request.openResult == 0) {
            // Integers 0 and 2 are accepted but ask for nothing, so the count is that of a session
            // without the key.
            EXPECT_EQ(session.FrameCount(), ReaderSession(bytes).FrameCount());
            continue;
        }
        EXPECT_EQ(stream->ReadCalls(), 0);
        EXPECT_EQ(stream->SeekCalls(), 0);
        // The key the test itself set is all the list may hold: a refused Open adds no attribute.
        EXPECT_EQ(session.attributes->Keys(), std::vector<std::string>{kGaplessImportKey});
        // Room for 1000 stereo frames. After a refused Open, Read must deliver none of them.
        std::vector<float> block(2000);
        EXPECT_EQ(session.reader->Read(block.data(), 1000), 0);
    }
}

}  // namespace
