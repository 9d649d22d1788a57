/*
 * Tests the encoder through its public calls, from opening a handle to patching the header frame
 * at the end. EncodeAll is the usual path: it opens an encoder, enables the length information
 * before the first Encode, feeds the samples, drains, and copies the patch into the collected
 * stream. WalkFrames then splits that stream into frames, so that tests can compare the header
 * frame's fields with what really follows it. Other tests call the encoder directly to check
 * refused settings, chosen formats, block sizes and the order of calls. One test decodes the
 * stream with mpg123 to confirm where the audio starts.
 */
#include "codec/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_versions.h"
#include "codec/encoded_sample_rate.h"
#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/length_info_record.h"
#include "codec/vbr_header.h"
#include "tests/support/mpg123_decode.h"
#include "tests/support/test_signal.h"

namespace {

using namespace codec;

constexpr uint32_t kWriterCapacity = 4096;

struct Config {
    int32_t inputRate;
    int32_t bitRate;
    int32_t channelCount;
    // An integer and not a bool because the encoder takes it as one; the refusal test passes 2
    // here to see it turned down.
    int32_t highQuality;
};

struct Encoded {
    std::vector<uint8_t> stream;
    // Holds the sizes of the calls that produced bytes; calls that only took input in are left
    // out. The sizes add up to the stream's size, so they mark where each call's output starts.
    std::vector<uint32_t> callByteCounts;
    EncoderFormat format;
    int32_t encodeCalls = 0;
};

// Owns one encoder for the length of a scope, so that an ASSERT leaving the test early still
// closes it. A constructor cannot return a result, so the outcome of opening is kept and each test
// checks status() before it uses get(), which is null after a refusal.
class ScopedEncoder {
public:
    explicit ScopedEncoder(const Config& c) {
        status_ = OpenEncoder(&handle_, c.inputRate, c.bitRate, c.channelCount, c.highQuality, kEncoderFixedBitRate);
    }
    ~ScopedEncoder() {
        if (handle_) CloseEncoder(handle_);
    }
    EncoderHandle get() const { return handle_; }
    int32_t status() const { return status_; }

private:
    EncoderHandle handle_ = nullptr;
    int32_t status_ = kEncoderFailed;
};

// Drives the encoder the way the writer does: whole blocks of the needed count, then the drain, then the patch.
Encoded EncodeAll(const Config& config, std::vector<float> samples, uint32_t capacity = kWriterCapacity) {
    Encoded result;
    ScopedEncoder encoder(config);
    EXPECT_EQ(encoder.status(), kEncoderOk);
    // Without a handle there is nothing to drive. The stream stays empty and the EXPECT above has
    // already marked the test as failed.
    if (!encoder.get()) return result;
    result.format = GetEncoderFormat(encoder.get());
    // Has to come before the first Encode call, after which the encoder refuses it.
    EXPECT_EQ(EnableEncoderLengthInfo(encoder.get(), 1), kEncoderOk);
    uint32_t needed = 0;
    EXPECT_EQ(GetEncoderBlockSize(encoder.get(), &needed), kEncoderOk);
    std::vector<uint8_t> output(capacity);
    size_t position = 0;
    for (;;) {
        // Whole blocks while they last; the rest, then nothing, is the drain.
        const size_t remaining = samples.size() - position;
        // With 6000 samples and a need that stays at 2304, the calls offer 2304, 2304, 1392 and
        // then 0. The need is read afresh each round because Encode updates it.
        const uint32_t offered = remaining >= needed ? needed : static_cast<uint32_t>(remaining);
        uint32_t count = offered;
        uint32_t byteCount = 0;
        ++result.encodeCalls;
        // The count goes in as the samples offered and comes back as the samples not taken. A call
        // that offers nothing passes null with a count of 0, which is how the drain is asked for.
        EXPECT_EQ(Encode(encoder.get(), offered ? samples.data() + position : nullptr, &count, &needed, capacity,
                         output.data(), &byteCount),
                  kEncoderOk);
        // Advances by what was taken only, so samples the encoder left are offered again in the
        // next round.
        position += offered - count;
        if (byteCount > 0) {
            result.callByteCounts.push_back(byteCount);
            result.stream.insert(result.stream.end(), output.begin(), output.begin() + byteCount);
        }
        // Both conditions are needed. No bytes after offered input only means the encoder is still
        // buffering, and bytes without input mean the drain may hold more than one call could
        // return.
        if (offered == 0 && byteCount == 0) break;
    }
    // Given the header frame's size so that its bytes stay out of the checksum. That is why the
    // CRC can be computed before the patch changes the header frame, and it has to be, since the
    // patch carries the value.
    LameMusicCrc musicCrc(result.format.headerFrameByteCount);
    musicCrc.Update(result.stream.data(), result.stream.size());
    LengthInfoPatch* patch = nullptr;
    EXPECT_EQ(GetLengthInfoPatch(encoder.get(), musicCrc.Value(), &patch), kEncoderOk);
    if (patch) {
        // The copy below writes into the stream in place, so the patch has to end within the bytes
        // already there.
        EXPECT_LE(patch->offset + patch->byteCount, static_cast<int64_t>(result.stream.size()));
        std::memcpy(result.stream.data() + patch->offset, patch->bytes, static_cast<size_t>(patch->byteCount));
        FreeLengthInfoPatch(patch);
    }
    return result;
}

struct FrameWalk {
    std::vector<FrameHeader> headers;
    std::vector<size_t> offsets;
    // Stays false when the walk stops early at bytes that are no frame, and also when fewer bytes
    // than a frame header are left over at the end.
    bool clean = false;  // every byte belongs to a frame
};

FrameWalk WalkFrames(const std::vector<uint8_t>& stream) {
    FrameWalk walk;
    size_t offset = 0;
    while (offset + kFrameHeaderByteCount <= stream.size()) {
        const auto header = ParseFrameHeader(stream.data() + offset, stream.size() - offset);
        // A length of 0 would leave the offset where it is and the loop would never end, so it
        // counts as a failed walk. The frames found so far are still returned.
        if (!header || header->FrameByteCount() == 0) return walk;
        walk.headers.push_back(*header);
        walk.offsets.push_back(offset);
        offset += static_cast<size_t>(header->FrameByteCount());
    }
    // The last frame's length may also carry the offset past the end. A stream cut inside its last
    // frame is therefore not clean, although that frame is in the lists.
    walk.clean = offset == stream.size();
    return walk;
}

uint32_t BigEndian32(const uint8_t* bytes) {
    // Each byte is widened before its shift, as a plain int could overflow when the top byte is
    // 0x80 or more. The bytes 00 00 01 00 give 256.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

std::string Describe(const Config& c) {
    return std::to_string(c.inputRate) + " Hz, " + std::to_string(c.bitRate) + " bit/s, " +
           std::to_string(c.channelCount) + " ch, hq " + std::to_string(c.highQuality);
}

// Pins the rate chosen for given settings. Bit rate and channel count decide whether the input
// rate can stay: 48000 Hz stereo is kept at 128000 bit/s but becomes 32000 Hz at 96000 bit/s. High
// quality can change the choice too, since the same 128000 then gives 44100 Hz. A result of 0
// means that no rate fits, as for stereo at 8000 bit/s. Six channels still get a rate here,
// although OpenEncoder refuses them.
TEST(EncodedSampleRateTest, KeepsOfferedInputRatesAndOtherwiseTakesTheDefault) {
    struct Case {
        int32_t inputRate, bitRate, channelCount;
        bool highQuality;
        int32_t expected;
    };
    const Case cases[] = {
        {44100, 128000, 2, false, 44100}, {32000, 128000, 2, false, 32000}, {48000, 128000, 2, false, 48000},
        {48000, 128000, 2, true, 44100},  {48000, 320000, 2, true, 48000},  {44100, 320000, 2, true, 44100},
        {48000, 96000, 2, false, 32000},  {44100, 96000, 2, false, 44100},  {44100, 56000, 2, false, 22050},
        {44100, 64000, 2, false, 24000},  {22050, 64000, 2, true, 24000},   {11025, 8000, 1, false, 11025},
        {44100, 8000, 1, false, 8000},    {96000, 18000, 1, false, 12000},  {12000, 18000, 1, false, 12000},
        {12000, 16000, 1, true, 11025},   {8000, 16000, 2, false, 8000},    {44100, 16000, 2, false, 8000},
        {44100, 8000, 2, false, 0},       {44100, 128000, 6, false, 44100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodedSampleRate(c.inputRate, c.bitRate, c.channelCount, c.highQuality), c.expected)
            << c.inputRate << " " << c.bitRate << " " << c.channelCount << " " << c.highQuality;
}

TEST(EncoderOpenTest, RefusesWhatItCannotEncodeExactly) {
    struct Case {
        const char* what;
        Config config;
        int32_t mode;
        // Rows that leave this out test something other than the quality, so they pass the
        // default.
        float vbrQuality = kEncoderDefaultVbrQuality;
    };
    // The limits are probed one step outside: 7999, 15999 and 320001 are refused here, while 8000
    // mono, 16000 stereo and 320000 are accepted in the test of the edges below. The rows by
    // quality use mode 1 with a bit rate of 0, those by average use mode 2.
    const Case cases[] = {
        {"no channels", {44100, 128000, 0, 0}, 0},
        {"three channels", {44100, 128000, 3, 0}, 0},
        {"six channels", {44100, 128000, 6, 0}, 0},
        {"zero bit rate", {44100, 0, 2, 0}, 0},
        {"mono below 8000", {44100, 7999, 1, 0}, 0},
        {"stereo below 16000", {44100, 15999, 2, 0}, 0},
        {"above 320000", {44100, 320001, 2, 0}, 0},
        {"negative bit rate", {44100, -128000, 2, 0}, 0},
        {"mode 3", {44100, 128000, 2, 0}, 3},
        {"zero input rate", {0, 128000, 2, 0}, 0},
        {"mode -1", {44100, 128000, 2, 0}, -1},
        {"quality below 0", {44100, 0, 2, 0}, 1, -0.001f},
        {"quality above 9.999", {44100, 0, 2, 0}, 1, 10.0f},
        {"quality not a number", {44100, 0, 1, 0}, 1, std::nanf("")},
        {"average below 8000", {44100, 7999, 2, 0}, 2},
        {"average above 320000", {44100, 320001, 2, 0}, 2},
        // MPEG-1 frames carry 32 kbit/s at least, MPEG-2 ones 160 at most: the library would change the average.
        {"average 8000 at 44100 Hz", {44100, 8000, 1, 0}, 2},
        {"average 320000 at 22050 Hz", {22050, 320000, 2, 0}, 2},
        {"six channels by quality", {44100, 0, 6, 0}, 1},
        {"negative input rate", {-44100, 128000, 2, 0}, 0},
        {"quality flag 2", {44100, 128000, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        // A pointer that is not null and is never followed. It shows that a refused open writes
        // null into the caller's handle and does not merely leave it as it was.
        EncoderHandle handle = reinterpret_cast<EncoderHandle>(0x1);
        EXPECT_NE(OpenEncoder(&handle, c.config.inputRate, c.config.bitRate, c.config.channelCount,
                              c.config.highQuality, c.mode, c.vbrQuality),
                  kEncoderOk)
            << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
    }
    // With no place to put the handle the call has to fail as well, so there is nothing to check
    // afterwards but the result.
    EXPECT_NE(OpenEncoder(nullptr, 44100, 128000, 2, 0, 0), kEncoderOk);
}

// The averages the program checks before it asks are the ones the encoder takes.
TEST(EncoderOpenTest, ByAverageItTakesExactlyTheRangeOfTheRatesMpegVersion) {
    for (const int32_t rate : EveryEncodedSampleRate()) {
        const std::optional<BitRateRange> range = AverageBitRateRange(rate);
        ASSERT_TRUE(range) << rate;
        for (const int32_t channelCount : {1, 2}) {
            // Probes both ends of the range and 1000 bit/s beyond each, the step between two whole
            // kbit/s values.
            for (const int32_t bitRate : {range->lowest - 1000, range->lowest, range->highest, range->highest + 1000}) {
                // Probes outside the encoder's overall limits are skipped, because they would be
                // refused whatever the sample rate is and would say nothing about this range.
                if (bitRate < kEncoderMinimumAverageBitRate || bitRate > kEncoderMaximumBitRate) continue;
                EncoderHandle handle = nullptr;
                const bool inRange = bitRate >= range->lowest && bitRate <= range->highest;
                // Comparing the two truth values checks both directions at once: an average in the
                // range has to open, one outside it has to be refused.
                EXPECT_EQ(OpenEncoder(&handle, rate, bitRate, channelCount, 0, kEncoderAverageBitRate) == kEncoderOk,
                          inRange)
                    << rate << " Hz, " << channelCount << " ch, " << bitRate << " bit/s";
                // The input already has an encoded rate, so by average the encoder has to keep it
                // and not pick another.
                EXPECT_TRUE(!handle || GetEncoderFormat(handle).outputSampleRate == rate);
                // Also reached with a null handle after a refusal, which CloseEncoder accepts and
                // answers with kEncoderOk.
                CloseEncoder(handle);
            }
        }
    }
    // One above 44100, so not a rate that can be encoded. Such a rate has no range at all, which
    // callers have to tell from a narrow one.
    EXPECT_FALSE(AverageBitRateRange(44101));
}

TEST(EncoderOpenTest, AcceptsTheEdgesOfTheBitRateRangesAndEncodesWhatItReports) {
    struct Case {
        Config config;
        int32_t outputRate, bitRate, quality, frameSampleCount;
    };
    // The request is not always what comes out. 18000 and 20000 bit/s both become 16000, and
    // 130000 becomes 128000, so callers have to read the format back. The output rate can lie
    // above the input's, as with 22050 Hz becoming 24000. Frames have 1152 samples per channel at
    // 44100 and 48000 Hz and 576 at 24000 Hz and below; quality is 2 when high quality is asked
    // for and 5 otherwise.
    const Case cases[] = {
        {{44100, 8000, 1, 0}, 8000, 8000, 5, 576},       {{44100, 320000, 1, 0}, 44100, 320000, 5, 1152},
        {{44100, 16000, 2, 0}, 8000, 16000, 5, 576},     {{48000, 320000, 2, 1}, 48000, 320000, 2, 1152},
        {{44100, 18000, 1, 0}, 12000, 16000, 5, 576},    {{44100, 20000, 2, 0}, 11025, 16000, 5, 576},
        {{44100, 130000, 2, 0}, 44100, 128000, 5, 1152}, {{22050, 64000, 2, 1}, 24000, 64000, 2, 576},
        {{1000, 128000, 2, 0}, 44100, 128000, 5, 1152},  {{768000, 32000, 1, 0}, 22050, 32000, 5, 576},
    };
    for (const Case& c : cases) {
        ScopedEncoder encoder(c.config);
        ASSERT_EQ(encoder.status(), kEncoderOk) << Describe(c.config);
        const EncoderFormat format = GetEncoderFormat(encoder.get());
        EXPECT_EQ(format.outputSampleRate, c.outputRate) << Describe(c.config);
        EXPECT_EQ(format.bitRate, c.bitRate) << Describe(c.config);
        EXPECT_EQ(format.quality, c.quality) << Describe(c.config);
        EXPECT_EQ(format.frameSampleCount, c.frameSampleCount) << Describe(c.config);
    }
}

TEST(EncoderBlockSizeTest, OffersWholeFramesAlsoWhenResampling) {
    struct Case {
        Config config;
        // Counts samples over all channels, not sample frames: 1152 stereo frames are 2304.
        uint32_t firstNeeded;
    };
    // When resampling, the need is one encoded frame's length converted to the input rate and
    // rounded up. From 44100 to 8000 Hz that is 576 x 44100 / 8000 = 3175.2, so 3176. From 96000
    // to 44100 Hz it is 1152 x 96000 / 44100 = 2507.8, so 2508 per channel and 5016 for stereo.
    const Case cases[] = {
        {{44100, 128000, 2, 0}, 2304}, {{44100, 128000, 1, 0}, 1152}, {{22050, 64000, 2, 0}, 1152},
        {{48000, 8000, 1, 0}, 3456},   {{44100, 8000, 1, 0}, 3176},   {{96000, 128000, 2, 1}, 5016},
        {{30000, 40000, 2, 0}, 2160},
    };
    for (const Case& c : cases) {
        ScopedEncoder encoder(c.config);
        ASSERT_EQ(encoder.status(), kEncoderOk) << Describe(c.config);
        const EncoderFormat format = GetEncoderFormat(encoder.get());
        uint32_t needed = 0;
        ASSERT_EQ(GetEncoderBlockSize(encoder.get(), &needed), kEncoderOk);
        EXPECT_EQ(needed, c.firstNeeded) << Describe(c.config);
        // After k blocks the input reaches exactly k frames at the encoded rate, never a sample more.
        std::vector<float> block;
        int64_t consumedFrames = 0;
        std::vector<uint8_t> output(kWriterCapacity);
        for (int64_t k = 1; k <= 40; ++k) {
            // Resized in each round, because the need varies when the rates do not divide evenly.
            // From 44100 to 8000 Hz, two encoded frames take 6351 input samples, so the second
            // block is 3175 after a first of 3176.
            block.assign(needed, 0.1f);
            uint32_t count = needed, byteCount = 0;
            ASSERT_EQ(Encode(encoder.get(), block.data(), &count, &needed, kWriterCapacity, output.data(), &byteCount),
                      kEncoderOk);
            // The whole block has to be taken, otherwise the sum of consumed frames below would be
            // wrong.
            ASSERT_EQ(count, 0u);
            consumedFrames += static_cast<int64_t>(block.size()) / c.config.channelCount;
            // Integer division drops the unfinished sample. After the first block from 44100 to
            // 8000 Hz, 3176 x 8000 / 44100 gives 576, exactly one frame; one input sample less
            // gives 575, which is none. The two expectations below check these two sides for each
            // block.
            const int64_t outputSamples = consumedFrames * format.outputSampleRate / format.inputSampleRate;
            const int64_t before = (consumedFrames - 1) * format.outputSampleRate / format.inputSampleRate;
            EXPECT_EQ(outputSamples / format.frameSampleCount, k) << Describe(c.config) << " block " << k;
            EXPECT_LT(before / format.frameSampleCount, k) << Describe(c.config) << " block " << k;
        }
    }
}

// The stream's first frame carries the counts and the record; the rest are the library's frames.
// Of one bit rate the header frame takes the stream's and holds what fits there: every Xing field (15), the
// quality without the table (11), the counts (3) or the frame count alone (1); where not even that fits, a
// larger frame without the LAME tag.
TEST(EncoderStreamTest, HeaderFrameCarriesCountsAndRecordAfterThePatch) {
    struct Case {
        Config config;
        int64_t frameCount;
        int32_t headerBitRate;
        // The bits name the fields present: 1 the frame count, 2 the byte count, 4 the seek table,
        // 8 the quality. So 15 is all four, and 11 leaves the table out.
        uint32_t flags;
        bool lameTag;
    };
    const Case cases[] = {
        {{44100, 128000, 2, 0}, 10000, 128000, 15, true},
        {{48000, 32000, 2, 0}, 4000, 32000, 11, true},  // encoded at 16 kHz
        {{11025, 8000, 1, 0}, 3000, 16000, 11, false},
        {{8000, 8000, 1, 0}, 2000, 8000, 1, true},
        {{44100, 8000, 1, 0}, 4410, 8000, 1, true},
        {{8000, 16000, 2, 0}, 1, 16000, 11, true},
        {{44100, 320000, 1, 1}, 1152, 320000, 15, true},
        {{11025, 24000, 2, 0}, 575, 24000, 11, true},
        {{32000, 56000, 1, 0}, 3200, 56000, 15, true},
        {{44100, 56000, 1, 0}, 3200, 56000, 11, true},
        {{24000, 24000, 1, 0}, 2400, 24000, 1, true},
        // empty: a complete header frame all the same, whose tag says there is nothing to play
        {{44100, 128000, 2, 0}, 0, 128000, 15, true},
        {{22050, 24000, 1, 0}, 0, 24000, 3, true},
        {{22050, 32000, 1, 1}, 0, 32000, 11, true},
        {{8000, 16000, 2, 0}, 0, 16000, 11, true},
        {{44100, 8000, 1, 0}, 0, 8000, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.config));
        const Encoded encoded =
            EncodeAll(c.config, testsignal::Make(c.frameCount, c.config.channelCount, c.config.inputRate));
        const FrameWalk walk = WalkFrames(encoded.stream);
        ASSERT_TRUE(walk.clean);
        // Holds for empty input too, where at least one audio frame still follows the header
        // frame.
        ASSERT_GE(walk.headers.size(), 2u);
        const FrameHeader& first = walk.headers[0];
        EXPECT_EQ(first.BitRate(), c.headerBitRate);
        EXPECT_FALSE(first.hasCrc);
        for (const FrameHeader& h : walk.headers) {
            EXPECT_EQ(h.SampleRate(), encoded.format.outputSampleRate);
            EXPECT_EQ(h.ChannelCount(), c.config.channelCount);
            EXPECT_EQ(h.version, first.version);
        }
        // Starts behind the header frame, whose bit rate may differ: at 11025 Hz mono it has 16000
        // bit/s while the audio frames have 8000.
        for (size_t i = 1; i < walk.headers.size(); ++i) EXPECT_EQ(walk.headers[i].BitRate(), encoded.format.bitRate);

        const uint8_t* frame = encoded.stream.data();
        const int32_t tag = first.SideInfoEndOffset();
        // Starts at 4, behind the frame header's own four bytes. With the side information all
        // zero the frame describes no audio, so a decoder that does not know the tag plays it as
        // silence.
        for (int32_t i = 4; i < tag; ++i) ASSERT_EQ(frame[i], 0) << "side information byte " << i;
        EXPECT_EQ(std::memcmp(frame + tag, "Info", 4), 0);
        ASSERT_EQ(BigEndian32(frame + tag + 4), c.flags);
        // The header frame is not counted among the audio frames, hence one less than the walk
        // found. The byte count below, in contrast, covers the whole stream with the header frame
        // in it.
        EXPECT_EQ(BigEndian32(frame + tag + 8), walk.headers.size() - 1);
        if (c.flags & 2) {
            EXPECT_EQ(BigEndian32(frame + tag + 12), encoded.stream.size());
        }
        if (c.flags & 8) {
            // Skips 8 bytes of identifier and flags, then 8 of counts, then the 100 bytes of the
            // table if there is one. The fixed 8 for the counts holds because the rows with a
            // quality, 11 and 15, have both counts.
            const int32_t quality = tag + 8 + 8 + (c.flags & 4 ? 100 : 0);
            EXPECT_EQ(BigEndian32(frame + quality), c.config.highQuality ? 58u : 55u) << "100 - 10 x 4 - the -q";
        }
        // The Xing fields vary in length, so the LAME tag's place follows from the flags, and the
        // record comes right behind the tag's fixed size. The record is looked for there even if
        // the LAME tag itself was not written.
        const int32_t lameOffset = tag + XingTagByteCount(c.flags);
        const auto record = ParseLengthInfoRecord(frame + lameOffset + static_cast<int32_t>(kLameTagByteCount),
                                                  kLengthInfoRecordByteCount);
        ASSERT_TRUE(record);
        // The encoder's delay of 576 samples, as the LAME tag states it, and 529 more that a
        // decoder adds.
        EXPECT_EQ(record->delayFrameCount, 1105);
        // Converts the length to the encoded rate and rounds to the nearest in whole numbers, by
        // adding half the divisor. 4000 frames from 48000 to 16000 Hz give (4000 x 16000 x 2 +
        // 48000) / 96000 = 1333.
        const int64_t expectedLength =
            (c.frameCount * encoded.format.outputSampleRate * 2 + c.config.inputRate) / (2 * c.config.inputRate);
        EXPECT_EQ(record->lengthFrameCount, static_cast<uint32_t>(expectedLength));
        const size_t end = static_cast<size_t>(lameOffset) + kLameTagByteCount + kLengthInfoRecordByteCount;
        for (size_t i = end; i < walk.offsets[1]; ++i) ASSERT_EQ(frame[i], 0);

        // The LAME tag between the Xing fields and the record tells other decoders the same length.
        const auto lame = FindLameTag(first, frame, static_cast<int32_t>(walk.offsets[1]));
        if (!c.lameTag) {
            EXPECT_FALSE(lame);
            // The tag's room is kept and filled with zeros, so the record's offset is found the
            // same way with or without a tag.
            for (size_t i = 0; i < kLameTagByteCount; ++i) ASSERT_EQ(frame[lameOffset + i], 0);
            continue;
        }
        ASSERT_TRUE(lame);
        EXPECT_EQ(lame->offset, lameOffset);
        EXPECT_EQ(lame->tag.encoderDelay, 576);
        // What is left of all audio frames after cutting the delay at the start and the padding at
        // the end has to be the recorded length, so decoders that read only the LAME tag end at
        // the same sample.
        EXPECT_EQ(
            int64_t{*lame->frameCount} * first.SamplesPerFrame() - lame->tag.encoderDelay - lame->tag.encoderPadding,
            expectedLength);
        EXPECT_EQ(lame->tag.musicLength, encoded.stream.size());
        // The music length includes the header frame but the CRC does not: it starts at the second
        // frame. This also confirms that the value EncodeAll handed in reached the tag.
        EXPECT_EQ(lame->tag.musicCrc, LameCrc16(frame + walk.offsets[1], encoded.stream.size() - walk.offsets[1]));
    }
}

TEST(EncoderStreamTest, OutputCapacityCutsOnlyBetweenFramesAndLosesNothing) {
    // 4096 bytes hold two such frames, 2880 bytes, and not a third. A buffer filled to the brim
    // would therefore cut a frame.
    const Config config{32000, 320000, 2, 0};  // 1440-byte frames: the drain makes more than 4096 bytes at once
    const std::vector<float> source = testsignal::Make(8000, 2, 32000);
    const Encoded small = EncodeAll(config, source, kWriterCapacity);
    const Encoded large = EncodeAll(config, source, 1 << 20);
    EXPECT_EQ(small.stream, large.stream);
    size_t position = 0;
    for (const uint32_t byteCount : small.callByteCounts) {
        EXPECT_LE(byteCount, kWriterCapacity);
        // Each call's output has to begin with a frame header. If one call ended inside a frame,
        // the next would begin in its middle.
        EXPECT_TRUE(ParseFrameHeader(small.stream.data() + position, small.stream.size() - position)) << position;
        position += byteCount;
    }
    ASSERT_FALSE(large.callByteCounts.empty());
    // Shows that the larger buffer really was used for more than the small one holds. Without it
    // the comparison could pass with the limit never reached.
    EXPECT_GT(*std::max_element(large.callByteCounts.begin(), large.callByteCounts.end()), kWriterCapacity);
}

// What a plain decoder makes of the stream: silence for the header frame is swallowed, the audio
// starts 1105 samples in at the encoded rate, and enough follows to cover the recorded length.
TEST(EncoderStreamTest, PlainDecoderFindsTheAudioWhereTheRecordSays) {
    const Config cases[] = {
        {44100, 128000, 2, 0}, {44100, 128000, 1, 1}, {22050, 48000, 1, 0}, {48000, 128000, 2, 1},
        {44100, 24000, 2, 0},  {8000, 8000, 1, 0},    {96000, 64000, 2, 0},
    };
    for (const Config& c : cases) {
        // Half a second of input, long enough for the position of the signal to be found.
        const int64_t frameCount = c.inputRate / 2;
        const Encoded encoded = EncodeAll(c, testsignal::Make(frameCount, c.channelCount, c.inputRate));
        const testdecode::Decoded decoded = testdecode::DecodeWithMpg123(encoded.stream);
        ASSERT_TRUE(decoded.ok) << Describe(c);
        ASSERT_EQ(decoded.sampleRate, encoded.format.outputSampleRate);
        ASSERT_EQ(decoded.channelCount, c.channelCount);
        const int32_t rate = encoded.format.outputSampleRate;
        const int64_t length = (frameCount * rate * 2 + c.inputRate) / (2 * c.inputRate);
        const FrameWalk walk = WalkFrames(encoded.stream);
        const int64_t decodedFrames = static_cast<int64_t>(decoded.samples.size()) / c.channelCount;
        EXPECT_EQ(decodedFrames, static_cast<int64_t>(walk.headers.size() - 1) * encoded.format.frameSampleCount)
            << "the header frame must produce nothing, " << Describe(c);
        // Also guarantees that the samples left after removing 1105 from the front still cover the
        // whole reference.
        EXPECT_GT(decodedFrames, 1105 + length) << Describe(c);
        for (int32_t channel = 0; channel < c.channelCount; ++channel) {
            // Generated directly at the encoded rate, so a resampled stream is compared with the
            // signal it should have become and not with its input.
            const std::vector<float> reference = testsignal::Make(length, c.channelCount, rate);
            const std::vector<float> want = testsignal::Channel(reference, c.channelCount, channel);
            std::vector<float> got = testsignal::Channel(decoded.samples, c.channelCount, channel);
            got.erase(got.begin(), got.begin() + 1105);
            EXPECT_EQ(testsignal::PeakLag(want, got, 200, want.size()), 0) << Describe(c) << " channel " << channel;
        }
    }
}

TEST(EncoderUseTest, RefusesCallsOutOfOrderAndBadArguments) {
    ScopedEncoder encoder({44100, 128000, 2, 0});
    ASSERT_EQ(encoder.status(), kEncoderOk);
    EncoderHandle h = encoder.get();
    std::vector<uint8_t> output(kWriterCapacity);
    std::vector<float> block(2304, 0.0f);
    uint32_t needed = 0, byteCount = 0;
    // Not null on purpose, to see that the refused call sets it to null.
    LengthInfoPatch* patch = reinterpret_cast<LengthInfoPatch*>(0x1);
    EXPECT_NE(GetLengthInfoPatch(h, 0, &patch), kEncoderOk) << "not enabled";
    EXPECT_EQ(patch, nullptr);

    uint32_t odd = 3;
    EXPECT_NE(Encode(h, block.data(), &odd, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk)
        << "half a stereo frame";
    // None of the refused calls below may disturb the encoder: the first valid Encode afterwards
    // has to succeed with the same block.
    uint32_t some = 2304;
    EXPECT_NE(Encode(h, nullptr, &some, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    EXPECT_NE(Encode(h, block.data(), &some, nullptr, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    EXPECT_NE(Encode(nullptr, block.data(), &some, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    EXPECT_NE(GetEncoderBlockSize(nullptr, &needed), kEncoderOk);

    ASSERT_EQ(Encode(h, block.data(), &some, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    EXPECT_NE(EnableEncoderLengthInfo(h, 1), kEncoderOk) << "after the first encode call";
    uint32_t zero = 0;
    // Drains until a call returns no bytes. Only then has the stream ended, and from there on
    // input is refused while empty calls still succeed with 0 bytes.
    do {
        ASSERT_EQ(Encode(h, nullptr, &zero, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    } while (byteCount > 0);
    some = 2304;
    EXPECT_NE(Encode(h, block.data(), &some, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk)
        << "after the end";
    EXPECT_EQ(Encode(h, nullptr, &zero, &needed, kWriterCapacity, output.data(), &byteCount), kEncoderOk);
    EXPECT_EQ(byteCount, 0u);
    EXPECT_EQ(CloseEncoder(nullptr), kEncoderOk);
}

TEST(EncoderVersionTest, ReportsTheLibraryVersionNumber) {
    const std::string versionNumber = codec::EncoderVersionNumber();
    ASSERT_FALSE(versionNumber.empty());
    // Looks only at the form, not at a certain number, so the test holds with another release of
    // the library.
    EXPECT_NE(versionNumber.find('.'), std::string::npos);
}

}  // namespace
