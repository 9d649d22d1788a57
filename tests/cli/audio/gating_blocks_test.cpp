/*
 * Holds the loudness code to libebur128 bit for bit by feeding both the same generated frames. One
 * test varies threads and call sizes over single streams and compares integrated loudness and
 * peak; the other joins all the streams into one gated loudness. Since the comparison is exact,
 * merely adding the same energies in another order can fail it.
 */
#include "cli/audio/gating_blocks.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "cli/audio/loudness_meter.h"

namespace {

// Music-like frames: tones over noise, with a quiet stretch and exact silence, so that blocks fall under
// both gates and the filter's state passes through zero.
std::vector<float> Frames(int32_t channels, int32_t rate, double seconds, uint32_t seed) {
    // The fixed seed makes a run repeatable, and both sides read the same vector, so it does not
    // matter that standard libraries may draw different floats from it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    const size_t count = size_t(seconds * rate);
    std::vector<float> frames(count * size_t(channels));
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // The quiet stretch lies about 54 dB below the normal level (0.001 against 0.5). A stream
        // of 3.9 s ends inside it, and one of 0.3 s reaches neither stretch.
        const double level = t > 3 && t < 5 ? 0.001 : (t > 7 && t < 8 ? 0.0 : 0.5);
        for (int32_t c = 0; c < channels; ++c)
            frames[i * size_t(channels) + size_t(c)] =
                float(level * (std::sin(2 * 3.14159265 * (40 + 300 * c + seed) * t) + noise(random)));
    }
    return frames;
}

// Stricter than ==: 0.0 and -0.0 differ here, as do neighbouring doubles.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Stream {
    int32_t channels;
    int32_t rate;
    double seconds;
};

// 0.3 s is shorter than one 400 ms gating block, so that stream has no loudness. At 8003 Hz, 100
// ms is 800.3 frames, which both sides must round alike.
const Stream kStreams[] = {
    {2, 44100, 40.0}, {1, 48000, 33.3}, {2, 48000, 3.9}, {1, 44100, 0.3}, {2, 8003, 25.0}, {2, 22050, 12.8},
};

// libebur128 itself in integrated mode with sample peaks, fed in blocks of `block` frames.
ebur128_state* Reference(const Stream& s, const std::vector<float>& frames, size_t block) {
    // The caller owns the state and has to destroy it.
    ebur128_state* state = ebur128_init(unsigned(s.channels), static_cast<unsigned long>(s.rate),
                                        EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    const size_t count = frames.size() / size_t(s.channels);
    for (size_t at = 0; at < count; at += block)
        ebur128_add_frames_float(state, frames.data() + at * size_t(s.channels), std::min(block, count - at));
    return state;
}

TEST(GatingBlocksTest, LoudnessAndPeaksAreLibebur128sForEveryThreadCount) {
    for (const Stream& s : kStreams) {
        const std::vector<float> frames = Frames(s.channels, s.rate, s.seconds, uint32_t(s.rate + s.channels));
        ebur128_state* reference = Reference(s, frames, 4096);
        double expected = 0;
        ebur128_loudness_global(reference, &expected);
        double expectedPeak = 0;
        for (int32_t c = 0; c < s.channels; ++c) {
            double peak = 0;
            ebur128_sample_peak(reference, unsigned(c), &peak);
            // The meter reports one peak for all channels, so the reference's are reduced to their
            // highest.
            expectedPeak = std::max(expectedPeak, peak);
        }
        ebur128_destroy(&reference);
        for (const unsigned threads : {1u, 2u, 3u, 15u}) {
            // 1000 frames end inside a 100 ms step at 44100 Hz (4410 frames). 1 << 20 takes a
            // stream in one call, except the two longest: 40 s at 44100 Hz is 1,764,000 frames and
            // needs two.
            for (const size_t block : {size_t(4096), size_t(1000), size_t(1 << 20)}) {
                SCOPED_TRACE(testing::Message() << s.channels << " ch " << s.rate << " Hz " << s.seconds << " s, "
                                                << threads << " threads, blocks of " << block);
                auto meter =
                    cli::LoudnessMeter::Create(s.channels, s.rate, cli::LoudnessMeter::PeakKind::kSample, threads);
                ASSERT_TRUE(meter);
                const size_t count = frames.size() / size_t(s.channels);
                for (size_t at = 0; at < count; at += block)
                    meter->Add(frames.data() + at * size_t(s.channels), std::min(block, count - at));
                meter->Finish();
                const auto loudness = meter->IntegratedLoudness();
                // Without a block above the gates libebur128 gives negative infinity, where the
                // meter gives an empty result.
                if (std::isfinite(expected)) {
                    ASSERT_TRUE(loudness);
                    EXPECT_TRUE(SameBits(*loudness, expected)) << *loudness << " vs " << expected;
                } else {
                    EXPECT_FALSE(loudness);
                }
                EXPECT_TRUE(SameBits(meter->Peak(), expectedPeak)) << meter->Peak() << " vs " << expectedPeak;
            }
        }
    }
}

TEST(GatingBlocksTest, AlbumLoudnessIsLibebur128sOverTheStreams) {
    std::vector<ebur128_state*> states;
    std::vector<std::unique_ptr<cli::GatingBlocks>> streams;
    for (const Stream& s : kStreams) {
        const std::vector<float> frames = Frames(s.channels, s.rate, s.seconds, uint32_t(s.rate * 3 + s.channels));
        states.push_back(Reference(s, frames, 4096));
        streams.push_back(std::make_unique<cli::GatingBlocks>(s.channels, s.rate, 15));
        streams.back()->Add(frames.data(), frames.size() / size_t(s.channels));
        streams.back()->Finish();
    }
    double expected = 0;
    // The gates apply to the blocks of all streams together, so this is no average of the streams'
    // own values. The states must live until here.
    ebur128_loudness_global_multiple(states.data(), states.size(), &expected);
    for (ebur128_state*& state : states) ebur128_destroy(&state);
    // Borrowed pointers; the streams vector keeps ownership until the test ends.
    std::vector<const cli::GatingBlocks*> all;
    for (const auto& stream : streams) all.push_back(stream.get());
    const auto loudness = cli::GatingBlocks::GatedLoudness(all);
    ASSERT_TRUE(loudness);
    EXPECT_TRUE(SameBits(*loudness, expected)) << *loudness << " vs " << expected;
}

}  // namespace
