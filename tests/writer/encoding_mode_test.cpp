#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/encoder/test_signal.h"
#include "tests/writer/writer_harness.h"

// The writer's encoding modes as a host chooses them through the export description.
namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Files a host that knows nothing of the modes relies on: these hashes were taken from exports made before
// the writer had any mode but the constant bit rate.
TEST(EncodingModeTest, AHostThatNamesNoModeGetsTheConstantBitRateFilesItAlwaysGot) {
    struct Pinned {
        double sampleRate;
        int64_t channelCount;
        double bitRate;
        int64_t highQuality;
        std::optional<int64_t> threads;
        const char* hash;
    };
    const Pinned cases[] = {
        {44100, 2, 128000, 0, std::nullopt, "696315227f252579"},
        {48000, 1, 64000, 1, std::nullopt, "a9b45a21071b27d6"},
        {22050, 2, 32000, 0, std::nullopt, "4248914b8aec500e"},
        {44100, 2, 192000, 0, 4, "4559d2762d72200a"},
    };
    for (const Pinned& c : cases) {
        harness::HostFixture host;
        harness::ExportSettings settings = harness::EncodingSettings(c.sampleRate, c.channelCount, c.bitRate, c.highQuality);
        settings.threads = c.threads;
        const int32_t channelCount = static_cast<int32_t>(c.channelCount);
        const auto exported = harness::ExportSamples(
            host, settings, testsignal::Make(static_cast<int64_t>(c.sampleRate) * 30, channelCount, static_cast<int32_t>(c.sampleRate)),
            4000);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        EXPECT_EQ(Hex(Fnv1a(exported.bytes)), c.hash) << c.sampleRate << " Hz, " << c.channelCount << " ch, " << c.bitRate;
    }
}

}  // namespace
