// How Open takes the host's stream: reads of any size, a file that starts inside a larger stream,
// and bytes before the first frame. The files come from lame and ffmpeg, so this runs on Linux only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "apphost/faulty_stream.h"
#include "apphost/memory_stream.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"
#include "tests/support/id3_test_support.h"
#include "tests/support/writer_harness.h"

namespace {

using testaudio::TempDir;
using testreader::Concat;
using testreader::ID3v2Tag;
using testreader::MadeFile;
using testreader::MakeWithTool;
using testreader::Noise;
using testreader::ReaderSession;
using testreader::StartsWithThenSilence;

// Hands the reader the same MP3 data through streams that behave differently, and checks that
// attributes, frame counts and samples do not depend on the way the bytes arrive. The suite
// encodes three files once and keeps them in static pointers; Streams() derives from them the
// variants that the first two tests compare. Most tests open the plain bytes in one session first
// and hold a second session, on a limited, shifted or failing stream, against it. The shared files
// are only read, and the last test adds its own under other names, so the tests can run in any
// order.
class OpenTest : public testing::Test {
protected:
    // Googletest calls this once before the first test of the suite, so the encoders run once and
    // not for every test. The directory has to exist first because the files are made in it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // With -t lame writes no Info frame, so the file carries no count of its own until
        // Streams() puts a header frame in front. The 100000 frames of the tone must match the
        // count passed there.
        cbr_ = new MadeFile(MakeWithTool(*dir_, "cbr.mp3", 44100, 2, 100000, "lame --quiet -t --cbr -b 128 %in %out"));
        vbr_ = new MadeFile(MakeWithTool(*dir_, "vbr.mp3", 44100, 2, 300000, "lame --quiet -V 5 %in %out"));
        ffmpeg_ = new MadeFile(MakeWithTool(*dir_, "ffmpeg.mp3", 22050, 1, 30000,
                                            "ffmpeg -v quiet -y -i %in -c:a libmp3lame -b:a 48k %out"));
    }
    static void TearDownTestSuite() {
        delete cbr_;
        delete vbr_;
        delete ffmpeg_;
        delete dir_;
    }

    struct Stream {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The module's own kind of file (its length record trims it), a Xing-indexed one, and a tagged one.
    static std::vector<Stream> Streams() {
        // Each call builds fresh copies. ID3v2Tag(3000) takes 3010 bytes, ten for its header,
        // whose size field holds 3000 in groups of seven bits as 0, 0, 23, 56.
        return {
            {"length record", testaudio::WithHeaderFrame(cbr_->bytes, 1105, 100000)},
            {"xing", vbr_->bytes},
            {"both tags", Concat(Concat(ID3v2Tag(3000), cbr_->bytes), MakeBlock({.title = "Title"}))},
        };
    }

    static TempDir* dir_;
    static MadeFile* cbr_;
    static MadeFile* vbr_;
    static MadeFile* ffmpeg_;
};
// Null until SetUpTestSuite has run, so nothing initialised statically may use these pointers.
TempDir* OpenTest::dir_ = nullptr;
MadeFile* OpenTest::cbr_ = nullptr;
MadeFile* OpenTest::vbr_ = nullptr;
MadeFile* OpenTest::ffmpeg_ = nullptr;

TEST_F(OpenTest, ReadsOfAnySizeGiveWhatOneWholeReadGives) {
    for (const Stream& s : Streams()) {
        SCOPED_TRACE(s.what);
        ReaderSession whole(s.bytes);
        ASSERT_EQ(whole.openResult, 0);
        const std::vector<float> expected = whole.ReadAll();
        // With a limit of 1 even a four-byte frame header arrives over four reads, so a short read
        // must be continued and not taken for the end of the file.
        for (const int32_t limit : {1, 2, 64, 100, 1000}) {
            SCOPED_TRACE(limit);
            auto stream = RefPtr<apphost::FaultyStream>::Adopt(
                new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(s.bytes))));
            stream->LimitEveryRead(limit);
            ReaderSession session;
            ASSERT_EQ(session.Open(stream.get()), 0);
            EXPECT_EQ(session.attributes->Keys(), whole.attributes->Keys());
            EXPECT_EQ(session.FrameCount(), whole.FrameCount());
            EXPECT_EQ(session.attributes->Text8("AudioInfo"), whole.attributes->Text8("AudioInfo"));
            // Compared without tolerance: both sessions decode the same bytes, so any difference
            // comes from the way the stream was read.
            EXPECT_EQ(session.ReadAll(), expected);
        }
    }
}

// A host may hand over a stream positioned inside a container: every reopen starts there again.
TEST_F(OpenTest, AFileInsideALargerStreamIsReadFromWhereTheStreamStood) {
    for (const Stream& s : Streams()) {
        SCOPED_TRACE(s.what);
        ReaderSession alone(s.bytes);
        ASSERT_EQ(alone.openResult, 0);
        const std::vector<float> expected = alone.ReadAll();

        const std::vector<uint8_t> container = Concat(Noise(5000, 7), s.bytes);
        auto stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(container));
        // The stream stands at byte 5000 when Open gets it. That position is the file's start, and
        // offsets within the file have to be counted from there.
        ASSERT_EQ(stream->Seek(5000, IHostStream::kFromStart, nullptr), kResultOk);
        ReaderSession session;
        ASSERT_EQ(session.Open(stream.get()), 0);
        EXPECT_EQ(session.FrameCount(), alone.FrameCount());
        EXPECT_EQ(session.ReadAll(), expected);
        // Going back to frame 0 must lead to byte 5000 of the container; at its byte 0 there is
        // only noise.
        EXPECT_EQ(session.reader->Seek(0), 0);
        EXPECT_EQ(session.ReadAll(), expected) << "after the end";
        // Room for 3000 interleaved stereo frames; the variants of Streams() all come from stereo
        // files. Reading part of the file first tests the way back from the middle, where decoder
        // state is left over.
        std::vector<float> block(2 * 3000);
        ASSERT_EQ(session.reader->Read(block.data(), 3000), 3000);
        EXPECT_EQ(session.reader->Seek(0), 0);
        EXPECT_EQ(session.ReadAll(), expected) << "part-way";
    }
}

TEST_F(OpenTest, RandomBytesAreNoAudio) {
    // The seeds are fixed, so a seed that fails gives the same bytes on the next run.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        ReaderSession session(Noise(5000, seed));
        // Exactly 1, the refusal; a session that was never opened would hold -1.
        EXPECT_EQ(session.openResult, 1);
    }
}

// Bytes before the first frame (a damaged tag, a cut-off stream) are skipped as decoders skip them.
TEST_F(OpenTest, AFileAfterJunkOpensAndDecodesFromItsFirstFrame) {
    struct Case {
        const char* what;
        const MadeFile* file;
    };
    // The table is built inside the test, when the suite's pointers are already set.
    for (const Case c : {Case{"lame cbr", cbr_}, Case{"lame vbr", vbr_}, Case{"ffmpeg", ffmpeg_}}) {
        // The reference comes from the file without junk, so the junk may neither cost the first
        // frame nor add sound before it.
        const std::vector<float> reference = testaudio::ReferenceDecode(c.file->path).samples;
        ReaderSession plain(c.file->bytes);
        ASSERT_EQ(plain.openResult, 0);
        for (const size_t junkByteCount : {1u, 300u, 3000u, 4090u, 20000u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << junkByteCount << " bytes of junk");
            // The length doubles as the seed, which gives each length its own repeatable noise.
            ReaderSession session(Concat(Noise(junkByteCount, static_cast<uint32_t>(junkByteCount)), c.file->bytes));
            ASSERT_EQ(session.openResult, 0);
            EXPECT_EQ(session.attributes->Float("AudioSampleRate"), plain.attributes->Float("AudioSampleRate"));
            EXPECT_EQ(session.Channels(), plain.Channels());
            // Only the files with a header frame carry a frame count that junk cannot change. The
            // first file was made with -t and has none, so its count is left unchecked.
            if (c.file != cbr_) {
                EXPECT_EQ(session.FrameCount(), plain.FrameCount()) << "the VBR header counts";
            }
            EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(), reference));
        }
    }
}

// Hosts answer a read at the end with 0 or with a failure; only the count of bytes may decide. Short files
// end inside the first reads, where a failure taken for an error refused them.
TEST_F(OpenTest, ShortFilesOpenWhateverTheStreamAnswersAtItsEnd) {
    const auto made = [](const char* name, int32_t rate, int32_t channels, int32_t frameCount, const char* command) {
        return MakeWithTool(*dir_, name, rate, channels, frameCount, command).bytes;
    };
    harness::HostFixture host;
    // Samples are interleaved and the sine runs over the flat index, so 10 stereo frames are 20
    // values. With no frames the vector is empty, and the exported file must still open.
    const auto ours = [&](double rate, int64_t channels, double bitRate, size_t frameCount) {
        std::vector<float> samples(frameCount * static_cast<size_t>(channels));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * static_cast<float>(std::sin(0.05 * i));
        return harness::ExportSamples(host, harness::EncodingSettings(rate, channels, bitRate, 0), samples).bytes;
    };
    // 10400 frames at 8000 Hz last 1.3 s, which at 8 kbit/s is only about 1300 bytes. The same
    // bytes serve again between two tags.
    const std::vector<uint8_t> lameTiny = made("tiny.mp3", 8000, 1, 10400, "lame --quiet -b 8 %in %out");
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool mustOpen = true;  // the corpus holds files that are refused either way
    };
    std::vector<Case> cases = {
        {"lame, 8 kHz mono 8 kbit/s, 1.3 s", lameTiny},
        {"lame, one frame", made("one.mp3", 44100, 2, 1152, "lame --quiet -t -b 32 %in %out")},
        {"ffmpeg, 11025 Hz 8 kbit/s", made("ff.mp3", 11025, 1, 5000, "ffmpeg -v quiet -y -i %in -b:a 8k %out")},
        {"lame with both tags", Concat(Concat(ID3v2Tag(300), lameTiny), MakeBlock({.title = "Title"}))},
        {"ours, 8 kHz mono 8 kbit/s, 1.3 s", ours(8000, 1, 8000, 10400)},
        {"ours, 48 kHz stereo, 10 frames", ours(48000, 2, 320000, 10)},
        {"ours, no frames", ours(44100, 2, 128000, 0)},
    };
    const std::filesystem::path corpus = std::filesystem::path(MP3_CORPUS_DIR) / "files";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() == ".mp3")
            cases.push_back({entry.path().filename().string(), testaudio::ReadFileBytes(entry.path().string()), false});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderSession plain(c.bytes);
        if (c.mustOpen) {
            ASSERT_EQ(plain.openResult, 0);
        }
        // Stays empty for a refused file, where the loop below compares nothing but the open
        // result.
        const std::vector<float> expected = plain.openResult == 0 ? plain.ReadAll() : std::vector<float>{};
        for (const int32_t readLimit : {0, 100}) {
            SCOPED_TRACE(testing::Message() << "reads of at most " << readLimit << " bytes (0: any)");
            auto stream = RefPtr<apphost::FaultyStream>::Adopt(
                new apphost::FaultyStream(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(c.bytes))));
            // From here a read that yields no bytes answers with kResultFalse, while the plain
            // session above had the memory stream's own answer.
            stream->AnswerEmptyReadsWith(kResultFalse);
            stream->LimitEveryRead(readLimit);
            ReaderSession session;
            // Holds in both directions: a file that the plain stream opens must open here, and a
            // refused one must be refused with the same code.
            ASSERT_EQ(session.Open(stream.get()), plain.openResult);
            if (plain.openResult != 0) continue;
            EXPECT_EQ(session.attributes->Keys(), plain.attributes->Keys());
            EXPECT_EQ(session.FrameCount(), plain.FrameCount());
            EXPECT_EQ(session.ReadAll(), expected);
        }
    }
}

}  // namespace
