// The decoder threads of import and gain: any number gives the same samples, in a single file and in a batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using DecoderThreads = CliTest;

// The file without the time libsndfile stamps into the PEAK chunk of a float file, which differs from second
// to second.
std::string WithoutPeakTime(std::string bytes) {
    const size_t peak = bytes.find("PEAK");
    if (peak < 200 && peak + 16 <= bytes.size()) bytes.replace(peak + 12, 4, 4, '\0');
    return bytes;
}

TEST_F(DecoderThreads, AnyNumberGivesTheSameSamplesAndValues) {
    // A song lame made (trimmed by its LAME tag), and a long talk cheap to encode and decode at 8 kHz mono.
    const std::string song = PathOf("song.mp3");
    ASSERT_EQ(Shell("lame --quiet -b 128 '" + MakeTone("song.wav", 2, 44100, 30.0, 3) + "' '" + song + "' && echo ok"),
              "ok\n");
    const std::string talk = PathOf("talk.mp3");
    RunOk({"export", MakeTone("talk.wav", 1, 8000, 12 * 60.0, 5), talk, "--bitrate", "16"});

    const std::vector<std::vector<std::string>> requests = {
        {}, {"--dither"}, {"--format", "float"}, {"--start", "100000", "--length", "1000000", "--format", "s24"}};
    for (const std::string& input : {song, talk}) {
        for (size_t r = 0; r < requests.size(); ++r) {
            SCOPED_TRACE(input + ", request " + std::to_string(r));
            const auto import = [&](const std::string& name, std::vector<std::string> arguments) {
                arguments.insert(arguments.end(), requests[r].begin(), requests[r].end());
                RunOk(arguments);
                return WithoutPeakTime(ReadFileBytes(PathOf(name)));
            };
            const auto expected = import("default.wav", {"-y", "import", input, PathOf("default.wav")});
            ASSERT_FALSE(expected.empty());
            // Compared whole: a difference printed byte by byte would not end.
            for (const char* threads : {"1", "2", "5", "64"})
                EXPECT_TRUE(import("threads.wav",
                                   {"-y", "import", input, PathOf("threads.wav"), "--threads", threads}) == expected)
                    << threads << " threads";
        }
    }
    // Files and threads share the cores in a batch; each file is still the same.
    RunOk({"import", talk, PathOf("talk-alone.wav")});
    const auto talkSamples = ReadFileBytes(PathOf("talk-alone.wav"));
    for (const std::vector<std::string>& threads : {std::vector<std::string>{"--threads", "3"}, {}}) {
        const std::string batch = PathOf("batch" + std::to_string(threads.size()));
        std::vector<std::string> arguments = {"--jobs", "2", "import", song, talk, batch};
        arguments.insert(arguments.end(), threads.begin(), threads.end());
        RunOk(arguments);
        EXPECT_TRUE(ReadFileBytes(batch + "/talk.wav") == talkSamples);
    }

    const std::string measured = RunOk({"-q", "gain", "--dry-run", "--json", song, talk}).out;
    ASSERT_NE(measured.find("track_gain"), std::string::npos) << measured;
    for (const char* threads : {"1", "4", "64"})
        EXPECT_EQ(RunOk({"-q", "gain", "--dry-run", "--json", "--threads", threads, song, talk}).out, measured)
            << threads << " threads";
}

TEST_F(DecoderThreads, ANumberOutsideOneTo64IsAUsageError) {
    const std::string song = PathOf("song.mp3");
    RunOk({"export", MakeTone("song.wav", 1, 44100, 0.5), song});
    for (const char* threads : {"0", "65", "many"}) {
        EXPECT_EQ(Run({"import", song, PathOf("out.wav"), "--threads", threads}).exitCode, 2) << threads;
        EXPECT_EQ(Run({"gain", "--dry-run", song, "--threads", threads}).exitCode, 2) << threads;
    }
}

}  // namespace
}  // namespace cli_test
