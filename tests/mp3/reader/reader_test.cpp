/*
 * Checks an MP3 reader from opening to closing: the attributes it publishes, the tags and header
 * frames it steps over, and the samples it delivers. Two files are encoded with lame once for the
 * whole suite, and sessions open a reader on their bytes. The delivered samples are then compared
 * with a reference decode of the same file on disk. Samples are interleaved 32-bit floats, while
 * Read, Seek and the frame counts work in frames, so a stereo buffer needs two floats per frame.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "apphost/faulty_stream.h"
#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

using testaudio::TempDir;
using testreader::Concat;
using testreader::ID3v2Tag;
using testreader::ReaderSession;
using testreader::StartsWithThenSilence;

// One encoded file in two forms: the reference decoder takes the path, a reader session takes the
// bytes.
struct LameFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Writes a tone as WAV, has lame encode it and loads the result. A name used twice overwrites the
// earlier file on disk, but bytes loaded before stay as they were.
LameFile MakeLameFile(const TempDir& dir, const std::string& name, int32_t rate, int32_t channels, int32_t frameCount,
                      const std::string& options) {
    const std::string wav = dir.File(name + ".wav");
    testaudio::WriteToneWav(wav, rate, channels, frameCount);
    LameFile file{dir.File(name), {}};
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which only a void function
    // allows.
    EXPECT_TRUE(testaudio::Run("lame --quiet " + options + " " + wav + " " + file.path)) << options;
    file.bytes = testaudio::ReadFileBytes(file.path);
    return file;
}

class ReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The tests share these files, so none may change them. With -t lame writes no tag frame,
        // so the CBR file carries no record of its length. The VBR file lasts ten seconds (441000
        // / 44100).
        dir_ = new TempDir;
        cbr_ = new LameFile(MakeLameFile(*dir_, "cbr.mp3", 44100, 2, 30000, "-t --cbr -b 128"));
        vbr_ = new LameFile(MakeLameFile(*dir_, "vbr.mp3", 44100, 2, 441000, "-V 5"));
    }
    static void TearDownTestSuite() {
        delete cbr_;
        delete vbr_;
        delete dir_;
    }
    // Decodes from disk anew at each call, so the directory has to live until the suite is torn
    // down.
    static std::vector<float> Reference(const LameFile& file) { return testaudio::ReferenceDecode(file.path).samples; }

    static TempDir* dir_;
    static LameFile* cbr_;
    static LameFile* vbr_;
};
TempDir* ReaderTest::dir_ = nullptr;
LameFile* ReaderTest::cbr_ = nullptr;
LameFile* ReaderTest::vbr_ = nullptr;

TEST_F(ReaderTest, PublishesTheFormatOfAConstantBitRateStream) {
    struct Case {
        int32_t rate, channels, bitRateKbps;
    };
    for (const Case c : {Case{44100, 2, 128}, Case{48000, 1, 64}, Case{16000, 1, 24}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.channels);
        const LameFile file = MakeLameFile(*dir_, "format.mp3", c.rate, c.channels, c.rate / 4,
                                           "-t --cbr -b " + std::to_string(c.bitRateKbps));
        ReaderSession session(file.bytes);
        ASSERT_EQ(session.openResult, 0);
        const apphost::AttributeList& list = *session.attributes.get();
        EXPECT_EQ(list.Float("AudioSampleRate"), c.rate);
        EXPECT_EQ(list.Integer("AudioChannels"), c.channels);
        EXPECT_EQ(list.Integer("AudioSampleSize"), 32);
        // Without a length record the frame count follows from file size and bit rate, cut to
        // whole milliseconds first. At 128 kbps, 417 bytes last 26.0625 ms; 26 ms at 44100 Hz are
        // 1146.6, so 1146 frames. The expectation repeats this rounding because the comparison is
        // exact.
        const float durationMs = static_cast<float>(file.bytes.size()) / (c.bitRateKbps * 1000 / 8.0f) * 1000.0f;
        EXPECT_EQ(list.Integer("MediaFrameCount"),
                  static_cast<int64_t>(static_cast<int32_t>(durationMs) / 1000.0 * c.rate));
        // Bytes per frame: a 32-bit sample takes 4 bytes, which makes 8 for stereo and 4 for mono.
        EXPECT_EQ(list.Integer("AudioFrameSize"), 4 * c.channels);
        EXPECT_EQ(list.Integer("AudioByteOrder"), 0);
        EXPECT_EQ(list.Integer("AudioFrameFormat"), 0);
        EXPECT_EQ(list.Integer("AudioSampleFormat"), 2);
        EXPECT_EQ(list.Text8("AudioInfo"), std::to_string(c.bitRateKbps) + " kbps");
    }
}

TEST_F(ReaderTest, SkipsID3v2TagsOfAnySizeAndDecodesAsTheLibraryDoes) {
    const std::vector<float> reference = Reference(*cbr_);
    ReaderSession plain(cbr_->bytes);
    ASSERT_EQ(plain.openResult, 0);
    // ID3v2 stores its size seven bits to a byte: 257 is 02 01, which plain eight-bit reading
    // would take for 513. 70000 needs a third size byte.
    for (const uint32_t bodyByteCount : {0u, 257u, 5000u, 70000u}) {
        SCOPED_TRACE(bodyByteCount);
        ReaderSession session(Concat(ID3v2Tag(bodyByteCount), cbr_->bytes));
        ASSERT_EQ(session.openResult, 0);
        // The count is estimated from a byte count, so tag bytes left in it would make the tagged
        // stream look longer.
        EXPECT_EQ(session.FrameCount(), plain.FrameCount());
        EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(), reference));
    }
}

TEST_F(ReaderTest, AnID3v1TagIsPublishedFirstAndIsNoAudio) {
    // An ID3v1 tag is the last 128 bytes of a file: "TAG", then the title from byte 3. Byte 126
    // counts as a track number only because byte 125 stays zero.
    std::vector<uint8_t> tag(128, 0);
    std::memcpy(tag.data(), "TAGSome Title", 13);
    tag[126] = 9;  // track
    tag[127] = 17;
    ReaderSession plain(cbr_->bytes);
    ReaderSession tagged(Concat(cbr_->bytes, tag));
    ASSERT_EQ(tagged.openResult, 0);
    EXPECT_EQ(tagged.FrameCount(), plain.FrameCount());
    EXPECT_EQ(tagged.attributes->Text("MediaTrackTitle"), u"Some Title");
    EXPECT_EQ(tagged.attributes->Integer("MediaTrackNumber"), 9);
    const std::vector<std::string> keys = tagged.attributes->Keys();
    // A missing title is caught too: find then returns the end, which is not less than the
    // position of the rate.
    const auto title = std::find(keys.begin(), keys.end(), "MediaTrackTitle");
    const auto rate = std::find(keys.begin(), keys.end(), "AudioSampleRate");
    ASSERT_NE(rate, keys.end());
    EXPECT_LT(title, rate);
    EXPECT_TRUE(StartsWithThenSilence(tagged.ReadAll(), Reference(*cbr_)));
}

TEST_F(ReaderTest, OpeningWithoutAnAttributeListPublishesNothingAndStillDecodes) {
    // The session's own list is never handed to the reader here, so it has to stay empty.
    RefPtr<IHostStream> stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(cbr_->bytes));
    ReaderSession session;
    ASSERT_EQ(session.reader->Open(stream.get(), nullptr), 0);
    EXPECT_TRUE(session.attributes->Keys().empty());
    std::vector<float> block(2000);
    EXPECT_EQ(session.reader->Read(block.data(), 1000), 1000);
}

TEST_F(ReaderTest, BlocksUntilTheEndThenTheRemainderThenSilence) {
    const std::vector<float> reference = Reference(*cbr_);
    ReaderSession session(cbr_->bytes);
    ASSERT_EQ(session.openResult, 0);
    const size_t frameCount = reference.size() / 2;
    // With a multiple of 1000 the read after the loop would return 0 and the partial block would
    // go untested.
    ASSERT_NE(frameCount % 1000, 0u);
    std::vector<float> samples;
    std::vector<float> block(2000);
    for (size_t call = 0; call < frameCount / 1000; ++call) {
        ASSERT_EQ(session.reader->Read(block.data(), 1000), 1000) << call;
        samples.insert(samples.end(), block.begin(), block.end());
    }
    const int32_t remainder = session.reader->Read(block.data(), 1000);
    EXPECT_EQ(remainder, static_cast<int32_t>(frameCount % 1000));
    // Only the frames reported as read belong to the stream; the rest of the block must not reach
    // the comparison.
    samples.insert(samples.end(), block.begin(), block.begin() + remainder * 2);
    EXPECT_EQ(samples, reference);
    for (int call = 0; call < 3; ++call) {
        // Filled with ones before each call, so that zeros afterwards prove the reader wrote the
        // silence itself.
        std::fill(block.begin(), block.end(), 1.0f);
        ASSERT_EQ(session.reader->Read(block.data(), 1000), 1000);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
    }
}

TEST_F(ReaderTest, FilesOfThisModuleComeBackWithTheirExactLength) {
    const std::vector<float> reference = Reference(*cbr_);
    // The header frame is given a delay of 1105 frames and a length of 30000, so floats 2210 up to
    // 62210 of the stereo reference must come back.
    const std::vector<float> expected(reference.begin() + 1105 * 2, reference.begin() + (1105 + 30000) * 2);
    // Frame counts of the "Info" tag that hold the record's marker and delay byte by chance.
    for (const std::optional<uint32_t> infoFrameCount : {std::optional<uint32_t>(), std::optional<uint32_t>(0xB404)}) {
        ReaderSession session(testaudio::WithHeaderFrame(cbr_->bytes, 1105, 30000, infoFrameCount));
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.FrameCount(), 30000);
        EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(1000), expected));
    }
    // Another delay high byte is no record of this module: the duration decides and nothing is trimmed.
    ReaderSession other(testaudio::WithHeaderFrame(cbr_->bytes, 0x0351, 30000));
    // 0x0351 shares its low byte with 1105, which is 0x0451, so the high byte alone makes the
    // difference.
    ASSERT_EQ(other.openResult, 0);
    EXPECT_NE(other.FrameCount(), 30000);
    EXPECT_TRUE(StartsWithThenSilence(other.ReadAll(), reference));
}

// Whichever kind of VBR header frame starts the stream, it is no audio on any pass.
TEST_F(ReaderTest, SeekToTheStartReplaysTheStreamAlsoAfterTheEnd) {
    const std::string vbri = std::string(MP3_CORPUS_DIR) + "/files/lazka_stereo_44k_fhg_1.5_vbr_m3.mp3";
    for (const std::string& path : {vbr_->path, vbri}) {
        SCOPED_TRACE(path);
        ReaderSession session(testaudio::ReadFileBytes(path));
        ASSERT_EQ(session.openResult, 0);
        const std::vector<float> whole = session.ReadAll();
        ASSERT_GT(whole.size(), 2u * 5000);
        EXPECT_EQ(session.reader->Seek(0), 0);
        std::vector<float> block(2 * 5000);
        ASSERT_EQ(session.reader->Read(block.data(), 5000), 5000);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), whole.begin())) << "after the end";
        // This second jump starts 5000 frames into the stream, not at its end, so decoding is
        // interrupted midway.
        EXPECT_EQ(session.reader->Seek(0), 0);
        EXPECT_EQ(session.ReadAll(), whole) << "part-way";
    }
    // The loop only shows that passes agree with each other; this shows that the first one was
    // right.
    EXPECT_TRUE(StartsWithThenSilence(ReaderSession(vbr_->bytes).ReadAll(), Reference(*vbr_)));
}

TEST_F(ReaderTest, SeekToTheEndGivesNothingThenSilence) {
    for (const bool readToTheEndFirst : {false, true}) {
        SCOPED_TRACE(readToTheEndFirst);
        ReaderSession session(cbr_->bytes);
        ASSERT_EQ(session.openResult, 0);
        // The announced count of a file without a header is an estimate; the end is where decoding ends.
        const int64_t end = static_cast<int64_t>(Reference(*cbr_).size()) / 2;
        std::vector<float> block(2000, 1.0f);
        if (readToTheEndFirst) session.ReadAll();
        ASSERT_EQ(session.reader->Seek(end), end);
        // The end is reported once by a short read, here of 0 frames because nothing is left.
        // Later reads return full blocks of silence.
        EXPECT_EQ(session.reader->Read(block.data(), 1000), 0);
        EXPECT_EQ(session.reader->Read(block.data(), 1000), 1000);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
    }
}

TEST_F(ReaderTest, GrowingTheBlockKeepsWhatWasBuffered) {
    const std::vector<float> reference = Reference(*cbr_);
    ReaderSession session(cbr_->bytes);
    ASSERT_EQ(session.openResult, 0);
    std::vector<float> small(200);
    ASSERT_EQ(session.reader->Read(small.data(), 100), 100);  // one decoded frame; the rest stays buffered
    std::vector<float> big(2 * 20000);
    // The request is far larger than the first one, yet it must continue at frame 100, which is
    // float 200 of the reference.
    ASSERT_EQ(session.reader->Read(big.data(), 20000), 20000);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), reference.begin() + 100 * 2));
}

TEST_F(ReaderTest, ReadAndSeekWithoutAnOpenStreamDoNothing) {
    // No stream has been opened yet: Read gives 0, Seek gives -1, and closing twice is no error.
    ReaderSession session;
    std::vector<float> block(100, 1.0f);
    EXPECT_EQ(session.reader->Read(block.data(), 50), 0);
    EXPECT_EQ(session.reader->Seek(10), -1);
    EXPECT_EQ(session.reader->Close(), 0);
    EXPECT_EQ(session.reader->Close(), 0);
    EXPECT_EQ(session.reader->Reserved(nullptr), 1);

    // A closed reader can be opened. Reads without a buffer or with a count of zero or less then
    // give 0, and closing brings back the unopened behaviour.
    ASSERT_EQ(session.Open(cbr_->bytes), 0);
    EXPECT_EQ(session.reader->Read(nullptr, 10), 0);
    EXPECT_EQ(session.reader->Read(block.data(), 0), 0);
    EXPECT_EQ(session.reader->Read(block.data(), -5), 0);
    EXPECT_EQ(session.reader->Close(), 0);
    EXPECT_EQ(session.reader->Read(block.data(), 50), 0);
    EXPECT_EQ(session.reader->Seek(0), -1);
}

TEST_F(ReaderTest, OpeningAgainReplacesTheFirstStream) {
    const std::vector<float> reference = Reference(*cbr_);
    ReaderSession session(vbr_->bytes);
    ASSERT_EQ(session.openResult, 0);
    std::vector<float> block(2 * 3000);
    // Reading part of the first stream gives the reader decoder state and samples that must not
    // leak into the second.
    session.reader->Read(block.data(), 3000);
    ASSERT_EQ(session.Open(cbr_->bytes), 0);
    EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(), reference));
}

TEST_F(ReaderTest, AnswersItsInterfacesOnly) {
    ReaderSession session;
    void* object = nullptr;
    EXPECT_EQ(session.reader->QueryInterface(kIAudioFileReaderId, &object), kResultOk);
    EXPECT_EQ(object, static_cast<IAudioFileReader*>(session.reader.get()));
    // A successful query adds a reference, which has to be given back here.
    static_cast<IAudioFileReader*>(object)->Release();
    EXPECT_EQ(session.reader->QueryInterface(kIUnknownBaseId, &object), kResultOk);
    static_cast<IAudioFileReader*>(object)->Release();
    // Starts as a non-null pointer, so the check below proves that a refused query clears it.
    object = &session;
    EXPECT_EQ(session.reader->QueryInterface(kIAudioFileWriterId, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    // Nobody could hold a reference without a place for it, as with every other object.
    EXPECT_EQ(session.reader->QueryInterface(kIAudioFileReaderId, nullptr), kNoInterface);
}

}  // namespace
