// With --prefs, the last settings and the last tag come back in the next run, through the preference file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// Tests that chain runs through one preference file: what an earlier run was told must show in a
// later run that isn't told it.
class Preferences : public CliTest {
protected:
    // Takes the arguments by value because it puts --prefs and its file in front of them, ahead of
    // the command.
    ProgramResult RunKept(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--prefs", PreferencesPath()});
        return RunOk(std::move(args));
    }
};

TEST_F(Preferences, LastSettingsComeBack) {
    const std::string tone = MakeTone("tone.wav", 2, 44100, 0.5);
    RunKept({"export", tone, PathOf("first.mp3"), "--bitrate", "96", "--tag"});
    const auto json = nlohmann::json::parse(ReadFileBytes(PreferencesPath()));
    EXPECT_TRUE(json.contains("MP3EncoderSettings")) << json.dump();

    // Names neither bit rate nor tag, so the 96 and the tag checked below can come only from the
    // file the first run left.
    const ProgramResult second = RunKept({"export", tone, PathOf("second.mp3")});
    EXPECT_NE(second.out.find("MP3 96 kbit/s"), std::string::npos) << second.out;
    const std::string bytes = ReadFileBytes(PathOf("second.mp3"));
    // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". For a shorter file the
    // subtraction would wrap and substr would throw, which fails the test too.
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");  // "Insert ID3 Tag" stayed ticked

    // The view shows the remembered choice too.
    EXPECT_NE(RunKept({"settings"}).out.find("slider bitrate: 96"), std::string::npos);
}

TEST_F(Preferences, LastTagComesBack) {
    RunKept({"export", MakeTone("tone.wav", 2, 44100, 0.5), PathOf("tagged.mp3"), "--title", "Remembered", "--artist",
             "Someone"});
    // Asks for a tag without giving any text, so title and artist have to come from the run
    // before. It reads the tone.wav that MakeTone wrote for that run.
    RunKept({"export", PathOf("tone.wav"), PathOf("next.mp3"), "--tag"});
    const ProgramResult info = RunKept({"info", "--attributes", PathOf("next.mp3")});
    EXPECT_EQ(InfoValue(info.out, "MediaTrackTitle"), "Remembered");
    EXPECT_EQ(InfoValue(info.out, "MediaArtist"), "Someone");
    EXPECT_NE(RunKept({"settings", "--edit-tag"}).out.find("Remembered"), std::string::npos);
}

TEST_F(Preferences, ChosenFileIsUsedAndKeepsItsKinds) {
    const std::string tone = MakeTone("tone.wav", 1, 22050, 0.5);
    const std::string other = PathOf("other.json");
    ProgramRun run;
    // Built by hand because RunKept would name PreferencesPath(), the very file that must not
    // appear here.
    run.args = {"--prefs", other, "export", tone, PathOf("a.mp3"), "--bitrate", "40"};
    ASSERT_EQ(Run(run).exitCode, 0);
    EXPECT_FALSE(FileExists(PreferencesPath()));
    const auto json = nlohmann::json::parse(ReadFileBytes(other));
    ASSERT_TRUE(json.contains("MP3EncoderSettings"));
    // Texts stay texts, integers integers.
    bool sawText = false, sawInteger = false;
    // The flags gather over all sections, so the text and the integer may sit in different ones.
    for (const auto& [section, keys] : json.items())
        for (const auto& [key, value] : keys.items()) {
            sawText = sawText || value.is_string();
            sawInteger = sawInteger || value.is_number_integer();
        }
    EXPECT_TRUE(sawText && sawInteger) << json.dump();
    // Only the arguments are replaced. One channel matches the mono tone the 40 was chosen for.
    run.args = {"--prefs", other, "settings", "--channels", "1"};
    EXPECT_NE(Run(run).out.find("slider bitrate: 40"), std::string::npos);
}

TEST_F(Preferences, DamagedFileIsReportedAndLeftAlone) {
    // Cut off inside the array, so it can't be parsed as JSON.
    const std::string damaged = "{ \"MP3EncoderSettings\": [1, 2";
    WriteFileBytes(PreferencesPath(), damaged);
    const ProgramResult result = Run({"--prefs", PreferencesPath(), "settings"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find("ignoring preferences"), std::string::npos) << result.err;
    // With the file ignored the slider stands at 128, and the run still ends with 0.
    EXPECT_NE(result.out.find("slider bitrate: 128"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(PreferencesPath()), damaged);
}

// A bit rate lame picked for one source is not remembered for the next: each gets lame's own.
TEST_F(Preferences, ABitRateLamePickedIsNotCarriedToTheNextSource) {
    const ProgramResult mono = RunKept({"export", MakeTone("mono.wav", 1, 44100, 0.3), PathOf("mono.mp3")});
    EXPECT_NE(mono.out.find("MP3 64 kbit/s"), std::string::npos) << mono.out;
    // Had the 64 of the mono run been remembered, this would show 64 and not 128.
    const ProgramResult stereo = RunKept({"export", MakeTone("stereo.wav", 2, 44100, 0.3), PathOf("stereo.mp3")});
    EXPECT_NE(stereo.out.find("MP3 128 kbit/s"), std::string::npos) << stereo.out;
}

// A choice made for another channel count, or a remembered text that is no bit rate, gives way to the
// nearest bit rate the new source offers.
TEST_F(Preferences, ARememberedBitRateNotOfferedForTheNextSourceGivesWay) {
    // Here 8 is asked for by option, so unlike a rate lame picked it is remembered. The stereo
    // source doesn't offer it, and 16 is the nearest it has.
    RunKept({"export", MakeTone("mono.wav", 1, 44100, 0.3), PathOf("mono.mp3"), "--bitrate", "8"});
    const std::string stereo = MakeTone("stereo.wav", 2, 44100, 0.3);
    const ProgramResult after = RunKept({"export", stereo, PathOf("stereo.mp3")});
    EXPECT_NE(after.out.find("MP3 16 kbit/s"), std::string::npos) << after.out;

    auto json = nlohmann::json::parse(ReadFileBytes(PreferencesPath()));
    // Only this value changes; the rest of the file stays as the last run wrote it. The export
    // below must again give 16, not the 128 a stereo source gets with nothing remembered.
    json["MP3EncoderSettings"]["bitrate"] = "abc";
    WriteFileBytes(PreferencesPath(), json.dump());
    const ProgramResult fromText = RunKept({"export", stereo, PathOf("text.mp3")});
    EXPECT_NE(fromText.out.find("MP3 16 kbit/s"), std::string::npos) << fromText.out;
}

}  // namespace
}  // namespace cli_test
