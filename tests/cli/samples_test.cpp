// Integer samples of an import against the float import of the same file: rounded to the nearest step
// (an error of +-0.5 LSB, mean 0, rms 1/sqrt(12)), clipped at full scale, and with --dither TPDF noise
// (rms sqrt(1/4) LSB) without an offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// The samples of a WAV file (PCM 16/24 or IEEE float 32) as libsndfile writes it, as numbers of steps of
// `bits` (float samples scaled by 2^(bits-1)).
std::vector<double> WavSamples(const std::string& path, int bits) {
    const std::string bytes = ReadFileBytes(path);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    int format = 0, bitsPerSample = 0;
    std::vector<double> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4), body = at + 8;
        if (id == "fmt ") {
            format = uint8_t(bytes[body]) | uint8_t(bytes[body + 1]) << 8;
            bitsPerSample = uint8_t(bytes[body + 14]);
            if (format == 0xFFFE) format = uint8_t(bytes[body + 24]);  // the extensible form's subformat
        } else if (id == "data") {
            const size_t width = size_t(bitsPerSample / 8);
            for (size_t i = body; i + width <= body + size && i + width <= bytes.size(); i += width) {
                if (format == 3) {
                    float value;
                    std::memcpy(&value, bytes.data() + i, 4);
                    samples.push_back(std::ldexp(double(value), bits - 1));
                } else {
                    int32_t value = 0;
                    for (size_t b = 0; b < width; ++b) value |= int32_t(uint8_t(bytes[i + b])) << (8 * (b + 4 - width));
                    samples.push_back(double(value >> (32 - bitsPerSample)) * std::ldexp(1.0, bits - bitsPerSample));
                }
            }
        }
        at = body + size + (size & 1);
    }
    return samples;
}

struct SampleCase {
    const char* name;
    const char* format;
    bool dither;
    int bits;
    double rms;  // of the error against the float import, in steps
};
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class Samples : public CliTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(Samples, AreRoundedAndClippedAgainstTheFloatImport) {
    const SampleCase& c = GetParam();
    // A loud square wave overshoots full scale once decoded; a quiet sine beside it gives the statistics.
    const std::string source = PathOf("source.wav");
    Shell("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 3 square 441 sine 997 remix 1v0.99 2v0.05");
    RunOk({"export", source, PathOf("a.mp3"), "--bitrate", "192"});
    RunOk({"import", PathOf("a.mp3"), PathOf("float.wav"), "--format", "float"});
    std::vector<std::string> args = {"import", PathOf("a.mp3"), PathOf("int.wav"), "--format", c.format};
    if (c.dither) args.push_back("--dither");
    RunOk(args);

    const std::vector<double> exact = WavSamples(PathOf("float.wav"), c.bits);
    const std::vector<double> integer = WavSamples(PathOf("int.wav"), c.bits);
    ASSERT_EQ(exact.size(), integer.size());
    ASSERT_GT(exact.size(), 100000u);
    const double highest = std::ldexp(1.0, c.bits - 1) - 1, lowest = -std::ldexp(1.0, c.bits - 1);
    double sum = 0, squares = 0;
    size_t counted = 0, clipped = 0, beyondTheBound = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
        if (exact[i] > highest || exact[i] < lowest) {
            ++clipped;
            // Beyond full scale only the noise of dither can move a sample off the limit.
            beyondTheBound += std::abs(integer[i] - std::clamp(exact[i], lowest, highest)) > (c.dither ? 1.5 : 0.0);
            continue;
        }
        const double error = integer[i] - exact[i];
        beyondTheBound += std::abs(error) > (c.dither ? 1.5 : 0.5);
        // Loud float samples have too few bits of their own below a 24-bit step for statistics.
        if (std::abs(exact[i]) > highest / 16) continue;
        sum += error;
        squares += error * error;
        ++counted;
    }
    EXPECT_GT(clipped, 0u) << "the fixture should overshoot full scale";
    EXPECT_EQ(beyondTheBound, 0u);
    EXPECT_LT(std::abs(sum / double(counted)), 0.05);
    EXPECT_NEAR(std::sqrt(squares / double(counted)), c.rms, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cli, Samples,
                         ::testing::Values(SampleCase{"S16", "s16", false, 16, 0.2887},
                                           SampleCase{"S24", "s24", false, 24, 0.2887},
                                           SampleCase{"S16Dithered", "s16", true, 16, 0.5},
                                           SampleCase{"S24Dithered", "s24", true, 24, 0.5}),
                         CaseName());

}  // namespace
}  // namespace cli_test
