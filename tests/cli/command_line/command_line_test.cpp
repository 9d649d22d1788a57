#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef MP3HOST_GUI
constexpr const char* kCommandNames = "export, import, tag, info, gain, settings, module, gui";
#else
constexpr const char* kCommandNames = "export, import, tag, info, gain, settings, module";
#endif

struct Parsed {
    std::optional<int> exitStatus;
    std::string told;  // on standard error
};

Parsed Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "mp3host");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    cli::CommandLine line;
    testing::internal::CaptureStderr();
    Parsed parsed;
    parsed.exitStatus = line.Parse(int(words.size()), argv.data());
    parsed.told = testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(CommandLineDiagnosis, NamesWhatIsWrongWithTheLineAndWhatWasMeant) {
    const std::string commands = kCommandNames;
    const struct {
        std::vector<std::string> words;
        std::string told;
    } cases[] = {
        // A misspelt command, with the closest one when one is close.
        {{"expor", "a.wav"},
         "mp3host: unknown command \"expor\" (did you mean \"export\"?); the commands are " + commands +
             " (see mp3host --help)\n"},
        {{"gian", "x"},
         "mp3host: unknown command \"gian\" (did you mean \"gain\"?); the commands are " + commands +
             " (see mp3host --help)\n"},
        {{"xyz"}, "mp3host: unknown command \"xyz\"; the commands are " + commands + " (see mp3host --help)\n"},
        // An option of a command given before it: the commands that take it.
        {{"--title", "x", "export", "a.wav", "b.mp3"},
         "mp3host: \"--title\" is an option of export, tag, settings: give it after the command "
         "(see mp3host --help)\n"},
        {{"-q", "--artist", "A", "tag", "f.mp3"},
         "mp3host: \"--artist\" is an option of export, tag, settings: give it after the command "
         "(see mp3host --help)\n"},
        // An option no command has, before the command: the closest option of any.
        {{"--bitrat", "128", "export"},
         "mp3host: unknown option \"--bitrat\", did you mean \"--bitrate\"? (see mp3host --help)\n"},
        // After the command: the closest of its options and the program's, with its help.
        {{"export", "a.wav", "b.mp3", "--titel", "x"},
         "mp3host: unknown option \"--titel\", did you mean \"--title\"? (see mp3host export --help)\n"},
        {{"settings", "--rat", "3"},
         "mp3host: unknown option \"--rat\", did you mean \"--rate\"? (see mp3host settings --help)\n"},
        // Short options run together: the letter that is none.
        {{"tag", "-yqz", "f.mp3"}, "mp3host: unknown option \"-z\" (see mp3host tag --help)\n"},
        {{"info"}, "mp3host: files is required (see mp3host info --help)\n"},
        {{}, "mp3host: no command given (see mp3host --help)\n"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.words);
        EXPECT_EQ(parsed.exitStatus, cli::kExitUsage) << c.told;
        EXPECT_EQ(parsed.told, c.told);
    }
}

TEST(CommandLineDiagnosis, TakesTheProgramsOptionsAnywhereAndTellsNothing) {
    const std::vector<std::string> lines[] = {
        {"--json", "--jobs", "4", "info", "--attributes", "a.mp3"},
        {"info", "a.mp3", "--json", "-j", "4"},
        {"-yq", "export", "a.wav", "b.mp3", "--title", "T", "--year", "2024"},
        {"tag", "--year", "2024-05-17", "--track", "3/12", "--disc", "1/2", "f.mp3"},
        {"--module", "other.so", "gain", "--dry-run", "music"},
    };
    for (const auto& words : lines) {
        const Parsed parsed = Parse(words);
        EXPECT_EQ(parsed.exitStatus, std::nullopt) << words.front() << ": " << parsed.told;
        EXPECT_EQ(parsed.told, "");
    }
}

}  // namespace
