/*
 * Runs the decoder over streams made by lame, a corpus file and hand-damaged bytes, and compares
 * the samples exactly with a reference decode of the same MP3. Most tests open a decoder, analyse
 * the start of the stream with Init, then let DecodeFrom feed it in small chunks until nothing
 * more comes out. Header frames that carry counts or a length record are put in front of plain
 * audio to check duration, trimming and reset. The last tests need no stream: they call the seek
 * arithmetic and the trim window directly with numbers that can be worked out by hand.
 */
#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "codec/frame_header.h"
#include "codec/length_info_record.h"
#include "codec/trim_window.h"
#include "codec/vbr_header.h"
#include "tests/support/generated_audio.h"

namespace {

using namespace codec;
using testaudio::TempDir;

constexpr int32_t kChunkByteCount = 1024;  // what the reader hands over per step
constexpr int32_t kOutputCapacity = 12000;

// Owns one decoder handle for a scope. If opening failed, the destructor passes a null handle,
// which CloseDecoder refuses with a status.
struct OpenedDecoder {
    DecoderHandle handle = nullptr;
    OpenedDecoder() { EXPECT_EQ(OpenDecoder(&handle), kDecoderOk); }
    ~OpenedDecoder() { CloseDecoder(handle); }
};

// Only the first 4096 bytes at most are offered for analysis, but the full size is passed along: a
// stream of 10000 bytes gives a probe of 4096 and a total of 10000. The total is what a duration
// without header counts is worked out from.
int32_t Init(DecoderHandle handle, const std::vector<uint8_t>& bytes, bool probing = true) {
    const int32_t probeByteCount = static_cast<int32_t>(std::min<size_t>(bytes.size(), 4096));
    return InitDecoder(handle, bytes.data(), probeByteCount, static_cast<uint32_t>(bytes.size()), probing);
}

// Feeds the bytes from `start` the way the reader does: up to 1024 at a time, one byte
// further when nothing is taken, until the facility reports the end.
std::vector<float> DecodeFrom(DecoderHandle handle, const std::vector<uint8_t>& bytes, size_t start = 0,
                              size_t maxSampleCount = SIZE_MAX) {
    std::vector<float> samples;
    std::vector<float> output(kOutputCapacity);
    size_t position = start;
    bool endSignalled = false;
    // The limit is looked at between calls, so the result can run past it by up to one call's
    // output.
    while (samples.size() < maxSampleCount) {
        // The end is signalled once, when the last byte has been taken. The loop then goes on with
        // chunks of 0 bytes to collect what the decoder still holds.
        if (position >= bytes.size() && !endSignalled) {
            SignalEndOfInput(handle);
            endSignalled = true;
        }
        const int32_t chunk = static_cast<int32_t>(std::min<size_t>(kChunkByteCount, bytes.size() - position));
        int32_t consumed = 0, produced = 0;
        const int32_t status =
            DecodeFrame(handle, bytes.data() + position, chunk, &consumed, output.data(), kOutputCapacity, &produced);
        EXPECT_LE(produced, kMaxFrameSampleCount);
        samples.insert(samples.end(), output.begin(), output.begin() + produced);
        // Nothing taken and nothing produced means one of two things. After an error, or with an
        // empty chunk at the end, decoding is over; otherwise the position moves one byte so that
        // the loop cannot stand still. As an empty chunk breaks first, the position never passes
        // the end of the data.
        if (consumed == 0 && produced == 0) {
            if (status != kDecoderOk || chunk == 0) break;
            ++position;
        }
        position += static_cast<size_t>(consumed);
    }
    return samples;
}

// The name holds only rate and channels, so a second call with the same two overwrites the first
// file in that folder.
std::string MakeWav(const TempDir& dir, int32_t rate, int32_t channels, int32_t frameCount) {
    const std::string wav = dir.File("in-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
    testaudio::WriteToneWav(wav, rate, channels, frameCount);
    return wav;
}

// Needs the lame program. A failed run is reported with its options, but the path is returned all
// the same and the test goes on.
std::string Lame(const TempDir& dir, const std::string& wav, const std::string& options, const std::string& name) {
    const std::string mp3 = dir.File(name);
    EXPECT_TRUE(testaudio::Run("lame --quiet " + options + " " + wav + " " + mp3)) << options;
    return mp3;
}

TEST(DecoderTest, ConstantBitRateStreamsDecodeAsTheLibraryDoesAndReportTheirFormat) {
    struct Case {
        int32_t rate, channels, bitRateKbps;
    };
    const Case cases[] = {{44100, 2, 128}, {48000, 1, 64}, {22050, 2, 64}, {8000, 1, 16}, {11025, 2, 32}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
        // With -t lame writes no Xing or Info frame, so the stream begins with audio. That is why
        // both header flags are expected to be 0 below.
        const std::string mp3 = Lame(dir, MakeWav(dir, c.rate, c.channels, c.rate / 2),
                                     "-t --cbr -b " + std::to_string(c.bitRateKbps), "cbr.mp3");
        const std::vector<uint8_t> bytes = testaudio::ReadFileBytes(mp3);
        OpenedDecoder decoder;
        ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
        const StreamInfo info = GetStreamInfo(decoder.handle);
        EXPECT_EQ(info.bitRate, c.bitRateKbps * 1000);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.decodedChannels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        // Bytes divided by bytes per second: 8000 bytes at 64 kbit/s are 8000 / 8000 * 1000 = 1000
        // ms. The expectation is computed in float and cut to an integer last; another order or
        // double could differ by one millisecond.
        EXPECT_EQ(info.durationMs, static_cast<int32_t>(static_cast<float>(bytes.size()) /
                                                        (static_cast<float>(c.bitRateKbps * 1000) / 8.0f) * 1000.0f));
        EXPECT_EQ(info.vbrHeader, 0);
        EXPECT_EQ(info.lengthInfo, 0);
        const testaudio::Decoded reference = testaudio::ReferenceDecode(mp3);
        // Compares every float for equality, without a tolerance.
        EXPECT_EQ(DecodeFrom(decoder.handle, bytes), reference.samples);
        EXPECT_TRUE(IsAtEnd(decoder.handle));
    }
}

TEST(DecoderTest, XingFrameGivesTheDurationAndIsNotPlayed) {
    TempDir dir;
    const std::string mp3 = Lame(dir, MakeWav(dir, 44100, 2, 44100), "-V 4", "vbr.mp3");
    std::vector<uint8_t> bytes = testaudio::ReadFileBytes(mp3);
    const auto header = ParseFrameHeader(bytes.data(), bytes.size());
    ASSERT_TRUE(header);
    // The tag lies directly behind the side information, whose length depends on the MPEG version
    // and the channel mode, so the offset comes from the parsed header.
    const uint8_t* tag = bytes.data() + header->SideInfoEndOffset();
    ASSERT_EQ(std::memcmp(tag, "Xing", 4), 0);
    // After the four letters come four bytes of flags, then the frame count with its highest byte
    // first.
    const uint32_t frameCount = uint32_t{tag[8]} << 24 | uint32_t{tag[9]} << 16 | uint32_t{tag[10]} << 8 | tag[11];

    bytes.resize(bytes.size() + 100000, 0);  // the header's counts, not the stream's size, decide
    OpenedDecoder decoder;
    ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
    const StreamInfo info = GetStreamInfo(decoder.handle);
    EXPECT_EQ(info.xingHeader, 1);
    EXPECT_EQ(info.vbrHeader, 1);
    EXPECT_EQ(info.vbriHeader, 0);
    // An MPEG-1 Layer III frame holds 1152 samples per channel, so 100 frames would be 100 * 1152
    // / 44100 s, or 2612 ms.
    EXPECT_EQ(info.durationMs, static_cast<int32_t>(static_cast<float>(frameCount) * 1152.0f / 44100.0f * 1000.0f));
    // The reference is made from the file without the added zeros, so they must not yield any
    // samples either.
    EXPECT_EQ(DecodeFrom(decoder.handle, bytes), testaudio::ReferenceDecode(mp3).samples);
}

// The library plays a VBRI frame as audio; it is dropped after a restart as well, as a Xing frame is.
TEST(DecoderTest, VbriFrameOutputIsDroppedOnEveryPass) {
    const std::string path = std::string(MP3_CORPUS_DIR) + "/files/lazka_stereo_44k_fhg_1.5_vbr_m3.mp3";
    const std::vector<uint8_t> bytes = testaudio::ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    OpenedDecoder decoder;
    ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
    const StreamInfo info = GetStreamInfo(decoder.handle);
    EXPECT_EQ(info.vbriHeader, 1);
    EXPECT_EQ(info.vbrHeader, 1);
    const std::vector<float> reference = testaudio::ReferenceDecode(path).samples;
    // One stereo frame is 1152 * 2 = 2304 samples. The reference must be longer than that, or the
    // iterator arithmetic below would leave the vector.
    ASSERT_GT(reference.size(), 2304u);
    const std::vector<float> first = DecodeFrom(decoder.handle, bytes);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), reference.begin() + 2304, reference.end()));
    EXPECT_EQ(first.size(), reference.size() - 2304);
    // The second pass must drop the frame again and match the first sample for sample, which also
    // shows that nothing is left over in the decoder from the first pass.
    ASSERT_EQ(ResetDecoder(decoder.handle), kDecoderOk);
    EXPECT_EQ(DecodeFrom(decoder.handle, bytes), first);
}

// What the writer's files rely on: the record trims the delay and the padding exactly.
TEST(DecoderTest, LengthInfoRecordTrimsToTheExactLength) {
    struct Case {
        int32_t rate, channels, bitRateKbps, sourceFrameCount;
    };
    const Case cases[] = {{44100, 2, 128, 44433}, {22050, 1, 32, 10000}, {8000, 1, 8, 100}, {48000, 2, 320, 3000}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.sourceFrameCount << " frames");
        const std::string mp3 = Lame(dir, MakeWav(dir, c.rate, c.channels, c.sourceFrameCount),
                                     "-t --cbr -b " + std::to_string(c.bitRateKbps), "plain.mp3");
        std::vector<uint8_t> audio = testaudio::ReadFileBytes(mp3);
        // The header frame is derived from the audio's own bytes and carries the skip of 1105 and
        // the source length. The lame file itself has no such frame, so its plain decode serves as
        // the untrimmed reference.
        std::vector<uint8_t> bytes = testaudio::HeaderFrame(audio, 1105, static_cast<uint32_t>(c.sourceFrameCount), 0);
        bytes.insert(bytes.end(), audio.begin(), audio.end());

        OpenedDecoder decoder;
        ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
        EXPECT_EQ(GetStreamInfo(decoder.handle).lengthInfo, 1);
        // Finding the record does not trim by itself: trimming is switched on after InitDecoder
        // and before the first frame is decoded.
        ASSERT_EQ(EnableLengthInfo(decoder.handle, 1), kDecoderOk);
        const std::vector<float> trimmed = DecodeFrom(decoder.handle, bytes);
        const std::vector<float> reference = testaudio::ReferenceDecode(mp3).samples;
        // The record counts sample frames, the vectors count samples, so both numbers are
        // multiplied by the channels. For 44433 stereo frames, 2210 samples are skipped and 88866
        // kept. The 8000 Hz case wants only 100 frames: with 576 per MP3 frame, 47 come from the
        // second and 53 from the third.
        const size_t skipped = size_t{1105} * static_cast<size_t>(c.channels);
        const size_t length = static_cast<size_t>(c.sourceFrameCount * c.channels);
        ASSERT_GE(reference.size(), skipped + length);
        EXPECT_EQ(trimmed.size(), length);
        EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), reference.begin() + static_cast<ptrdiff_t>(skipped)));

        // Without trimming the header frame still plays nothing.
        OpenedDecoder untrimmed;
        ASSERT_EQ(Init(untrimmed.handle, bytes), kDecoderOk);
        EXPECT_EQ(DecodeFrom(untrimmed.handle, bytes), reference);
    }
}

TEST(DecoderTest, OnlyAStrictlyValidRecordInAHeaderFrameCounts) {
    TempDir dir;
    const std::string mp3 = Lame(dir, MakeWav(dir, 44100, 2, 20000), "-t --cbr -b 128", "plain.mp3");
    const std::vector<uint8_t> audio = testaudio::ReadFileBytes(mp3);
    struct Case {
        const char* what;
        size_t index;  // byte of the header frame to change
        uint8_t value;
    };
    // In an MPEG-1 stereo frame the header takes 4 bytes and the side information 32, so the tag
    // starts at 36 and index 10 lies inside the side information. The record starts 52 bytes after
    // the tag.
    const Case cases[] = {
        {"record delay high byte", 36 + 52 + 1, 0x03},
        {"record byte 7", 36 + 52 + 7, 0x01},
        {"record crc", 36 + 52 + 9, 0x00},
        {"side information not zero", 10, 0x01},
        {"no tag", 36, 'X' + 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = testaudio::HeaderFrame(audio, 1105, 20000, 0);
        // If the byte already has the wanted value, the next higher one is written, so each case
        // really changes the frame.
        bytes[c.index] = bytes[c.index] == c.value ? static_cast<uint8_t>(c.value + 1) : c.value;
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        OpenedDecoder decoder;
        // A damaged record does not make the stream undecodable: InitDecoder still succeeds and
        // only the length information is missing.
        ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk) << c.what;
        EXPECT_EQ(GetStreamInfo(decoder.handle).lengthInfo, 0) << c.what;
    }
    // A known record with an unknown length asks for no trimming.
    for (const uint32_t length : {0u, kLengthUnknown}) {
        std::vector<uint8_t> bytes = testaudio::HeaderFrame(audio, 1105, length, 0);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        OpenedDecoder decoder;
        ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
        EXPECT_EQ(GetStreamInfo(decoder.handle).lengthInfo, 0) << length;
    }
}

TEST(DecoderTest, ResetStartsOverAtTheFirstFrameAndForgetsTheTrim) {
    TempDir dir;
    const std::string mp3 = Lame(dir, MakeWav(dir, 44100, 2, 30000), "-t --cbr -b 128", "plain.mp3");
    const std::vector<uint8_t> audio = testaudio::ReadFileBytes(mp3);
    std::vector<uint8_t> bytes = testaudio::HeaderFrame(audio, 1105, 30000, 0);
    // Remembered before the audio is appended, as it is the offset of the first audio frame.
    const size_t headerByteCount = bytes.size();
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    OpenedDecoder decoder;
    ASSERT_EQ(Init(decoder.handle, bytes), kDecoderOk);
    EnableLengthInfo(decoder.handle, 1);
    const std::vector<float> whole = DecodeFrom(decoder.handle, bytes);
    // 30000 stereo frames are 60000 samples, so the window was in force on the first pass.
    ASSERT_EQ(whole.size(), 60000u);

    ASSERT_EQ(ResetDecoder(decoder.handle), kDecoderOk);
    // The end state reached by the first pass must be gone, or decoding again would stop at once.
    EXPECT_FALSE(IsAtEnd(decoder.handle));
    EXPECT_EQ(DecodeFrom(decoder.handle, bytes), whole) << "the record is met anew";

    // From the first audio frame on, the window is unknown: delay and padding come through.
    ASSERT_EQ(ResetDecoder(decoder.handle), kDecoderOk);
    // Trimming was enabled before, but the reset dropped the window and this start passes over the
    // frame that would set it again. The full reference is therefore expected, 1105 leading frames
    // included.
    EXPECT_EQ(DecodeFrom(decoder.handle, bytes, headerByteCount), testaudio::ReferenceDecode(mp3).samples);
}

TEST(DecoderTest, ResyncsOverJunkAndDropsACutOffLastFrame) {
    TempDir dir;
    const std::string mp3 = Lame(dir, MakeWav(dir, 44100, 1, 20000), "-t --cbr -b 64", "plain.mp3");
    const std::vector<uint8_t> audio = testaudio::ReadFileBytes(mp3);
    const std::vector<float> reference = testaudio::ReferenceDecode(mp3).samples;
    // The stream has no header frame in front, so the first bytes are an audio frame whose length
    // tells how much to cut off.
    const int32_t frameByteCount = ParseFrameHeader(audio.data(), audio.size())->FrameByteCount();

    // Junk in front, with a false sync word in it.
    std::vector<uint8_t> bytes = {0x00, 0xFF, 0xFB, 0x12, 0x34, 0xFF, 0x00, 0x55};
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    OpenedDecoder front;
    ASSERT_EQ(Init(front.handle, bytes), kDecoderOk);
    EXPECT_EQ(DecodeFrom(front.handle, bytes), reference);

    // A cut-off last frame gives nothing.
    bytes.assign(audio.begin(), audio.end() - frameByteCount / 2);
    OpenedDecoder cut;
    ASSERT_EQ(Init(cut.handle, bytes), kDecoderOk);
    const std::vector<float> shorter = DecodeFrom(cut.handle, bytes);
    // The stream is mono, so one lost MPEG-1 frame is exactly 1152 samples. Everything before it
    // must be unchanged.
    EXPECT_EQ(shorter.size(), reference.size() - 1152);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), reference.begin()));
}

TEST(DecoderTest, RefusesWhatItCannotDecode) {
    std::vector<uint8_t> noise(4096);
    uint32_t state = 12345;
    for (uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
    }
    noise[0] = 'R';  // no frame: noise that never holds two frames in a row
    OpenedDecoder decoder;
    const std::vector<uint8_t> zeros(4096, 0);
    EXPECT_NE(Init(decoder.handle, zeros), kDecoderOk);
    // One byte more than the largest probe allowed, to test the limit at its edge.
    const std::vector<uint8_t> big(kMaxProbeByteCount + 1, 0);
    EXPECT_NE(InitDecoder(decoder.handle, big.data(), static_cast<int32_t>(big.size()), 0, true), kDecoderOk);
    EXPECT_NE(InitDecoder(decoder.handle, zeros.data(), 0, 0, true), kDecoderOk);

    // Before a successful InitDecoder nothing decodes.
    float output[kOutputCapacity];
    // Set to -1 so that the zeros checked below must have been written by the refused call.
    // Callers such as DecodeFrom add these counts to a position and must not see stale values.
    int32_t consumed = -1, produced = -1;
    EXPECT_NE(DecodeFrame(decoder.handle, zeros.data(), 100, &consumed, output, kOutputCapacity, &produced),
              kDecoderOk);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(produced, 0);
}

// Functions with a status report failure on a null handle, and those that return a value give an
// empty one: no channels, not at the end, offset 0.
TEST(DecoderTest, NullHandlesAreRefused) {
    EXPECT_NE(OpenDecoder(nullptr), kDecoderOk);
    const uint8_t byte = 0;
    EXPECT_NE(InitDecoder(nullptr, &byte, 1, 1, true), kDecoderOk);
    EXPECT_EQ(GetStreamInfo(nullptr).channels, 0);
    EXPECT_NE(EnableLengthInfo(nullptr, 1), kDecoderOk);
    float output[4];
    int32_t consumed = 0, produced = 0;
    EXPECT_NE(DecodeFrame(nullptr, &byte, 1, &consumed, output, 4, &produced), kDecoderOk);
    EXPECT_FALSE(IsAtEnd(nullptr));
    EXPECT_NE(SignalEndOfInput(nullptr), kDecoderOk);
    EXPECT_EQ(SeekPointForPercent(nullptr, 50), 0u);
    EXPECT_NE(ResetDecoder(nullptr), kDecoderOk);
    EXPECT_NE(CloseDecoder(nullptr), kDecoderOk);
}

TEST(SeekPointTest, XingTableInterpolatesBetweenEntries) {
    VbrHeader vbr;
    std::array<uint8_t, VbrHeader::kXingTocEntryCount> toc;
    // Entries rise by 2 up to index 50 and jump by 20 after it: entry 50 is 100, entry 51 is 122
    // and entry 99 is 218. The uneven step makes a plain proportional answer fail, and the largest
    // value still fits a byte.
    for (int i = 0; i < 100; ++i) toc[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 2 + (i > 50 ? 20 : 0));
    vbr.xingToc = toc;
    const std::optional<VbrHeader> header = vbr;
    struct Case {
        float percent;
        double position;  // in 1/256 of the data
    };
    // 50.5 lies halfway between 100 and 122, so 111, or byte 111000 of 256000. After the last
    // entry the table is taken to end at 256: 99.5 gives 218 + 19 = 237. Values above 100 count as
    // 100; negative ones and NaN give the start.
    const Case cases[] = {
        {0, 0},  {50, 100}, {50.5f, 100 + 0.5f * 22}, {99.5f, 218 + 0.5f * 38}, {100, 256}, {150, 256},
        {-3, 0}, {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SeekOffsetForPercent(header, c.percent, 256000, 0, 0, 1152, 44100),
                  static_cast<uint32_t>(256000.0 * c.position / 256.0))
            << c.percent;
}

TEST(SeekPointTest, WithoutATableTheBitRateDecidesAndTheDataLengthLimits) {
    EXPECT_EQ(SeekOffsetForPercent(std::nullopt, 50, 1280000, 80000, 128000, 1152, 44100), 640000u);
    EXPECT_EQ(SeekOffsetForPercent(std::nullopt, 100, 1280000, 90000, 128000, 1152, 44100), 1280000u);
    VbrHeader vbri;
    vbri.kind = VbrHeader::Kind::kVbri;
    vbri.vbriFramesPerEntry = 10;
    vbri.vbriEntryByteCounts = {1000, 3000, 2000};
    // Playing time covered by one table entry: 10 frames of 1152 samples, about 261 ms.
    const float entryMs = 10 * 1152 * 1000.0f / 44100.0f;
    // Half of three entries is one and a half: the first 1000 bytes plus half of 3000 make 2500.
    // The tolerance of one byte is for float rounding.
    EXPECT_NEAR(SeekOffsetForPercent(vbri, 50, 6000, 3 * entryMs, 0, 1152, 44100), 2500.0, 1.0);
    // The entries add up to 6000 bytes, but only 5000 are there, so the data length limits this
    // path too.
    EXPECT_EQ(SeekOffsetForPercent(vbri, 100, 5000, 3 * entryMs, 0, 1152, 44100), 5000u);
}

TEST(TrimWindowTest, ALaterRecordWithASmallerTotalEndsTheOutput) {
    TrimWindow window;
    window.Set(0, 3000);
    std::vector<float> samples(1152 * 2);
    // 1152 frames are below the total of 3000, so the block comes back whole. The count is in
    // samples, two per frame.
    EXPECT_EQ(window.Apply(samples.data(), static_cast<int32_t>(samples.size()), 2), 1152 * 2);
    window.Set(0, 1000);  // below the 1152 frames already delivered
    // 1000 minus the 1152 already delivered must count as nothing left; an unsigned difference
    // would wrap to a huge remainder. The repeated call shows that the window stays closed.
    EXPECT_EQ(window.Apply(samples.data(), static_cast<int32_t>(samples.size()), 2), 0);
    EXPECT_EQ(window.Apply(samples.data(), static_cast<int32_t>(samples.size()), 2), 0);
}

// Feeds numbered blocks through a window and checks which frame each block begins with after
// trimming, and how many frames come through in all.
TEST(TrimWindowTest, DropsTheSkipAndStopsAtTheTotal) {
    struct Case {
        const char* what;
        uint32_t skip, total;
        int32_t blockFrameCount, blockCount;
        std::vector<int32_t> keptFirstFrames;  // first frame index kept per block, -1 for none
        uint32_t expectedFrameCount;
    };
    // In the second case block 0 is dropped whole and leaves 1105 - 576 = 529 to skip, so block 1
    // keeps frames 529 to 575. Those 47 and 453 from block 2 make 500, and block 3 gives nothing.
    // In the third case frames 529 to 568 of block 1 are all 40. A total of 0 means unknown: the
    // skip is not applied either, and both blocks pass in full.
    const Case cases[] = {
        {"skip inside the first block", 1105, 3000, 1152, 5, {1105, 0, 0, 0, -1}, 3000},
        {"skip across blocks", 1105, 500, 576, 4, {-1, 529, 0, -1}, 500},
        {"end in the block where the skip ends", 1105, 40, 576, 3, {-1, 529, -1}, 40},
        {"unknown total", 1105, 0, 1152, 2, {0, 0}, 2304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrimWindow window;
        window.Set(c.skip, c.total);
        uint32_t frameCount = 0;
        for (int32_t block = 0; block < c.blockCount; ++block) {
            std::vector<float> samples(static_cast<size_t>(c.blockFrameCount) * 2);
            // Both samples of a frame hold the frame's index, so after trimming the first value
            // tells where the kept part began.
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i / 2);
            // Apply is called only on an active window; otherwise the block counts as kept in
            // full, which is the path of the unknown total.
            const int32_t kept = window.Active() ? window.Apply(samples.data(), static_cast<int32_t>(samples.size()), 2)
                                                 : static_cast<int32_t>(samples.size());
            const int32_t expectedFirst = c.keptFirstFrames[static_cast<size_t>(block)];
            if (expectedFirst < 0) {
                EXPECT_EQ(kept, 0) << block;
            } else {
                ASSERT_GT(kept, 0) << block;
                // Apply moves the kept samples to the front of the buffer. Both channels are
                // checked because a cut at an odd sample would pair the right channel of one frame
                // with the left of the next.
                EXPECT_EQ(samples[0], static_cast<float>(expectedFirst)) << block;
                EXPECT_EQ(samples[1], static_cast<float>(expectedFirst)) << block;
            }
            frameCount += static_cast<uint32_t>(kept / 2);
        }
        EXPECT_EQ(frameCount, c.expectedFrameCount);
    }
}

}  // namespace
