// Bad input never crashes, hangs or reads out of bounds: Open refuses it or reading ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "apphost/faulty_stream.h"
#include "apphost/memory_stream.h"
#include "codec/frame_header.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

using testaudio::TempDir;
using testreader::Noise;
using testreader::ReaderSession;
using testreader::StartsWithThenSilence;

// Passed to ReadAll as a ceiling, so a decoder that never reports the end fails a check instead of
// hanging the run.
constexpr size_t kFrameLimit = 10'000'000;

// Encodes a generated tone with the lame command-line tool. The input file is reused and the
// output name depends on rate and channels alone, so a later call may overwrite it; the returned
// bytes are a copy and stay valid.
std::vector<uint8_t> Lame(const TempDir& dir, int32_t rate, int32_t channels, int32_t frameCount,
                          const std::string& options, std::string* path = nullptr) {
    const std::string wav = dir.File("in.wav");
    const std::string mp3 = dir.File("out-" + std::to_string(rate) + "-" + std::to_string(channels) + ".mp3");
    testaudio::WriteToneWav(wav, rate, channels, frameCount);
    EXPECT_TRUE(testaudio::Run("lame --quiet " + options + " " + wav + " " + mp3));
    if (path) *path = mp3;
    return testaudio::ReadFileBytes(mp3);
}

// Builds the 10-byte tag header alone; the caller appends a body. The size excludes the header and
// is stored as four groups of 7 bits, so 300 becomes 00 00 02 2C. Bits above the 28th are dropped.
std::vector<uint8_t> ID3v2Header(uint32_t claimedBodyByteCount) {
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<uint8_t>((claimedBodyByteCount >> shift) & 0x7F));
    return tag;
}

// Open refuses, or reading the stream ends in bounded time with whole frames.
void ExpectHandled(const std::vector<uint8_t>& bytes) {
    ReaderSession session(bytes);
    if (session.openResult != 0) {
        // After a refusal the reader must still be callable and report zero frames.
        std::vector<float> block(64, 1.0f);
        EXPECT_EQ(session.reader->Read(block.data(), 16), 0);
        return;
    }
    // The size counts samples, two per stereo frame, hence twice the frame limit.
    EXPECT_LT(session.ReadAll(4096, kFrameLimit).size(), kFrameLimit * 2);
    // Reading again after a jump covers the seek path on the same damaged bytes.
    session.reader->Seek(session.FrameCount() / 3);
    session.ReadAll(1000, kFrameLimit);
}

TEST(BadInputTest, StreamsWithoutAudioAreRefused) {
    TempDir dir;
    const std::vector<uint8_t> audio = Lame(dir, 44100, 2, 4410, "-b 128");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> tagOnly = ID3v2Header(100);
    tagOnly.resize(tagOnly.size() + 100, 0);
    // Claims 1 MiB, far more than the tenth of a second of audio that follows, so skipping the tag
    // leads past the end although real frames are present.
    std::vector<uint8_t> sizeBeyondEnd = ID3v2Header(1u << 20);
    sizeBeyondEnd.insert(sizeBeyondEnd.end(), audio.begin(), audio.end());
    // An ID3v1 tag is 128 bytes long and starts with "TAG".
    std::vector<uint8_t> v1TagOnly = {'T', 'A', 'G'};
    v1TagOnly.resize(128, 'x');
    std::vector<uint8_t> wav;
    {
        const std::string path = dir.File("pcm.wav");
        testaudio::WriteToneWav(path, 44100, 2, 44100);
        wav = testaudio::ReadFileBytes(path);
    }
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"two bytes", {0xFF, 0xFB}},
        {"three bytes", {'I', 'D', '3'}},
        {"only an ID3v2 tag", tagOnly},
        {"ID3v2 size beyond the end", sizeBeyondEnd},
        {"only an ID3v1 tag", v1TagOnly},
        {"zeros", std::vector<uint8_t>(10000, 0)},
        {"a WAV file", wav},
    };
    for (const Case& c : cases) {
        ReaderSession session(c.bytes);
        EXPECT_EQ(session.openResult, 1) << c.what;
        std::vector<float> block(64, 1.0f);
        EXPECT_EQ(session.reader->Read(block.data(), 16), 0) << c.what;
    }
}

TEST(BadInputTest, RandomBytesAreHandled) {
    ExpectHandled({0xFF, 0xFB, 0x90, 0x64});  // a frame header alone
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The remainder is taken before 100 is added, so lengths lie between 100 and 20099: seed 1
        // gives 1097 and seed 21 gives 1037. Fixed seeds make a failure repeatable.
        ExpectHandled(Noise(100 + seed * 997 % 20000, seed));
    }
}

TEST(BadInputTest, DamagedStreamsKeepDecoding) {
    TempDir dir;
    std::string path;
    // -t leaves out the encoder's info frame, so the file starts with audio, and --cbr keeps the
    // frame size predictable.
    const std::vector<uint8_t> audio = Lame(dir, 44100, 2, 44100, "-t --cbr -b 128", &path);
    const std::vector<float> reference = testaudio::ReferenceDecode(path).samples;
    // 144 * 128000 / 44100 is 417.96, rounded down; a padded frame has 418 bytes. Each frame
    // decodes to 1152 samples for two channels, the 2304 used below.
    const size_t frameByteCount = 417;

    // A cut-off last frame is dropped.
    std::vector<uint8_t> truncated(audio.begin(), audio.end() - 200);
    // The 200 missing bytes are less than one frame, so the damage stays within the last one.
    ReaderSession cut(truncated);
    ASSERT_EQ(cut.openResult, 0);
    const std::vector<float> cutSamples = cut.ReadAll();
    EXPECT_GE(cutSamples.size(), reference.size() - 2 * 2304);
    EXPECT_TRUE(std::equal(cutSamples.begin(), cutSamples.begin() + static_cast<ptrdiff_t>(reference.size() / 2),
                           reference.begin()));

    // Garbage between frames costs the frames around it, not the rest of the stream.
    for (const size_t garbageByteCount : {1u, 3u, 500u, 5000u}) {
        SCOPED_TRACE(garbageByteCount);
        std::vector<uint8_t> bytes(audio.begin(), audio.begin() + 20 * frameByteCount);
        const std::vector<uint8_t> garbage = Noise(garbageByteCount, static_cast<uint32_t>(garbageByteCount));
        bytes.insert(bytes.end(), garbage.begin(), garbage.end());
        bytes.insert(bytes.end(), audio.begin() + 20 * frameByteCount, audio.end());
        ReaderSession session(bytes);
        ASSERT_EQ(session.openResult, 0);
        const std::vector<float> samples = session.ReadAll();
        // Up to four frames may be lost or gained around the garbage. Adding on the left avoids an
        // unsigned subtraction.
        EXPECT_GE(samples.size() + 4 * 2304, reference.size());
        EXPECT_LE(samples.size(), reference.size() + 4 * 2304);
        EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 19 * 2304, reference.begin()));
        // Compared from the end backwards, because the number of frames lost in the middle may
        // shift positions. Equality shows that the decoder has fully recovered.
        EXPECT_TRUE(std::equal(samples.end() - 10 * 2304, samples.end(), reference.end() - 10 * 2304));
    }
}

TEST(BadInputTest, AFormatChangeMidwayKeepsTheFormatOpenReported) {
    TempDir dir;
    struct Case {
        int32_t firstRate, firstChannels, secondRate, secondChannels;
    };
    for (const Case c : {Case{44100, 2, 22050, 1}, Case{22050, 1, 48000, 2}, Case{8000, 1, 44100, 2}}) {
        SCOPED_TRACE(testing::Message() << c.firstRate << "/" << c.firstChannels << " then " << c.secondRate << "/"
                                        << c.secondChannels);
        auto options = [](int32_t rate) {
            char khz[16];
            // Gives the rate in kHz without trailing zeros: 22050 becomes "22.05" and 8000 becomes
            // "8".
            std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
            return std::string("-t -b 64 --resample ") + khz;
        };
        std::vector<uint8_t> bytes = Lame(dir, c.firstRate, c.firstChannels, c.firstRate / 2, options(c.firstRate));
        const std::vector<uint8_t> second =
            Lame(dir, c.secondRate, c.secondChannels, c.secondRate / 2, options(c.secondRate));
        // Taken before the second part is appended, so the frames of the first part can be counted
        // separately.
        const size_t firstByteCount = bytes.size();
        bytes.insert(bytes.end(), second.begin(), second.end());
        ReaderSession session(bytes);
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.attributes->Float("AudioSampleRate"), c.firstRate);
        EXPECT_EQ(session.Channels(), c.firstChannels);
        const std::vector<float> samples = session.ReadAll(1000);
        EXPECT_EQ(samples.size() % static_cast<size_t>(c.firstChannels), 0u);
        const size_t firstFrameCount = testaudio::CountFrames({bytes.begin(), bytes.begin() + firstByteCount});
        // The second part comes converted to the first one's rate and channels.
        const size_t secondFrameCount = static_cast<size_t>(c.firstRate / 2 * 8 / 10);
        // An MPEG-1 Layer 3 frame holds 1152 samples per channel; at 24000 Hz and below it holds
        // 576.
        EXPECT_GE(samples.size() / static_cast<size_t>(c.firstChannels),
                  firstFrameCount * static_cast<size_t>(c.firstRate > 24000 ? 1152 : 576) + secondFrameCount);
    }
}

// Every read and every seek of a whole session fails in turn, once on its own and once from then on.
TEST(BadInputTest, StreamFailuresAtEveryCallAreHandled) {
    TempDir dir;
    std::vector<uint8_t> bytes = Lame(dir, 44100, 2, 10000, "-b 128 --id3v1-only --tt Title");
    const std::vector<uint8_t> tag = ID3v2Header(300);
    // The zeros go in first and the header then lands in front of them, giving header, 300-byte
    // body, audio, and the ID3v1 tag at the end.
    bytes.insert(bytes.begin(), 300, 0);
    bytes.insert(bytes.begin(), tag.begin(), tag.end());

    // Repeats the same calls for each stream, so call number n means the same step until a failure
    // changes the course. The reader is local and goes away before the stream does.
    auto session = [](apphost::FaultyStream& faulty) {
        ReaderSession reader;
        if (reader.Open(&faulty) == 0) {
            reader.ReadAll(1000, 100000);
            reader.reader->Seek(5000);
            reader.ReadAll(1000, 100000);
            reader.reader->Seek(0);
            reader.ReadAll(700, 100000);
        }
    };
    // A run without failures measures how many calls there are to break.
    int readCallCount = 0, seekCallCount = 0;
    {
        RefPtr<apphost::FaultyStream> faulty = RefPtr<apphost::FaultyStream>::Adopt(
            new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes))));
        session(*faulty.get());
        readCallCount = faulty->ReadCalls();
        seekCallCount = faulty->SeekCalls();
    }
    // Guards against a run too short to make the loops below meaningful.
    ASSERT_GT(readCallCount, 10);
    ASSERT_GT(seekCallCount, 5);
    for (const bool fromThenOn : {false, true}) {
        // Goes one past the last call counted. Each round builds a new stream, so call numbers
        // start over.
        for (int n = 1; n <= readCallCount + 1; ++n) {
            RefPtr<apphost::FaultyStream> faulty = RefPtr<apphost::FaultyStream>::Adopt(
                new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes))));
            // The extra 50 cover additional reads made in response to a failure: with 40 counted
            // reads and n = 38, reads 38 to 90 fail.
            for (int k = n; k <= (fromThenOn ? readCallCount + 50 : n); ++k) faulty->FailRead(k);
            // In the single-failure rounds, the read right after the failed one comes back short.
            faulty->ShortenRead(n + 1);
            session(*faulty.get());
        }
        for (int n = 1; n <= seekCallCount + 1; ++n) {
            RefPtr<apphost::FaultyStream> faulty = RefPtr<apphost::FaultyStream>::Adopt(
                new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(bytes))));
            for (int k = n; k <= (fromThenOn ? seekCallCount + 50 : n); ++k) faulty->FailSeek(k);
            session(*faulty.get());
        }
    }
}

}  // namespace
