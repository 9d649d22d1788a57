// Exports by quality (-V, --vbr) and by average (--abr), as a user asks for them.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using EncodingMode = CliTest;

// Each case exports the same three-second tone, then reads the file back through info and import,
// so that what the summary says is checked against what the file holds.
TEST_F(EncodingMode, ByQualityAndByAverageTheSummaryNamesTheModeAndTheFileComesBackWhole) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 3.0);
    const struct {
        std::vector<std::string> options;
        std::string summary;  // the mode as the summary line names it
        int64_t sampleRate;   // as lame picks it, or as asked
    } cases[] = {
        {{"-V", "2"}, "MP3 VBR -V 2 (", 44100},
        {{"--vbr", "6.5", "--hq"}, "MP3 VBR -V 6.5 (", 32000},
        {{"--abr", "96"}, "MP3 ABR 96 kbit/s (", 32000},
        {{"--abr", "40", "--samplerate", "22050"}, "MP3 ABR 40 kbit/s (", 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Quoted(c.options));
        // -y lets a case replace the out.mp3 that the case before it left in the same folder.
        std::vector<std::string> args = {"export", "-y", tone, PathOf("out.mp3")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult exported = RunOk(args);
        EXPECT_NE(exported.out.find(c.summary), std::string::npos) << exported.out;
        EXPECT_NE(exported.out.find(" kbit/s average) "), std::string::npos) << exported.out;
        const ProgramResult info = RunOk({"info", PathOf("out.mp3")});
        EXPECT_NE(info.out.find("VBR (average)"), std::string::npos) << info.out;
        RunOk({"import", "-y", PathOf("out.mp3"), PathOf("back.wav")});
        const SoundInfo back = ProbeSound(PathOf("back.wav"));
        // The tone lasts 3 s, so the count must be exact at the file's own rate: 3 * 44100 =
        // 132300, 3 * 32000 = 96000 or 3 * 22050 = 66150 frames. Codec delay or padding left in by
        // the import would raise it.
        EXPECT_EQ(back.frameCount, 3 * c.sampleRate);
    }
}

// Three cases mix two modes and five give a value outside the option's own range. The last two
// pass that range but not the one of the sample rate: 16 is below the 32 allowed at 44100 Hz, 200
// above the 160 allowed at 22050 Hz.
TEST_F(EncodingMode, ModesTogetherAndValuesOutsideTheirRangesAreRefusedWithTheRange) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 1.0);
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"-V", "2", "--bitrate", "128"}, "at a time"},
        {{"--abr", "128", "--bitrate", "128"}, "at a time"},
        {{"-V", "2", "--abr", "128"}, "at a time"},
        {{"-V", "10"}, "0 (best) to 9.999 (smallest)"},
        {{"--vbr", "-1"}, "0 (best) to 9.999 (smallest)"},
        {{"-V", "good"}, "0 (best) to 9.999 (smallest)"},
        {{"--abr", "7"}, "8 to 320"},
        {{"--abr", "321"}, "8 to 320"},
        {{"--abr", "16", "--samplerate", "44100"}, "at 44100 Hz the average can be 32 to 320 kbit/s"},
        {{"--abr", "200", "--samplerate", "22050"}, "at 22050 Hz the average can be 8 to 160 kbit/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Quoted(c.options));
        std::vector<std::string> args = {"export", tone, PathOf("refused.mp3")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult run = Run(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No step creates refused.mp3 beforehand, so finding it would mean that a refused export
        // had left output behind.
        EXPECT_FALSE(std::filesystem::exists(PathOf("refused.mp3")));
    }
}

TEST_F(EncodingMode, SettingsShowTheModeAndByQualityEveryRate) {
    const ProgramResult byQuality = RunOk({"settings", "--rate", "22050", "-V", "3"});
    EXPECT_NE(byQuality.out.find("Encoding mode: VBR -V 3"), std::string::npos) << byQuality.out;
    // The value before the v is the rate asked for and the braces hold the choices. The whole list
    // is compared, so a rate that goes missing when encoding by quality fails here.
    EXPECT_NE(byQuality.out.find("Sample Rate: 22.050 kHz v {8.000 kHz | 11.025 kHz | 12.000 kHz | 16.000 kHz | "
                                 "22.050 kHz | 24.000 kHz | 32.000 kHz | 44.100 kHz | 48.000 kHz}"),
              std::string::npos)
        << byQuality.out;
    EXPECT_NE(RunOk({"settings", "--abr", "64"}).out.find("Encoding mode: ABR 64 kbit/s"), std::string::npos);
    EXPECT_NE(RunOk({"settings"}).out.find("Encoding mode: constant bit rate"), std::string::npos);
}

}  // namespace
}  // namespace cli_test
