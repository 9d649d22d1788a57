/*
 * Encodes the same audio twice, once through our encoder and once through libmp3lame directly, and
 * compares the results. EncodeOurs feeds blocks, drains, and patches the header frame with the CRC
 * and the seek table gathered on the way. EncodeWithLame needs the output rate that our encoder
 * chose, so it runs second. TagOf and FieldsOf then take both header frames apart, and the test
 * compares the audio bytes, the LAME tag and the Xing fields.
 */
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/encoder.h"
#include "codec/frame_header.h"
#include "codec/lame_tag.h"
#include "codec/xing_seek_table.h"
#include "tests/support/test_signal.h"

// The header frame's LAME tag against the one libmp3lame writes itself for the same settings and audio.
namespace {

using namespace codec;

struct Settings {
    int32_t inputRate;
    int32_t bitRate;
    int32_t channelCount;
    int32_t highQuality;
    // The defaults let the rows at a fixed bit rate stop after four values. By quality the rows
    // give a bit rate of 0.
    int32_t mode = kEncoderFixedBitRate;
    float vbrQuality = kEncoderDefaultVbrQuality;
    bool libraryPicksRate = false;  // by quality, where libmp3lame keeps the input rate by its own choice
};

struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> lameTagFrame;  // libmp3lame's own, empty for our encoder
    int32_t outputRate = 0;
};

// Our encoder, driven as the writer drives it, the music CRC taken over what it handed out.
Stream EncodeOurs(const Settings& s, std::vector<float> samples) {
    Stream result;
    EncoderHandle handle = nullptr;
    EXPECT_EQ(OpenEncoder(&handle, s.inputRate, s.bitRate, s.channelCount, s.highQuality, s.mode, s.vbrQuality),
              kEncoderOk);
    if (!handle) return result;
    // Closes the encoder on each way out below, also when no patch could be had.
    const std::unique_ptr<Encoder, int32_t (*)(EncoderHandle)> owner(handle, CloseEncoder);
    const EncoderFormat format = GetEncoderFormat(handle);
    result.outputRate = format.outputSampleRate;
    EXPECT_EQ(EnableEncoderLengthInfo(handle, 1), kEncoderOk);
    uint32_t needed = 0;
    EXPECT_EQ(GetEncoderBlockSize(handle, &needed), kEncoderOk);
    std::vector<uint8_t> output(4096);
    // The CRC and the seek table are both told the header frame's size, as they describe the audio
    // behind it. Both have to see the output from its first byte and in order, so the loop passes
    // them each call's bytes, the header frame's too.
    LameMusicCrc musicCrc(format.headerFrameByteCount);
    XingSeekTable seekTable(format.headerFrameByteCount);
    size_t position = 0;
    for (;;) {
        const uint32_t offered = static_cast<uint32_t>(std::min<size_t>(needed, samples.size() - position));
        uint32_t count = offered;
        uint32_t byteCount = 0;
        EXPECT_EQ(Encode(handle, offered ? samples.data() + position : nullptr, &count, &needed,
                         static_cast<uint32_t>(output.size()), output.data(), &byteCount),
                  kEncoderOk);
        // Encode has changed count to the samples it did not take, so the difference is what was
        // used.
        position += offered - count;
        musicCrc.Update(output.data(), byteCount);
        seekTable.Update(output.data(), byteCount);
        result.bytes.insert(result.bytes.end(), output.begin(), output.begin() + byteCount);
        // A call that offers nothing and returns nothing is the end. Either one alone can happen
        // in the middle of the stream.
        if (offered == 0 && byteCount == 0) break;
    }
    LengthInfoPatch* patch = nullptr;
    // Comes after the loop, since the CRC and the table are final only when the drain is done.
    EXPECT_EQ(GetLengthInfoPatch(handle, musicCrc.Value(), &patch, seekTable.Build()), kEncoderOk);
    if (!patch) return result;
    std::memcpy(result.bytes.data() + patch->offset, patch->bytes, static_cast<size_t>(patch->byteCount));
    FreeLengthInfoPatch(patch);
    return result;
}

// libmp3lame with its own tag, set up as our encoder sets it up.
Stream EncodeWithLame(const Settings& s, int32_t outputRate, std::vector<float> samples) {
    Stream result;
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    lame_set_num_channels(lame.get(), s.channelCount);
    lame_set_in_samplerate(lame.get(), s.inputRate);
    // 0 leaves the choice of the rate to libmp3lame. It matters by quality, where the library may
    // settle its other parameters differently when the rate is prescribed.
    lame_set_out_samplerate(lame.get(), s.libraryPicksRate ? 0 : outputRate);
    lame_set_VBR(lame.get(), s.mode == kEncoderVariableBitRate  ? vbr_default
                             : s.mode == kEncoderAverageBitRate ? vbr_abr
                                                                : vbr_off);
    // The library takes kbit/s, the settings hold bit/s. Only the value that belongs to the mode
    // is set, the others keep the library's defaults.
    if (s.mode == kEncoderFixedBitRate) lame_set_brate(lame.get(), s.bitRate / 1000);
    if (s.mode == kEncoderVariableBitRate) lame_set_VBR_quality(lame.get(), s.vbrQuality);
    if (s.mode == kEncoderAverageBitRate) lame_set_VBR_mean_bitrate_kbps(lame.get(), s.bitRate / 1000);
    lame_set_mode(lame.get(), s.channelCount == 1 ? MONO : JOINT_STEREO);
    // The same 2 and 5 that our encoder reports as its quality. Another value would change the
    // audio bytes and the quality field.
    lame_set_quality(lame.get(), s.highQuality ? 2 : 5);
    lame_set_bWriteVbrTag(lame.get(), 1);
    // An ID3 tag would put bytes in front of or behind the frames, and the comparison below cuts
    // the stream by the header frame's size alone.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    // Works out the final parameters from the settings above, so it follows all of them and
    // precedes the first encode call.
    EXPECT_GE(lame_init_params(lame.get()), 0);
    const int frameCount = static_cast<int>(samples.size()) / s.channelCount;
    // Sized for the whole signal at once: 1.25 bytes per sample frame and a fixed reserve for the
    // flush. 14707 frames give 18383 + 16384 = 34767 bytes.
    std::vector<uint8_t> output(static_cast<size_t>(frameCount) * 5 / 4 + 16384);
    // The call for separate channels wants two pointers, so mono passes the same samples for both.
    const int produced = s.channelCount == 2
                             ? lame_encode_buffer_interleaved_ieee_float(lame.get(), samples.data(), frameCount,
                                                                         output.data(), static_cast<int>(output.size()))
                             : lame_encode_buffer_ieee_float(lame.get(), samples.data(), samples.data(), frameCount,
                                                             output.data(), static_cast<int>(output.size()));
    EXPECT_GE(produced, 0);
    // Flushing writes the frames still held back, directly behind the bytes already produced and
    // into the room left.
    const int flushed =
        lame_encode_flush(lame.get(), output.data() + produced, static_cast<int>(output.size()) - produced);
    EXPECT_GE(flushed, 0);
    result.bytes.assign(output.begin(), output.begin() + produced + flushed);
    // A first call without a buffer returns the size needed, the second fills it. Both come after
    // the flush, when the counts, the padding and the CRC are final. The stream itself keeps only
    // the frame reserved for the tag, which is why the finished one is fetched apart.
    result.lameTagFrame.resize(lame_get_lametag_frame(lame.get(), nullptr, 0));
    EXPECT_EQ(lame_get_lametag_frame(lame.get(), result.lameTagFrame.data(), result.lameTagFrame.size()),
              result.lameTagFrame.size());
    result.outputRate = lame_get_out_samplerate(lame.get());
    return result;
}

std::optional<FoundLameTag> TagOf(const std::vector<uint8_t>& frame) {
    const auto header = ParseFrameHeader(frame.data(), frame.size());
    // A library frame that came back empty or unreadable ends here without a tag, and the caller's
    // ASSERT reports it.
    if (!header) return std::nullopt;
    return FindLameTag(*header, frame.data(), static_cast<int32_t>(frame.size()));
}

// The Xing fields of a header frame by their flag.
struct XingFields {
    uint32_t flags = 0;
    // A field that is flagged but runs past the frame's end is missing here, while its bit stays
    // set in flags.
    std::map<uint32_t, std::vector<uint8_t>> fields;
};

XingFields FieldsOf(const std::vector<uint8_t>& frame, size_t tagOffset) {
    XingFields result;
    if (frame.size() < tagOffset + 8) return result;
    for (size_t i = 0; i < 4; ++i) result.flags = result.flags << 8 | frame[tagOffset + 4 + i];
    size_t offset = tagOffset + 8;
    // The fields stand in the order of their flags, and an absent one takes no room, so the offset
    // moves only past those present. The quality is thus 116 bytes behind the tag's start with
    // flags 15, but 16 bytes behind it with flags 11.
    for (const auto& [flag, byteCount] : {std::pair<uint32_t, size_t>{1, 4}, {2, 4}, {4, 100}, {8, 4}}) {
        if (!(result.flags & flag) || offset + byteCount > frame.size()) continue;
        result.fields[flag].assign(frame.begin() + static_cast<std::ptrdiff_t>(offset),
                                   frame.begin() + static_cast<std::ptrdiff_t>(offset + byteCount));
        offset += byteCount;
    }
    return result;
}

TEST(LameTagAgainstLibraryTest, EveryFieldIsWhatTheLibraryWritesForTheSameEncode) {
    const Settings cases[] = {
        {44100, 128000, 2, 0},
        {44100, 128000, 2, 1},
        {48000, 320000, 2, 0},
        {32000, 96000, 1, 1},
        {44100, 64000, 1, 0},
        {22050, 64000, 1, 0},
        {24000, 96000, 2, 1},
        {16000, 64000, 2, 0},
        {11025, 40000, 2, 0},
        {11025, 32000, 2, 0},
        {12000, 32000, 2, 0},
        // resampled: the settings pick another rate than the input's
        {30000, 128000, 2, 0},
        {96000, 192000, 2, 1},
        {8000, 128000, 1, 0},
        // by quality and by average, where the tag carries the method, the quality and the target
        {44100, 0, 2, 0, kEncoderVariableBitRate, 2.0f, true},
        {44100, 0, 2, 1, kEncoderVariableBitRate, 0.0f, true},
        {48000, 0, 1, 0, kEncoderVariableBitRate, 9.999f},
        {22050, 0, 2, 1, kEncoderVariableBitRate, 4.0f, true},
        {8000, 0, 1, 0, kEncoderVariableBitRate, 6.5f, true},
        {12000, 0, 2, 0, kEncoderVariableBitRate, 3.0f, true},
        {32000, 0, 2, 0, kEncoderVariableBitRate, 5.0f, true},
        {22050, 0, 1, 0, kEncoderVariableBitRate, 8.8f, true},  // mapped without a lowpass
        {24000, 0, 2, 0, kEncoderVariableBitRate, 8.7f},        // where the library would convert
        {96000, 0, 2, 0, kEncoderVariableBitRate, 2.0f},
        {44100, 128000, 2, 0, kEncoderAverageBitRate},
        {44100, 200000, 2, 1, kEncoderAverageBitRate},
        {24000, 40000, 1, 0, kEncoderAverageBitRate},
        {11025, 16000, 2, 0, kEncoderAverageBitRate},
    };
    for (const Settings& s : cases) {
        SCOPED_TRACE(std::to_string(s.inputRate) + " Hz, " + std::to_string(s.bitRate) + " bit/s, " +
                     std::to_string(s.channelCount) + " ch, hq " + std::to_string(s.highQuality) + ", mode " +
                     std::to_string(s.mode) + " quality " + std::to_string(s.vbrQuality));
        // A third of a second and 7 samples more, 14707 at 44100 Hz, so the signal does not end on
        // a frame boundary and the padding has something to make up for.
        const int64_t frameCount = s.inputRate / 3 + 7;
        const std::vector<float> samples = testsignal::Make(frameCount, s.channelCount, s.inputRate);
        const Stream ours = EncodeOurs(s, samples);
        const Stream library = EncodeWithLame(s, ours.outputRate, samples);
        // Has to hold before anything else is compared. It is a real check where libmp3lame picked
        // the rate itself.
        ASSERT_EQ(library.outputRate, ours.outputRate);
        const auto ourHeader = ParseFrameHeader(ours.bytes.data(), ours.bytes.size());
        ASSERT_TRUE(ourHeader);
        const std::vector<uint8_t> ourFrame(ours.bytes.begin(), ours.bytes.begin() + ourHeader->FrameByteCount());
        const auto our = TagOf(ourFrame);
        const auto theirs = TagOf(library.lameTagFrame);
        ASSERT_TRUE(our);
        // FindLameTag is used on the library's frame as well, so a reader that did not understand
        // real tags would show up here.
        ASSERT_TRUE(theirs) << "the library wrote no tag it would check itself, " << library.lameTagFrame.size()
                            << " bytes";

        // The same audio frames behind a header frame of the same size.
        ASSERT_EQ(library.lameTagFrame.size(), ourFrame.size());
        // Equal audio bytes are the ground for the rest: they make the CRC, the music length and
        // the seek table comparable. The header frames are cut off because the library's stream
        // does not hold its finished one.
        ASSERT_EQ(
            std::vector<uint8_t>(library.bytes.begin() + static_cast<std::ptrdiff_t>(ourFrame.size()),
                                 library.bytes.end()),
            std::vector<uint8_t>(ours.bytes.begin() + static_cast<std::ptrdiff_t>(ourFrame.size()), ours.bytes.end()));
        LameTag expected = theirs->tag;
        // The library's padding counts its resampler's output from an estimate; ours ends where the record does.
        const int64_t length = std::llround(static_cast<double>(frameCount) * ours.outputRate / s.inputRate);
        // Everything else in the expected tag is the library's. The padding is what the audio
        // frames hold beyond delay and length: 14 frames of 1152 samples with 14707 of audio would
        // leave 16128 - 576 - 14707 = 845.
        expected.encoderPadding =
            static_cast<uint16_t>(*our->frameCount * ourHeader->SamplesPerFrame() - expected.encoderDelay - length);
        // Without resampling there is no estimate, so the library's own padding has to agree too.
        if (s.inputRate == ours.outputRate) {
            EXPECT_EQ(theirs->tag.encoderPadding, expected.encoderPadding);
        }
        EXPECT_EQ(our->tag, expected);
        EXPECT_EQ(our->frameCount, theirs->frameCount);
        // The tag, its flags, the counts, the seek table and the quality are the same bytes; where the record
        // leaves no room for all of them, those there are the same.
        const auto xing = static_cast<size_t>(ourHeader->SideInfoEndOffset());
        const XingFields ourFields = FieldsOf(ourFrame, xing);
        const XingFields theirFields = FieldsOf(library.lameTagFrame, xing);
        EXPECT_EQ(theirFields.flags, 15u);
        if (ourFields.flags == 15) {
            // Equal offsets also make the two byte ranges below equally long.
            EXPECT_EQ(our->offset, theirs->offset);
            EXPECT_EQ(std::vector<uint8_t>(ourFrame.begin() + static_cast<std::ptrdiff_t>(xing),
                                           ourFrame.begin() + our->offset),
                      std::vector<uint8_t>(library.lameTagFrame.begin() + static_cast<std::ptrdiff_t>(xing),
                                           library.lameTagFrame.begin() + our->offset));
        }
        // The frame count is the one field that is never left out, and the padding above was
        // computed from it.
        EXPECT_NE(ourFields.flags & 1, 0u);
        // Compares field by field, since the same field can stand at another offset in each frame.
        // The library's flags were expected to be 15, so each flag of ours should have its
        // counterpart there.
        for (const auto& [flag, bytes] : ourFields.fields) EXPECT_EQ(bytes, theirFields.fields.at(flag)) << flag;
    }
}

}  // namespace
