// Whether the joins of the segmented encoder can be heard or measured. For each bit rate and channel count
// (every rate of the settings' table, at the input rates that keep and that change the sample rate), a
// music-like signal with clicks and drum hits placed on the frames where encoders take over is encoded once
// by a single encoder instance and once in segments on several threads. Both are decoded with libmpg123;
// per decoded frame the SNR against the source. Reported: the median frame SNR of both encodes, the worst
// frame SNR within one frame of a join against the segmented file's median, the peak error at joins
// against the largest elsewhere, and the joins that found no fitting frame.
//
//   bench_join_quality [--seconds S] [--threads N] [--kbps K] [--hq] [--all] [--vbr Q | --abr] [--window F]
// (--all: every input rate, else 44.1 and 48 kHz; --hq: high-quality mode; --vbr: by quality Q at each
// input rate; --abr: the bit rates as averages)
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "codec/segment_encoder.h"
#include "mp3/segment_plan.h"
#include "mp3/segmented_encoding.h"
#include "tests/support/mpg123_decode.h"
#include "tests/support/test_signal.h"

namespace {

constexpr int32_t kDecoderDelay = 1105;  // encoder delay and decoder filter bank, at the encoded rate

struct Case {
    int32_t bitRate;
    int32_t channelCount;
    int32_t inputSampleRate;
    int32_t highQuality;
    int32_t mode = codec::kEncoderFixedBitRate;
    float vbrQuality = codec::kEncoderDefaultVbrQuality;
    int64_t joinWindowFrameCount = SegmentPlan::kJoinWindowFrameCount;
};

// Continuous time, so the same music can be sampled at the input rate and, as the reference, at the encoded
// rate: notes of a few harmonics with attack and decay, a bass line, and transients at given times.
struct Music {
    std::vector<double> transientSeconds;

    double Sample(int32_t channel, double t) const {
        static constexpr double kNotes[] = {220.0, 261.6, 329.6, 392.0, 440.0, 349.2, 293.7, 246.9};
        constexpr double kNoteSeconds = 0.45;
        const int64_t note = static_cast<int64_t>(t / kNoteSeconds);
        const double since = t - static_cast<double>(note) * kNoteSeconds;
        const double pitch = kNotes[(note * 3 + channel) % 8];
        const double envelope = std::min(1.0, since / 0.01) * std::exp(-since * 3.0);
        double value = 0;
        for (int32_t harmonic = 1; harmonic <= 6; ++harmonic)
            value += std::sin(2 * std::numbers::pi * pitch * harmonic * t + harmonic) / (harmonic * harmonic);
        value *= 0.25 * envelope;
        value += 0.15 * std::sin(2 * std::numbers::pi * (pitch / 4) * t);
        // A shimmer of many partials, noise-like in effect.
        for (int32_t partial = 0; partial < 12; ++partial)
            value += 0.004 *
                     std::sin(2 * std::numbers::pi * (1000.0 + 613.0 * partial + 7 * channel) * t + partial * partial);
        for (size_t i = 0; i < transientSeconds.size(); ++i) {
            const double d = t - transientSeconds[i];
            if (d < -0.002 || d > 0.3) continue;
            if (i % 2 == 0) {  // click: a short burst
                value += 0.6 * std::exp(-d * d / (2 * 0.0004 * 0.0004)) * std::sin(2 * std::numbers::pi * 3000 * d);
            } else if (d >= 0) {  // drum hit: a falling low tone and a brief rattle
                value += 0.7 * std::exp(-d * 18) * std::sin(2 * std::numbers::pi * (60 + 90 * std::exp(-d * 30)) * d);
                value += 0.2 * std::exp(-d * 60) *
                         std::sin(2 * std::numbers::pi * 1800 * d + std::sin(2 * std::numbers::pi * 470 * d) * 9);
            }
        }
        return value;
    }

    std::vector<float> Make(int64_t frameCount, int32_t channelCount, int32_t sampleRate) const {
        return testsignal::Sampled(frameCount, channelCount, sampleRate,
                                   [this](int32_t channel, double seconds) { return Sample(channel, seconds); });
    }
};

struct FrameErrors {
    std::vector<double> snr;   // dB per frame
    std::vector<double> peak;  // largest absolute error per frame
};

FrameErrors Measure(const std::vector<float>& decoded, const std::vector<float>& reference, int32_t channelCount,
                    int32_t frameSampleCount) {
    FrameErrors errors;
    const int64_t frames = static_cast<int64_t>(reference.size()) / channelCount / frameSampleCount;
    for (int64_t frame = 0; frame < frames; ++frame) {
        double signal = 0, noise = 0, peak = 0;
        for (int64_t i = frame * frameSampleCount * channelCount; i < (frame + 1) * frameSampleCount * channelCount;
             ++i) {
            const size_t at = static_cast<size_t>(i + int64_t{kDecoderDelay} * channelCount);
            const double got = at < decoded.size() ? decoded[at] : 0.0;
            const double error = got - reference[static_cast<size_t>(i)];
            signal += double{reference[static_cast<size_t>(i)]} * reference[static_cast<size_t>(i)];
            noise += error * error;
            peak = std::max(peak, std::abs(error));
        }
        errors.snr.push_back(10 * std::log10((signal + 1e-12) / (noise + 1e-12)));
        errors.peak.push_back(peak);
    }
    return errors;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool Run(const Case& c, double seconds, int32_t threadCount) {
    codec::EncoderHandle probe = nullptr;
    if (codec::OpenEncoder(&probe, c.inputSampleRate, c.bitRate, c.channelCount, c.highQuality, c.mode, c.vbrQuality) !=
        0)
        return true;
    const codec::EncoderFormat format = codec::GetEncoderFormat(probe);
    codec::CloseEncoder(probe);
    const SegmentEncoderSettings settings{c.inputSampleRate, c.bitRate, c.channelCount,
                                          c.highQuality,     c.mode,    c.vbrQuality};
    const SegmentPlan plan(format.inputSampleRate, format.outputSampleRate, format.frameSampleCount,
                           c.joinWindowFrameCount, SegmentPlan::kContinuationFrameCount,
                           SegmentsKeepWholeInput(settings, format.outputSampleRate));
    if (!plan.Segmented()) {
        std::printf("%6d %d %6d->%-6d hq%d  not segmented\n", c.bitRate / 1000, c.channelCount, c.inputSampleRate,
                    format.outputSampleRate, c.highQuality);
        return true;
    }
    // Transients on the nominal joins: the middle of the first frame of every segment, alternating click
    // and drum, each in the decoded time of that frame.
    Music music;
    const double frameSeconds = static_cast<double>(format.frameSampleCount) / format.outputSampleRate;
    for (int64_t segment = 1;; ++segment) {
        const double t = (static_cast<double>(plan.SegmentStartFrame(segment)) + 0.5) * frameSeconds -
                         static_cast<double>(kDecoderDelay) / format.outputSampleRate;
        if (t > seconds) break;
        music.transientSeconds.push_back(t);
    }
    const int64_t inputFrames = static_cast<int64_t>(seconds * c.inputSampleRate);
    const std::vector<float> input = music.Make(inputFrames, c.channelCount, c.inputSampleRate);
    const std::vector<float> reference =
        music.Make(static_cast<int64_t>(seconds * format.outputSampleRate), c.channelCount, format.outputSampleRate);

    std::vector<uint8_t> single;
    codec::EncoderHandle handle = nullptr;
    codec::OpenEncoder(&handle, c.inputSampleRate, c.bitRate, c.channelCount, c.highQuality, c.mode, c.vbrQuality);
    std::vector<float> copy = input;
    codec::EncodeSegment(handle, copy.data(), inputFrames, true, single);
    codec::CloseEncoder(handle);

    std::vector<uint8_t> joined;
    auto encoding = SegmentedEncoding::Create(settings, plan, threadCount, [&](const uint8_t* bytes, size_t count) {
        joined.insert(joined.end(), bytes, bytes + count);
        return true;
    });
    if (!encoding || !encoding->Push(input.data(), inputFrames) || !encoding->Finish()) {
        std::printf("encode failed\n");
        return false;
    }
    const FrameErrors one =
        Measure(testdecode::DecodeWithMpg123(single).samples, reference, c.channelCount, format.frameSampleCount);
    const FrameErrors many =
        Measure(testdecode::DecodeWithMpg123(joined).samples, reference, c.channelCount, format.frameSampleCount);
    std::set<int64_t> nearJoin;
    int64_t latestJoin = 0;  // frames after the segment start
    for (int64_t join : encoding->JoinFrames())
        latestJoin = std::max(latestJoin, join - plan.SegmentStartFrame(plan.SegmentAt(join)));
    for (int64_t join : encoding->JoinFrames())
        for (int64_t f = join - 1; f <= join + 1; ++f) nearJoin.insert(f);
    double worstJoinSnr = 1e9, joinPeak = 0, otherPeak = 0, worstJoinDelta = 1e9, singleJoinPeak = 0;
    double worstOtherDelta = 1e9;  // the same comparison away from joins
    for (size_t f = 0; f < many.snr.size(); ++f) {
        if (nearJoin.count(static_cast<int64_t>(f))) {
            worstJoinSnr = std::min(worstJoinSnr, many.snr[f]);
            worstJoinDelta = std::min(worstJoinDelta, many.snr[f] - one.snr[f]);
            joinPeak = std::max(joinPeak, many.peak[f]);
            singleJoinPeak = std::max(singleJoinPeak, one.peak[f]);
        } else {
            otherPeak = std::max(otherPeak, many.peak[f]);
            if (f < one.snr.size()) worstOtherDelta = std::min(worstOtherDelta, many.snr[f] - one.snr[f]);
        }
    }
    const double medianOne = Median(one.snr), medianMany = Median(many.snr);
    std::printf(
        "%6d %d %6d->%-6d hq%d  median %6.2f / %6.2f dB (%+.2f)  joins %3zu worst %6.2f dB (%+.2f vs same frame single)"
        "  elsewhere %+.2f  peak join %.4f (single %.4f) other %.4f  latest join +%lld  continued %lld segments %lld"
        " input frames  widened %lld  bytes %zu/%zu\n",
        c.bitRate / 1000, c.channelCount, c.inputSampleRate, format.outputSampleRate, c.highQuality, medianOne,
        medianMany, medianMany - medianOne, encoding->JoinFrames().size(), worstJoinSnr, worstJoinDelta,
        worstOtherDelta, joinPeak, singleJoinPeak, otherPeak, static_cast<long long>(latestJoin),
        static_cast<long long>(encoding->ContinuedSegmentCount()),
        static_cast<long long>(encoding->ContinuedInputFrameCount()),
        static_cast<long long>(encoding->WidenedJoinCount()), single.size(), joined.size());
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int32_t threadCount = 8;
    bool all = false;
    int32_t only = 0;
    int32_t highQuality = 0;
    int32_t mode = codec::kEncoderFixedBitRate;
    float vbrQuality = codec::kEncoderDefaultVbrQuality;
    int64_t window = SegmentPlan::kJoinWindowFrameCount;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threadCount = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--all")) all = true;
        if (!std::strcmp(argv[i], "--hq")) highQuality = 1;
        if (!std::strcmp(argv[i], "--kbps") && i + 1 < argc) only = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--vbr") && i + 1 < argc) {
            mode = codec::kEncoderVariableBitRate;
            vbrQuality = static_cast<float>(std::atof(argv[++i]));
        }
        if (!std::strcmp(argv[i], "--abr")) mode = codec::kEncoderAverageBitRate;
        if (!std::strcmp(argv[i], "--window") && i + 1 < argc) window = std::atoi(argv[++i]);
    }
    static constexpr int32_t kBitRates[] = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                            96, 112, 128, 144, 160, 192, 224, 256, 320};
    static constexpr int32_t kInputRates[] = {44100, 48000, 32000, 22050, 16000, 11025, 8000, 96000};
    mpg123_init();
    bool ok = true;
    for (int32_t channels = 1; channels <= 2; ++channels)
        for (int32_t kbps : kBitRates) {
            if (mode == codec::kEncoderVariableBitRate && kbps != kBitRates[0]) continue;  // the quality decides
            const int32_t bitRate = mode == codec::kEncoderVariableBitRate ? 0 : kbps * 1000;
            for (int32_t rate : kInputRates) {
                if (!all && rate != 44100 && rate != 48000) continue;
                if (only && kbps != only) continue;
                ok = Run({bitRate, channels, rate, highQuality, mode, vbrQuality, window}, seconds, threadCount) && ok;
            }
        }
    return ok ? 0 : 1;
}
