// export --channels: 1 mixes a source down to the mean of its channels, 2 doubles a mono source; the module
// refuses what MP3 cannot hold. Read back by sox (libmad/mpg123), not by the module.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// sox's RMS amplitude of a file, after its remix effect when given (e.g. "remix 1,2v-1": left minus right).
double RmsAmplitude(const std::string& path, const std::string& effect = "") {
    const std::string stat = Shell("sox '" + path + "' -n " + effect + " stat 2>&1");
    const size_t at = stat.find("RMS     amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(stat.substr(at + 18));
}

struct ChannelsCase {
    const char* name;
    int sourceChannels;
    const char* synth;  // sox's synth effect for them
    std::vector<std::string> options;
    int exitCode;
    int channelCount;       // of the MP3
    double minRms, maxRms;  // sox's RMS amplitude of the MP3
    const char* error;
};
void PrintTo(const ChannelsCase& c, std::ostream* os) {
    *os << c.name << ": " << c.sourceChannels << " ch " << c.synth << " " << Quoted(c.options);
}

class Channels : public CliTest, public ::testing::WithParamInterface<ChannelsCase> {};

TEST_P(Channels, MixOrDoubleOrRefuse) {
    const ChannelsCase& c = GetParam();
    const std::string source = PathOf("source.wav");
    ASSERT_EQ(Shell("sox -n -r 44100 -c " + std::to_string(c.sourceChannels) + " '" + source + "' " + c.synth +
                    " && echo ok"),
              "ok\n");
    std::vector<std::string> args = {"export", source, PathOf("out.mp3")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult result = Run(args);
    ASSERT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode != 0) {
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_FALSE(FileExists(PathOf("out.mp3")));
        return;
    }
    EXPECT_EQ(Shell("soxi -c '" + PathOf("out.mp3") + "' 2>/dev/null"), std::to_string(c.channelCount) + "\n");
    const double rms = RmsAmplitude(PathOf("out.mp3"));
    EXPECT_GE(rms, c.minRms);
    EXPECT_LE(rms, c.maxRms);
    if (c.channelCount == 2 && c.sourceChannels == 1) {
        EXPECT_LT(RmsAmplitude(PathOf("out.mp3"), "remix 1,2v-1"), 0.001) << "a doubled channel is the same twice";
    }
}

// sox measures each tone near 0.46; one in opposite phase on the right mixes to silence,
// which taking one channel would not.
INSTANTIATE_TEST_SUITE_P(
    Cli, Channels,
    ::testing::Values(
        ChannelsCase{"OppositePhasesMixToSilence",
                     2,
                     "synth 1 sine 440 0 0 sine 440 0 50",
                     {"--channels", "1"},
                     0,
                     1,
                     0.0,
                     0.01,
                     ""},
        ChannelsCase{"StereoStaysWithoutTheOption", 2, "synth 1 sine 440 0 0 sine 440 0 50", {}, 0, 2, 0.4, 0.8, ""},
        ChannelsCase{"StereoAsStereo", 2, "synth 1 sine 440 sine 660", {"--channels", "2"}, 0, 2, 0.4, 0.8, ""},
        ChannelsCase{"MonoDoubled", 1, "synth 1 sine 440", {"--channels", "2"}, 0, 2, 0.4, 0.8, ""},
        ChannelsCase{"SixMixedToOne", 6, "synth 1 sine 440", {"--channels", "1"}, 0, 1, 0.4, 0.8, ""},
        ChannelsCase{"SixIntoTwoIsRefused",
                     6,
                     "synth 1 sine 440",
                     {"--channels", "2"},
                     1,
                     0,
                     0,
                     0,
                     "cannot mix 6 channels into 2"},
        ChannelsCase{"MoreThanTwoIsTheModulesRefusal",
                     1,
                     "synth 1 sine 440",
                     {"--channels", "3"},
                     1,
                     0,
                     0,
                     0,
                     "Surround MP3 file is not supported"},
        ChannelsCase{"NoneIsAUsageError", 1, "synth 1 sine 440", {"--channels", "0"}, 2, 0, 0, 0, "--channels"}),
    CaseName());

}  // namespace
}  // namespace cli_test
