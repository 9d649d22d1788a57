// The export's encoder threads: any number gives the same file, in a single export and in a batch.
#include <gtest/gtest.h>

#include <vector>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using EncoderThreads = CliTest;

TEST_F(EncoderThreads, AnyNumberGivesTheSameFile) {
    struct Tone {
        const char* name;
        int channelCount;
        int sampleRate;
        double seconds;
        std::vector<std::string> settings;
    };
    // Below the length from which files are encoded in segments, and above it (cheap at 8 kHz mono).
    const Tone tones[] = {{"song", 2, 44100, 40.0, {}}, {"talk", 1, 8000, 10 * 60 + 1.0, {"--bitrate", "16"}}};
    for (const Tone& tone : tones) {
        SCOPED_TRACE(tone.name);
        const std::string source =
            MakeTone(std::string(tone.name) + ".wav", tone.channelCount, tone.sampleRate, tone.seconds, 3);
        const std::string prefix = std::string(tone.name) + "-";
        const auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end(), tone.settings.begin(), tone.settings.end());
            RunOk(arguments);
        };
        run({"export", source, PathOf(prefix + "default.mp3")});
        const std::string expected = ReadFileBytes(PathOf(prefix + "default.mp3"));
        ASSERT_FALSE(expected.empty());
        for (const char* threads : {"1", "5", "64"}) {
            const std::string name = prefix + "threads" + threads + ".mp3";
            run({"export", source, PathOf(name), "--threads", threads});
            EXPECT_EQ(ReadFileBytes(PathOf(name)), expected) << threads << " threads";
        }
        // Files and threads share the cores in a batch; each file is still the same.
        const std::string other = MakeTone(prefix + "short.wav", 1, 22050, 2.0, 4);
        for (const std::vector<std::string>& threads : {std::vector<std::string>{"--threads", "3"}, {}}) {
            const std::string batch = PathOf(prefix + "batch" + std::to_string(threads.size()));
            std::vector<std::string> arguments = {"--jobs", "2", "export", source, other, batch};
            arguments.insert(arguments.end(), threads.begin(), threads.end());
            run(arguments);
            EXPECT_EQ(ReadFileBytes(batch + "/" + tone.name + ".mp3"), expected);
        }
    }
}

TEST_F(EncoderThreads, ANumberOutsideOneTo64IsAUsageError) {
    const std::string tone = MakeTone("tone.wav", 1, 44100, 0.5);
    for (const char* threads : {"0", "65", "many"})
        EXPECT_EQ(Run({"export", tone, PathOf("out.mp3"), "--threads", threads}).exitCode, 2) << threads;
}

}  // namespace
}  // namespace cli_test
