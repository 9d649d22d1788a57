#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// The constant bit rate files of a host that names no encoding mode, pinned by their hashes. Linux only: the
// hashes are of Debian's libmp3lame; the Windows DLL's, cross-built over another C runtime, writes other bytes
// for some of these exports.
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

// Files a host that knows nothing of the modes relies on. Without the threads key one encoder takes the whole
// stream (taken when that stopped encoding segments); with it the segments are joined, and a change of their
// plan moves the joins and with them these bytes (taken when the segments went from 512 to 160 frames, and
// again when they began to grow along the stream). All were taken again when the header frame took the seek
// table and the quality as lame writes them, which changed only its bytes.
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
        {44100, 2, 128000, 0, std::nullopt, "eca8a885187ca48d"},
        {48000, 1, 64000, 1, std::nullopt, "e37f2bf7c241fb63"},
        {22050, 2, 32000, 0, std::nullopt, "178dcd56a8127d8b"},
        {44100, 2, 192000, 0, 4, "c237027e6281cb0d"},
    };
    for (const Pinned& c : cases) {
        harness::HostFixture host;
        harness::ExportSettings settings =
            harness::EncodingSettings(c.sampleRate, c.channelCount, c.bitRate, c.highQuality);
        settings.threads = c.threads;
        const int32_t channelCount = static_cast<int32_t>(c.channelCount);
        const auto exported = harness::ExportSamples(
            host, settings,
            testsignal::Make(static_cast<int64_t>(c.sampleRate) * 30, channelCount, static_cast<int32_t>(c.sampleRate)),
            4000);
        ASSERT_TRUE(exported.opened && exported.allWritesTaken);
        EXPECT_EQ(Hex(Fnv1a(exported.bytes)), c.hash)
            << c.sampleRate << " Hz, " << c.channelCount << " ch, " << c.bitRate;
    }
}

}  // namespace
