/*
 * Checks the MP3 writer's output byte for byte against two references: libmp3lame driven directly
 * with the same settings, and a fault-free export by the writer itself. MusicLike makes repeatable
 * input, and EncodeWithLame turns it into the frames expected after the export's header frame.
 * RunSession feeds the writer in host-sized blocks and notes each result and the stream's size
 * after it. Through FailingAtStream it can also break the stream at a chosen byte. The recorded
 * sizes of a clean run then tell which Write a given byte belongs to, so the failure tests can
 * work out their expectations instead of hard-coding them.
 */
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apphost/host_object.h"
#include "apphost/memory_stream.h"
#include "codec/frame_header.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// An export without the threads key: one encoder over the whole stream, its output written as it comes.
namespace {

using harness::ExportSettings;

// Not a multiple of the 1152 samples in an MPEG-1 frame: 4096 is three frames and 640 samples
// over, so the blocks keep crossing frame boundaries.
constexpr int32_t kHostBlockFrameCount = 4096;

// The sweep with bursts of noise, so that frames of varying size and reservoir use occur.
std::vector<float> MusicLike(int64_t frameCount, int32_t channelCount, int32_t sampleRate) {
    std::vector<float> samples = testsignal::Make(frameCount, channelCount, sampleRate);
    // A fixed seed makes the noise the same on each run, so a mismatch can be reproduced.
    uint32_t noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The unsigned arithmetic wraps modulo 2^32 by design. The state advances on each sample,
        // inside a burst or not, so the noise in one burst doesn't repeat that of another.
        noise = noise * 1664525u + 1013904223u;
        // Dividing by the channel count first turns the sample index into a frame index, so both
        // channels of a frame fall in the same burst. With two channels, frames 0 to 19999 stay
        // clean, 20000 to 39999 get noise between -0.5 and 0.5, 40000 to 59999 are clean, and so
        // on.
        if ((i / static_cast<size_t>(channelCount) / 20000) % 3 == 1)
            samples[i] += static_cast<float>(static_cast<int32_t>(noise) / 4294967296.0);
    }
    return samples;
}

size_t HeaderFrameByteCount(const std::vector<uint8_t>& bytes) {
    const auto header = codec::ParseFrameHeader(bytes.data(), bytes.size());
    // Returns 0 when the bytes do not parse as a frame header, so a caller can assert on the size
    // alone.
    return header ? static_cast<size_t>(header->FrameByteCount()) : 0;
}

// libmp3lame alone over the same samples, configured as the encoder facility configures it.
std::vector<uint8_t> EncodeWithLame(const ExportSettings& s, int32_t outputRate, std::vector<float> samples) {
    const int32_t channelCount = static_cast<int32_t>(*s.channelCount);
    const int64_t mode = s.encodingMode.value_or(0);
    const int32_t bitRate = static_cast<int32_t>(s.bitRate.value_or(0));
    // The deleter calls lame_close on each return path, including the early ones that hand back an
    // empty vector as the sign of failure.
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    lame_set_num_channels(lame.get(), channelCount);
    lame_set_in_samplerate(lame.get(), static_cast<int>(*s.sampleRate));
    lame_set_out_samplerate(lame.get(), outputRate);
    lame_set_VBR(lame.get(), mode == 1 ? vbr_default : mode == 2 ? vbr_abr : vbr_off);
    // The settings hold bits per second, while lame takes kbit/s: 128000 becomes 128. Each mode
    // sets just its own parameter, and by quality no bit rate is passed at all.
    if (mode == 0) lame_set_brate(lame.get(), bitRate / 1000);
    if (mode == 1) lame_set_VBR_quality(lame.get(), static_cast<float>(s.vbrQuality.value_or(4.0)));
    if (mode == 2) lame_set_VBR_mean_bitrate_kbps(lame.get(), bitRate / 1000);
    lame_set_mode(lame.get(), channelCount == 1 ? MONO : JOINT_STEREO);
    // In lame a lower number means a better and slower search, so high quality picks 2 and the
    // normal setting 5.
    lame_set_quality(lame.get(), s.highQuality.value_or(0) == 1 ? 2 : 5);
    // Both of lame's own additions are turned off so that its output holds audio frames alone. An
    // info frame or ID3 tag here would shift the bytes and break the comparison, which skips just
    // the export's header frame.
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) return {};
    const int frameCount = static_cast<int>(samples.size()) / channelCount;
    // Resampling upwards yields more output frames than the input length suggests, so the buffer
    // grows by that ratio. It never shrinks below the plain bound when the output rate is lower.
    const double expansion = std::max(1.0, outputRate / *s.sampleRate);
    // Lame's worst case is 1.25 bytes a sample plus a fixed reserve. For 353577 frames at an
    // unchanged rate this gives 441971 + 16384 = 458355 bytes, which must also hold what the flush
    // adds.
    std::vector<uint8_t> output(static_cast<size_t>(frameCount * 1.25 * expansion) + 16384);
    // The interleaved call is for stereo. Mono goes through the two-buffer call with the same
    // pointer for left and right.
    const int produced = channelCount == 2
                             ? lame_encode_buffer_interleaved_ieee_float(lame.get(), samples.data(), frameCount,
                                                                         output.data(), static_cast<int>(output.size()))
                             : lame_encode_buffer_ieee_float(lame.get(), samples.data(), samples.data(), frameCount,
                                                             output.data(), static_cast<int>(output.size()));
    if (produced < 0) return {};
    // The flush appends behind what is already there and is told only the room that remains.
    // Without it the last frames, still held inside the encoder, would be absent.
    const int flushed =
        lame_encode_flush(lame.get(), output.data() + produced, static_cast<int>(output.size()) - produced);
    if (flushed < 0) return {};
    output.resize(static_cast<size_t>(produced + flushed));
    return output;
}

ExportSettings Settings(double rate, int64_t channels, std::optional<double> bitRate, int64_t highQuality,
                        int64_t mode = 0, std::optional<double> quality = std::nullopt) {
    // The bit rate passed here is a placeholder that the next line replaces, because it may have
    // to be absent. Mode 0 leaves encodingMode as the harness set it, so the constant bit rate
    // cases don't state a mode themselves.
    ExportSettings settings = harness::EncodingSettings(rate, channels, 0, highQuality);
    settings.bitRate = bitRate;
    if (mode != 0) settings.encodingMode = mode;
    settings.vbrQuality = quality;
    return settings;
}

// Exports each case through the writer, encodes the same samples with lame alone, and demands
// equal bytes once the export's header frame is cut off. The cases cover the three encoding modes,
// both quality levels, mono, and a rate that needs resampling.
TEST(WholeStreamEncoderTest, TheAudioFramesAreThoseOfOneLibmp3lameAtTheSameSettings) {
    struct Case {
        const char* what;
        ExportSettings settings;
    };
    const Case cases[] = {
        {"constant 128 kbit/s", Settings(44100, 2, 128000, 0)},
        {"constant 128 kbit/s, high quality", Settings(44100, 2, 128000, 1)},
        {"by quality 2", Settings(44100, 2, std::nullopt, 0, 1, 2.0)},
        {"average 160 kbit/s", Settings(48000, 2, 160000, 0, 2)},
        {"resampled from 30 kHz", Settings(30000, 2, 96000, 0)},
        {"mono 22.05 kHz, high quality", Settings(22050, 1, 32000, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t channelCount = static_cast<int32_t>(*c.settings.channelCount);
        const int32_t rate = static_cast<int32_t>(*c.settings.sampleRate);
        // The extra 777 frames keep the length off any block or frame boundary. At 44100 Hz that
        // is 353577 frames: 86 host blocks and a last one of 1321.
        const std::vector<float> samples = MusicLike(int64_t{rate} * 8 + 777, channelCount, rate);
        harness::HostFixture host;
        const harness::Export exported = harness::ExportSamples(host, c.settings, samples, kHostBlockFrameCount);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        const auto header = codec::ParseFrameHeader(exported.bytes.data(), exported.bytes.size());
        ASSERT_TRUE(header);
        // The reference uses the rate found in the exported header, since the writer may pick
        // another than the input's, as it must for 30 kHz.
        const std::vector<uint8_t> lame = EncodeWithLame(c.settings, header->SampleRate(), samples);
        ASSERT_FALSE(lame.empty());
        const std::vector<uint8_t> audio(exported.bytes.begin() + header->FrameByteCount(), exported.bytes.end());
        EXPECT_EQ(audio.size(), lame.size());
        EXPECT_TRUE(audio == lame) << "the frames after the header frame";
    }
}

// Fails the write that reaches byte `failAt` of the stream: with an error, or as a short write that stops there.
class FailingAtStream final : public apphost::HostObject<IHostStream> {
public:
    // Takes over a reference to the inner stream and forwards everything to it except the write
    // that meets the failure byte.
    FailingAtStream(RefPtr<IHostStream> inner, int64_t failAt, bool shortWrite)
        : HostObject(kIUnknownBaseId), inner_(std::move(inner)), failAt_(failAt), shortWrite_(shortWrite) {}
    tresult Read(void* b, int32_t n, int32_t* r) override { return inner_->Read(b, n, r); }
    tresult Write(const void* b, int32_t n, int32_t* w) override {
        // Cleared first, so a refused write reports 0 bytes instead of leaving the caller's old
        // value.
        if (w) *w = 0;
        // Once broken, the stream stays broken for writes. These refused calls are counted so that
        // a test can show the writer stopped trying.
        if (failed_) {
            ++writesAfterFailure_;
            return kResultFalse;
        }
        int64_t position = 0;
        inner_->Tell(&position);
        // The byte is met when it lies in the half-open range this write covers. With failAt 40, a
        // 417-byte write at position 0 meets it, while one that ends at byte 39 passes.
        if (position <= failAt_ && failAt_ < position + n) {
            failed_ = true;
            if (!shortWrite_) return kResultFalse;
            // Passes on just the bytes before the failure byte, 40 of them in that example, and
            // returns the inner stream's own result. The shortfall therefore shows in the count.
            return inner_->Write(b, static_cast<int32_t>(failAt_ - position), w);
        }
        return inner_->Write(b, n, w);
    }
    tresult Seek(int64_t o, int32_t origin, int64_t* p) override { return inner_->Seek(o, origin, p); }
    tresult Tell(int64_t* p) override { return inner_->Tell(p); }
    int WritesAfterFailure() const { return writesAfterFailure_; }

private:
    RefPtr<IHostStream> inner_;
    int64_t failAt_;
    bool shortWrite_;
    bool failed_ = false;
    int writesAfterFailure_ = 0;
};

struct Session {
    std::vector<int32_t> writeResults;
    std::vector<size_t> bytesAfterWrite;  // the stream's size after each Write
    // A value the tests never expect from Close, so a session whose Open failed cannot pass for a
    // finished one.
    int32_t closeResult = -2;
    std::vector<uint8_t> bytes;
    int writesAfterFailure = 0;
};

// `failAt` < 0: a stream that never fails.
Session RunSession(const std::vector<float>& samples, int64_t failAt, bool shortWrite) {
    Session session;
    harness::HostFixture host;
    auto memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    // The wrapper holds its own reference to the memory stream, which stays readable here after
    // the session. INT64_MAX lies beyond any position reached, so the failure never triggers.
    auto stream = RefPtr<FailingAtStream>::Adopt(
        new FailingAtStream(RefPtr<IHostStream>::Retain(memory.get()), failAt < 0 ? INT64_MAX : failAt, shortWrite));
    RefPtr<MP3FileWriter> writer = host.NewWriter();
    if (writer->Open(stream.get(), harness::MakeAttributes({}).get()) != 0) return session;
    // The samples are interleaved stereo, hence the division here and the doubled offset in the
    // loop.
    const int64_t frameCount = static_cast<int64_t>(samples.size() / 2);
    for (int64_t frame = 0; frame < frameCount; frame += kHostBlockFrameCount) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kHostBlockFrameCount, frameCount - frame));
        // The loop goes on after a failed Write, because the tests also check that the later ones
        // are refused.
        session.writeResults.push_back(writer->Write(samples.data() + frame * 2, count));
        session.bytesAfterWrite.push_back(memory->Bytes().size());
    }
    session.closeResult = writer->Close();
    session.bytes = memory->Bytes();
    session.writesAfterFailure = stream->WritesAfterFailure();
    return session;
}

// Each call's output reaches the stream during that call: the frames written trail the samples taken by no
// more than the encoder's own delay and look-ahead.
TEST(WholeStreamEncoderTest, EachWritesFramesReachTheStreamDuringThatWrite) {
    const std::vector<float> samples = MusicLike(44100 * 20, 2, 44100);
    const Session clean = RunSession(samples, -1, false);
    ASSERT_EQ(clean.closeResult, 0);
    const size_t headerBytes = HeaderFrameByteCount(clean.bytes);
    ASSERT_GT(headerBytes, 0u);
    constexpr int64_t kMostFramesBehind = 4;  // of 1152 samples
    for (size_t k = 0; k < clean.bytesAfterWrite.size(); ++k) {
        // The last block is shorter than the rest, so the count is capped at the song's length:
        // 216 blocks would be 884736 frames, but only 882000 exist.
        const int64_t taken =
            std::min(static_cast<int64_t>(k + 1) * kHostBlockFrameCount, static_cast<int64_t>(samples.size() / 2));
        // 417 or 418 bytes a frame at 128 kbit/s.
        const int64_t written = static_cast<int64_t>(clean.bytesAfterWrite[k] - headerBytes) / 418;
        // Dividing by the larger frame size never overstates what was written. After ten Writes,
        // 40960 samples make 35 whole frames, so at least 31, or 12958 bytes past the header
        // frame, must have arrived.
        ASSERT_LE(taken / 1152 - written, kMostFramesBehind) << "after Write " << k;
    }
}

// A stream that fails at a byte: the Write whose output reaches that byte returns -1, every one before it took
// its frames, every later one fails, nothing is written after the failure, and the bytes before it are the
// clean export's. Where only the drain reaches it, Close reports it.
TEST(WholeStreamEncoderTest, AStreamFailureFailsTheWriteWhoseOutputMeetsIt) {
    const std::vector<float> song = MusicLike(44100 * 10, 2, 44100);
    // Fits in a single Write of 3000 frames, so the failure lands in that one call or in Close.
    const std::vector<float> shortFile = MusicLike(3000, 2, 44100);
    const Session cleanSong = RunSession(song, -1, false);
    const Session cleanShort = RunSession(shortFile, -1, false);
    ASSERT_EQ(cleanSong.closeResult, 0);
    ASSERT_EQ(cleanShort.closeResult, 0);
    // Both clean sessions run with the same settings, so this one header size places the failure
    // bytes in the short file too.
    const int64_t header = static_cast<int64_t>(HeaderFrameByteCount(cleanSong.bytes));
    const int64_t songEnd = static_cast<int64_t>(cleanSong.bytes.size());
    struct Case {
        const char* what;
        bool shortFile;
        int64_t failAt;
    };
    const Case cases[] = {
        {"in the header frame", false, 40},
        {"in the first audio frame", false, header + 5},
        {"a few frames in", false, header + 4 * 418},
        {"mid-stream", false, songEnd / 2},
        {"in the last frames", false, songEnd - 300},
        {"in the last byte", false, songEnd - 1},
        {"short file, in the header frame", true, 40},
        {"short file, in its audio", true, header + 100},
    };
    for (const Case& c : cases) {
        for (const bool shortWrite : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (shortWrite ? ", a short write" : ", a failed write"));
            const std::vector<float>& samples = c.shortFile ? shortFile : song;
            const Session& clean = c.shortFile ? cleanShort : cleanSong;
            // A byte past the clean file's end would never be reached, and the case would test
            // nothing.
            ASSERT_LT(c.failAt, static_cast<int64_t>(clean.bytes.size()));
            // The first Write after which the clean export's stream reaches the byte; none: the drain.
            size_t failing = 0;
            // A size of n means bytes 0 to n - 1 are there, so the byte belongs to the first Write
            // that leaves a size above failAt. With sizes 417, 2000 and 3700 and failAt 2000, the
            // loop stops at index 2.
            while (failing < clean.bytesAfterWrite.size() &&
                   static_cast<int64_t>(clean.bytesAfterWrite[failing]) <= c.failAt)
                ++failing;
            const Session faulty = RunSession(samples, c.failAt, shortWrite);
            ASSERT_EQ(faulty.writeResults.size(), clean.writeResults.size());
            // When the drain is what meets the byte, failing equals the number of Writes, so all
            // of them must match the clean run and only Close reports the error.
            for (size_t k = 0; k < faulty.writeResults.size(); ++k)
                EXPECT_EQ(faulty.writeResults[k], k < failing ? clean.writeResults[k] : -1) << "Write " << k;
            EXPECT_EQ(faulty.closeResult, 1);
            EXPECT_EQ(faulty.writesAfterFailure, 0);
            // A failed write moves nothing, so the stream ends where it began; a short one moved up to the byte.
            const size_t failAt = static_cast<size_t>(c.failAt);
            if (shortWrite) {
                ASSERT_EQ(faulty.bytes.size(), failAt);
            } else {
                ASSERT_LE(faulty.bytes.size(), failAt);
                // What earlier Writes put out must still be there. If the first Write failed there
                // is no earlier size, so the lower bound is 0.
                ASSERT_GE(faulty.bytes.size(), failing == 0 ? 0 : clean.bytesAfterWrite[failing - 1]);
            }
            // The clean export's bytes, but for its header frame, which Close completed there.
            const size_t headerEnd = std::min(faulty.bytes.size(), static_cast<size_t>(header));
            // Only the four bytes of the MPEG frame header are compared inside the header frame,
            // since the rest is filled in at Close and a broken session never gets that far. If
            // the stream ended sooner, fewer are compared.
            EXPECT_TRUE(std::equal(faulty.bytes.begin(), faulty.bytes.begin() + std::min<size_t>(headerEnd, 4),
                                   clean.bytes.begin()));
            EXPECT_TRUE(
                std::equal(faulty.bytes.begin() + headerEnd, faulty.bytes.end(), clean.bytes.begin() + headerEnd));
        }
    }
}

}  // namespace
