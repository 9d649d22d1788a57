// mp3host as users of lame expect it: the output beside the input, -b and -q as lame reads them, and the rates
// lame picks where the command line names none, compared with the lame program on the same sox-made source.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"
#include "tests/support/tools.h"

namespace cli_test {
namespace {

struct StreamFormat {
    int sampleRate = 0;
    int kbps = 0;  // of a constant bit rate
};

// The MP3's rate and bit rate as its frames state them ("format  MPEG-1 Layer III, 44100 Hz, ...").
StreamFormat FormatOf(const ProgramResult& info) {
    const std::string format = InfoValue(info.out, "format");
    const auto comma = format.find(", ");
    return {comma == std::string::npos ? 0 : std::atoi(format.c_str() + comma + 2),
            std::atoi(InfoValue(info.out, "bit rate").c_str())};
}

struct HabitCase {
    const char* name;
    int channelCount, sourceRate;
    std::vector<std::string> options;  // mp3host export's
    const char* lameOptions;           // the same asked of lame
    int sampleRate, kbps;              // what both give; kbps 0 by quality or average
};
void PrintTo(const HabitCase& c, std::ostream* os) {
    *os << c.name << ": " << c.channelCount << " ch " << c.sourceRate << " Hz " << Quoted(c.options);
}

class LameHabit : public CliTest, public ::testing::WithParamInterface<HabitCase> {};

TEST_P(LameHabit, GivesTheRatesLameGives) {
    const HabitCase& c = GetParam();
    if (!testtools::HaveTool("lame") || !testtools::HaveTool("sox")) GTEST_SKIP() << "needs lame and sox";
    const std::string source = PathOf("source.wav");
    ASSERT_EQ(
        testtools::CommandOutput("sox -n -r " + std::to_string(c.sourceRate) + " -c " + std::to_string(c.channelCount) +
                                 " -b 16 '" + source + "' synth 1 sine 440 && echo made"),
        "made\n");
    std::vector<std::string> args = {"export", source, PathOf("ours.mp3")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunOk(args);
    ASSERT_EQ(testtools::CommandOutput("lame --quiet " + std::string(c.lameOptions) + " '" + source + "' '" +
                                       PathOf("lame.mp3") + "' && echo made"),
              "made\n");

    const StreamFormat ours = FormatOf(RunOk({"info", PathOf("ours.mp3")}));
    const StreamFormat lames = FormatOf(RunOk({"info", PathOf("lame.mp3")}));
    EXPECT_EQ(ours.sampleRate, lames.sampleRate);
    EXPECT_EQ(ours.sampleRate, c.sampleRate);
    if (c.kbps != 0) {
        EXPECT_EQ(ours.kbps, lames.kbps);
        EXPECT_EQ(ours.kbps, c.kbps);
    } else {
        // At lame's rate the sizes are lame's within what the rate conversion and the header frame add; at the
        // source's rate -V 9 was 2.5 times lame's.
        EXPECT_LT(double(std::filesystem::file_size(PathOf("ours.mp3"))),
                  1.15 * double(std::filesystem::file_size(PathOf("lame.mp3"))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LameHabit,
    ::testing::Values(
        HabitCase{"VoiceMemoKeepsItsRate", 1, 8000, {}, "", 8000, 8},
        HabitCase{"MonoAt44100", 1, 44100, {}, "", 44100, 64}, HabitCase{"StereoAt22050", 2, 22050, {}, "", 22050, 64},
        HabitCase{"StereoAt32000", 2, 32000, {}, "", 32000, 96},
        HabitCase{"StereoAt44100", 2, 44100, {}, "", 44100, 128},
        HabitCase{"HighRateSource", 2, 96000, {}, "", 48000, 128},
        HabitCase{"RateAskedForSetsTheBitRate", 2, 44100, {"--samplerate", "22050"}, "--resample 22.05", 22050, 64},
        HabitCase{"ShortBitRateOption", 2, 44100, {"-b", "192"}, "-b 192", 44100, 192},
        HabitCase{"LameQualityIsNoOutputFolder", 2, 44100, {"-q", "7"}, "-q 7", 44100, 128},
        HabitCase{"SmallestQualityResamples", 2, 44100, {"-V", "9"}, "-V 9", 22050, 0},
        HabitCase{"QualityKeepsA48kRate", 2, 48000, {"-V", "4"}, "-V 4", 48000, 0},
        HabitCase{
            "QualityRateAskedFor", 2, 44100, {"-V", "9", "--samplerate", "44100"}, "-V 9 --resample 44.1", 44100, 0},
        HabitCase{"AverageResamples", 2, 44100, {"--abr", "64"}, "--abr 64", 24000, 0},
        HabitCase{"LowAverageInMono", 1, 44100, {"--abr", "32"}, "--abr 32", 22050, 0}),
    CaseName());

using LameNames = CliTest;

// Without an output the file goes beside its input, as lame names it; -q with a number is a quality, never
// the quiet flag with a folder behind it.
TEST_F(LameNames, OutputBesideTheInputAndQualityNumbers) {
    const std::string song = MakeTone("song.wav", 2, 44100, 0.3);
    const ProgramResult exported = RunOk({"export", song});
    EXPECT_NE(exported.out.find("-> " + PathOf("song.mp3")), std::string::npos) << exported.out;
    std::filesystem::rename(song, PathOf("source.wav"));
    RunOk({"import", PathOf("song.mp3")});
    EXPECT_TRUE(std::filesystem::exists(PathOf("song.wav")));
    RunOk({"import", PathOf("song.mp3"), "--type", "flac"});
    EXPECT_TRUE(std::filesystem::exists(PathOf("song.flac")));

    const struct {
        std::vector<std::string> options;
        const char* shown;  // in the summary
        bool quiet;
    } cases[] = {
        {{"-q", "2"}, "high quality", false},
        {{"-q0"}, "high quality", false},
        {{"-q", "3"}, "128 kbit/s 44100 Hz,", false},
        {{"-q"}, "", true},
        {{"-yq"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Quoted(c.options));
        std::vector<std::string> args = {"export", "-y", PathOf("source.wav"), PathOf("q.mp3")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult result = RunOk(args);
        EXPECT_EQ(result.out.empty(), c.quiet) << result.out;
        EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
        EXPECT_TRUE(std::filesystem::exists(PathOf("q.mp3")));
    }
    EXPECT_FALSE(std::filesystem::exists("2"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("2")));

    std::filesystem::create_directory(PathOf("folder"));
    const ProgramResult folder = Run({"export", PathOf("folder")});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_NE(folder.err.find("is a folder: name the folder to write into"), std::string::npos) << folder.err;
}

}  // namespace
}  // namespace cli_test
