// The export's encoder threads: any number gives the same file, in a single export and in a batch.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using EncoderThreads = CliTest;

TEST_F(EncoderThreads, AnyNumberGivesTheSameFile) {
    // Long enough for several segments of encoded frames.
    const std::string tone = MakeTone("long.wav", 2, 44100, 40.0, 3);
    RunOk({"export", tone, PathOf("default.mp3")});
    const std::string expected = ReadFileBytes(PathOf("default.mp3"));
    ASSERT_FALSE(expected.empty());
    for (const char* threads : {"1", "5", "64"}) {
        const std::string name = std::string("threads") + threads + ".mp3";
        RunOk({"export", tone, PathOf(name), "--threads", threads});
        EXPECT_EQ(ReadFileBytes(PathOf(name)), expected) << threads << " threads";
    }
    // Files and threads share the cores in a batch; each file is still the same.
    RunOk({"--jobs", "2", "export", tone, MakeTone("short.wav", 1, 22050, 2.0, 4), PathOf("batch"), "--threads", "3"});
    EXPECT_EQ(ReadFileBytes(PathOf("batch/long.mp3")), expected);
}

TEST_F(EncoderThreads, ANumberOutsideOneTo64IsAUsageError) {
    const std::string tone = MakeTone("tone.wav", 1, 44100, 0.5);
    for (const char* threads : {"0", "65", "many"})
        EXPECT_EQ(Run({"export", tone, PathOf("out.mp3"), "--threads", threads}).exitCode, 2) << threads;
}

}  // namespace
}  // namespace cli_test
