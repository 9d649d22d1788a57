// Several files at once: each output is the one a single conversion makes, and a file that fails fails alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Batch = CliTest;

// Number of inputs and value of --jobs at once, so that there is a job for each file.
constexpr int kFileCount = 8;

// Exports all tones in one run, then each alone with the same options, and compares bytes, so that
// state leaking between conversions running side by side would show.
TEST_F(Batch, EightExportsInParallelEqualSingleExports) {
    std::vector<std::string> args = {"--jobs", std::to_string(kFileCount), "export"};
    // Files 0, 3 and 6 have 32000 Hz and the others 44100; odd ones are stereo, and lengths rise
    // from 1 to 2.75 s.
    for (int i = 0; i < kFileCount; ++i) {
        // Mixed formats, so that the settings differ per file.
        args.push_back(
            MakeTone("in" + std::to_string(i) + ".wav", 1 + i % 2, i % 3 ? 44100 : 32000, 1.0 + 0.25 * i, i));
    }
    // The folder is not made beforehand; the command has to create it.
    args.push_back(PathOf("batch"));
    args.insert(args.end(), {"--title", "Batch", "--bitrate", "160"});
    const ProgramResult batch = RunOk(args);

    for (int i = 0; i < kFileCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        // The single outputs go beside the inputs, not into the batch folder, so that the count of
        // names at the end sees the batch's files alone.
        RunOk({"export", PathOf(name + ".wav"), PathOf(name + ".single.mp3"), "--title", "Batch", "--bitrate", "160"});
        const std::string single = ReadFileBytes(PathOf(name + ".single.mp3"));
        // Without this, two outputs that both read as empty would count as equal.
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
    // A folder has no extension to tell the format, so --type names it; the single imports below
    // take it from their .flac names.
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
    // Both inputs come out as out/x.mp3. The clash ends the run with 2, not the 1 of a failed
    // file, and not even the first input is converted.
    const ProgramResult result = Run({"export", PathOf("a/x.wav"), PathOf("b/x.wav"), PathOf("out")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("two inputs would both be written to"), std::string::npos) << result.err;
    EXPECT_TRUE(FolderNames(PathOf("out")).empty());
}

// A folder of good files with one bad among them ("2"), and an existing output for one good file ("4").
struct KeepGoingCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    int exitCode;
    // Compared with the whole folder listing, so the order counts, and files that stood there
    // before must be listed too.
    std::vector<std::string> made;  // the outputs afterwards
    std::vector<std::string> told;  // parts of standard error
    // Can be lower than the number of outputs: a file that was already there has no summary line.
    size_t convertedCount;          // summary lines
};
// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// the raw bytes, so it has to stay in the namespace of KeepGoingCase.
void PrintTo(const KeepGoingCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class KeepGoing : public CliTest, public ::testing::WithParamInterface<KeepGoingCase> {
protected:
    void SetUp() override {
        // GoogleTest calls just this override, so the fixture's own preparation has to be called
        // by hand.
        CliTest::SetUp();
        // A failed assertion here leaves SetUp, and GoogleTest then skips the test body.
        for (const char* folder : {"wavs", "mp3s", "out"}) ASSERT_EQ(mkdir(PathOf(folder).c_str(), 0755), 0);
        for (const char* name : {"1", "3", "4"}) {
            const std::string wav = MakeTone(std::string("wavs/") + name + ".wav", 1, 22050, 0.3);
            RunOk({"export", wav, PathOf(std::string("mp3s/") + name + ".mp3")});
        }
        // The bad file's name sorts between good ones, so good files stand on both sides of it.
        WriteFileBytes(PathOf("wavs/2.wav"), "a text file, named as a sound file\n");
        // An MPEG frame header begins with the byte FF, which these 3000 bytes never contain.
        WriteFileBytes(PathOf("mp3s/2.mp3"), std::string(3000, '\x55'));
        // 4.mp3 stands in the way of exports and 4.wav of imports. Whichever is not the target has
        // to survive, so each case lists both.
        WriteFileBytes(PathOf("out/4.mp3"), "kept");
        WriteFileBytes(PathOf("out/4.wav"), "kept");
    }
};

TEST_P(KeepGoing, EachFileFailsAlone) {
    const KeepGoingCase& c = GetParam();
    std::vector<std::string> args;
    // "@wavs/1.wav" becomes that file's path in the scratch folder; commands and options pass
    // unchanged.
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Equality, not inclusion: a partial output of the bad file or a leftover temporary file fails
    // it as well.
    EXPECT_EQ(FolderNames(PathOf("out")), c.made) << result.err;
    for (const std::string& part : c.told) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
    std::istringstream lines(result.out);
    size_t summaryCount = 0;
    // Adds 1 for each line that holds the arrow, so other lines on standard output do not disturb
    // the count.
    for (std::string line; std::getline(lines, line);) summaryCount += line.find(" -> ") != std::string::npos;
    EXPECT_EQ(summaryCount, c.convertedCount) << result.out;
    // Matches 1.wav and 1.mp3 in a path alike. File 1 is good in every case, even where --strict
    // leaves it unconverted.
    EXPECT_EQ(result.err.find("/1."), std::string::npos) << "a good file was told as failed: " << result.err;
}

// With -y, files 1, 3 and 4 convert and 2 fails: three summary lines and exit code 1. Without it
// the existing 4.mp3 is a failure of its own, while -n turns the same clash into a kept file and
// exit code 0. Under --strict one bad file leaves the good ones without output too, so just the
// two earlier files remain.
INSTANTIATE_TEST_SUITE_P(Cli, KeepGoing,
                         ::testing::Values(KeepGoingCase{"ExportWithABadFile",
                                                         {"-y", "export", "@wavs", "@out"},
                                                         1,
                                                         {"1.mp3", "3.mp3", "4.mp3", "4.wav"},
                                                         {"wavs/2.wav: not a sound file", "1 of 4 files failed"},
                                                         3},
                                           KeepGoingCase{"ImportWithABadFile",
                                                         {"-y", "import", "@mp3s", "@out"},
                                                         1,
                                                         {"1.wav", "3.wav", "4.mp3", "4.wav"},
                                                         {"mp3s/2.mp3: not an MP3 file", "1 of 4 files failed"},
                                                         3},
                                           KeepGoingCase{"ExistingOutputFailsAlone",
                                                         {"export", "@wavs/1.wav", "@wavs/4.wav", "@out"},
                                                         1,
                                                         {"1.mp3", "4.mp3", "4.wav"},
                                                         {"out/4.mp3: exists (add -y", "1 of 2 files failed"},
                                                         1},
                                           KeepGoingCase{"KeptOutputIsNoFailure",
                                                         {"-n", "export", "@wavs/1.wav", "@wavs/4.wav", "@out"},
                                                         0,
                                                         {"1.mp3", "4.mp3", "4.wav"},
                                                         {"kept"},
                                                         1},
                                           KeepGoingCase{"StrictStopsAtTheFirstFailure",
                                                         {"--strict", "-y", "export", "@wavs", "@out"},
                                                         1,
                                                         {"4.mp3", "4.wav"},
                                                         {"wavs/2.wav: not a sound file", "not converted (--strict"},
                                                         0}),
                         CaseName());

// Results are told as files end, not at the end of the run: a short file's line comes before a long one's.
TEST_F(Batch, ResultsAreToldInTheOrderFilesEnd) {
    // 60 s of stereo against 0.2 s of mono at 8000 Hz: 2,646,000 frames to 1,600, a gap wide
    // enough that the order of ending does not hang on scheduling.
    const std::string longTone = MakeTone("long.wav", 2, 44100, 60.0);
    const std::string shortTone = MakeTone("short.wav", 1, 8000, 0.2);
    // The long file comes first, so telling results in input order would fail. Two jobs are needed
    // for the short one to start while the long one still runs.
    const ProgramResult result =
        RunOk({"--jobs", "2", "export", longTone, shortTone, PathOf("out"), "--samplerate", "48000", "--threads", "1"});
    const size_t shortLine = result.out.find("short.wav -> ");
    const size_t longLine = result.out.find("long.wav -> ");
    // Both must be found before they are compared: npos is the largest value, so a missing long
    // line would otherwise pass as coming later.
    ASSERT_NE(shortLine, std::string::npos) << result.out;
    ASSERT_NE(longLine, std::string::npos) << result.out;
    EXPECT_LT(shortLine, longLine) << result.out;
}

}  // namespace
}  // namespace cli_test
