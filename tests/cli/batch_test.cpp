// Several files at once: each output is the one a single conversion makes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Batch = CliTest;

constexpr int kFileCount = 8;

TEST_F(Batch, EightExportsInParallelEqualSingleExports) {
    std::vector<std::string> args = {"--jobs", std::to_string(kFileCount), "export"};
    for (int i = 0; i < kFileCount; ++i) {
        // Mixed formats, so that the settings differ per file.
        args.push_back(MakeTone("in" + std::to_string(i) + ".wav", 1 + i % 2, i % 3 ? 44100 : 32000, 1.0 + 0.25 * i, i));
    }
    args.push_back(PathOf("batch"));
    args.insert(args.end(), {"--title", "Batch", "--bitrate", "160"});
    const ProgramResult batch = RunOk(args);

    for (int i = 0; i < kFileCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        RunOk({"export", PathOf(name + ".wav"), PathOf(name + ".single.mp3"), "--title", "Batch", "--bitrate", "160"});
        const std::string single = ReadFileBytes(PathOf(name + ".single.mp3"));
        ASSERT_FALSE(single.empty());
        EXPECT_EQ(ReadFileBytes(PathOf("batch/" + name + ".mp3")), single) << name;
    }
    EXPECT_EQ(FolderNames(PathOf("batch")).size(), size_t(kFileCount));  // no temporary files left
}

TEST_F(Batch, EightImportsInParallelEqualSingleImports) {
    std::vector<std::string> args = {"--jobs", std::to_string(kFileCount), "import"};
    for (int i = 0; i < kFileCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        RunOk({"export", MakeTone(name + ".wav", 2, 44100, 0.5 + 0.2 * i, i), PathOf(name + ".mp3")});
        args.push_back(PathOf(name + ".mp3"));
    }
    args.insert(args.end(), {PathOf("decoded"), "--type", "flac"});
    RunOk(args);
    for (int i = 0; i < kFileCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        RunOk({"import", PathOf(name + ".mp3"), PathOf(name + ".single.flac")});
        EXPECT_EQ(ReadFileBytes(PathOf("decoded/" + name + ".flac")), ReadFileBytes(PathOf(name + ".single.flac")))
            << name;
    }
}

TEST_F(Batch, InputsThatWouldShareAnOutputAreRefused) {
    ASSERT_EQ(mkdir(PathOf("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(PathOf("b").c_str(), 0755), 0);
    WriteWav(PathOf("a/x.wav"), 1, 8000, Tone(1, 8000, 0.1));
    WriteWav(PathOf("b/x.wav"), 1, 8000, Tone(1, 8000, 0.1));
    const ProgramResult result = Run({"export", PathOf("a/x.wav"), PathOf("b/x.wav"), PathOf("out")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("two inputs would both be written to"), std::string::npos) << result.err;
    EXPECT_TRUE(FolderNames(PathOf("out")).empty());
}

}  // namespace
}  // namespace cli_test
