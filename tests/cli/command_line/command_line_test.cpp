/*
 * Checks which exit status and which standard error text the command line parser gives, inside the
 * test process. The tests feed tables of words to the Parse helper, which builds an argv, runs a
 * new cli::CommandLine over it and hands back both results. A refused line must give
 * cli::kExitUsage and one exact message; an accepted line must give no status and print nothing.
 * Messages are compared whole, so a change of wording, of an allowed range or of the command list
 * has to be made in these tables too.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef MP3HOST_GUI
// Pasted into the expected "unknown command" messages, so names, order and separators must match
// what the parser prints. A build with MP3HOST_GUI has the gui command at the end of the list.
constexpr const char* kCommandNames = "export, import, tag, info, gain, settings, module, gui";
#else
constexpr const char* kCommandNames = "export, import, tag, info, gain, settings, module";
#endif

// What one parse came to. An empty exitStatus means the line was accepted; a value is the status
// the parser wants the program to end with.
struct Parsed {
    std::optional<int> exitStatus;
    std::string told;  // on standard error
};

// Takes the words by value because argv needs writable characters that outlive the call to
// line.Parse; the local copy provides both.
Parsed Parse(std::vector<std::string> words) {
    // The program's name takes the place of argv[0]. It goes in before any pointer is taken, since
    // an insertion can move the strings and leave earlier pointers dangling.
    words.insert(words.begin(), "mp3host");
    std::vector<char*> argv;
    // The loop variable must be a reference: data() of a copy would dangle after its iteration.
    for (std::string& word : words) argv.push_back(word.data());
    // C programs may rely on argv[argc] being null. This entry is not counted, as argc comes from
    // words: {"info"} gives argc 2 and three pointers.
    argv.push_back(nullptr);
    // A new object per call, so options parsed for one case cannot show up in the next.
    cli::CommandLine line;
    // GoogleTest allows one capture of standard error at a time, so this must be paired with
    // GetCapturedStderr before the next call to Parse.
    testing::internal::CaptureStderr();
    Parsed parsed;
    parsed.exitStatus = line.Parse(int(words.size()), argv.data());
    parsed.told = testing::internal::GetCapturedStderr();
    return parsed;
}

// Covers mistakes in the structure of the line. The help named at the end depends on where the
// mistake stands: "--bitrat" before the command points to mp3host --help, while "--titel" after
// export points to mp3host export --help.
TEST(CommandLineDiagnosis, NamesWhatIsWrongWithTheLineAndWhatWasMeant) {
    // A std::string, so that the literals in the table can be joined to it with +.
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
        {{"info"}, "mp3host: no file given: mp3host info FILE.mp3|FOLDER... (see mp3host info --help)\n"},
        {{}, "mp3host: no command given (see mp3host --help)\n"},
    };
    // Uses EXPECT, so one wrong message does not hide the cases after it; the expected text is
    // printed with the status to identify the case.
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.words);
        EXPECT_EQ(parsed.exitStatus, cli::kExitUsage) << c.told;
        EXPECT_EQ(parsed.told, c.told);
    }
}

// Every bad value is told in the program's words: the option, the value and what is allowed; never the
// parser's own ("Could not convert", "not in range", "At least 2 required").
TEST(CommandLineDiagnosis, TellsEachBadValueWithWhatIsAllowed) {
    // The trailing underscore is needed because export is a C++ keyword.
    const std::string export_ = "mp3host export --help";
    // Here told leaves out the "mp3host: " in front and the line end, which the comparison adds. A
    // short spelling can be reported under its long name: "-b 400" is told as --bitrate, "-j 0" as
    // --jobs. A value can have the right shape and still be refused: 2024-02-30 is no calendar
    // day, and 3/0 has a total below 1. The program's own options, given before the command, still
    // point to the help of the command that follows, as "-j 0 info" does.
    const struct {
        std::vector<std::string> words;
        std::string told;
    } cases[] = {
        {{"export", "a.wav", "b.mp3", "--bitrate", "abc"},
         "--bitrate: abc is not a bit rate; allowed: 8 to 320 kbit/s (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-b", "400"},
         "--bitrate: 400 is not a bit rate; allowed: 8 to 320 kbit/s (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-V", "10"},
         "--vbr: 10 is not a quality; allowed: 0 (best) to 9.999 (smallest) (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-V", "1e0"},
         "--vbr: 1e0 is not a quality; allowed: 0 (best) to 9.999 (smallest) (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--abr", "500"},
         "--abr: 500 is not an average bit rate; allowed: 8 to 320 kbit/s (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-q", "10"},
         "-q: 10 is not a quality; allowed: 0 to 9 (0 to 2 high, 3 to 9 normal) (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--samplerate", "96000"},
         "--samplerate: 96000 is not an MP3 sample rate; allowed: 8000, 11025, 12000, 16000, 22050, 24000, 32000, "
         "44100, 48000 Hz (see " +
             export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--year", "24"},
         "--year: 24 is not a year; allowed: four digits (2024) or a date (2024-05 or 2024-05-17); 0 or empty: none "
         "(see " +
             export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--track", "3x"},
         "--track: 3x is not a track number; allowed: 1 to 255, with its total as 3/12 (total 1 to 9999); 0 or "
         "empty: none (see " +
             export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--channels", "x"},
         "--channels: x is not a channel count; allowed: 1 or more (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--threads", "0"},
         "--threads: 0 is not a thread count; allowed: 1 to 64 (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--id3v2-version", "2"},
         "--id3v2-version: 2 is not an ID3v2 version; allowed: 3, 4 (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-V", "2", "-b", "128"},
         "--bitrate and -V together: one of --bitrate (constant), -V (by quality) and --abr (average) at a time "
         "(see " +
             export_ + ")"},
        {{"export", "a.wav", "b.mp3", "--bitrate"}, "--bitrate needs a value: --bitrate K (see " + export_ + ")"},
        {{"export", "a.wav", "b.mp3", "-b", "128", "--bitrate=192"},
         "--bitrate given twice (128, 192): give it once (see " + export_ + ")"},
        {{"tag", "f.mp3", "--year", "2024-02-30"},
         "--year: 2024-02-30 is not a year; allowed: four digits (2024) or a date (2024-05 or 2024-05-17); 0 or "
         "empty: none (see mp3host tag --help)"},
        {{"tag", "f.mp3", "--year", "24"},
         "--year: 24 is not a year; allowed: four digits (2024) or a date (2024-05 or 2024-05-17); 0 or empty: "
         "none (see mp3host tag --help)"},
        {{"tag", "f.mp3", "--track", "3/0"},
         "--track: 3/0 is not a track number; allowed: 1 to 255, with its total as 3/12 (total 1 to 9999); 0 or "
         "empty: none (see mp3host tag --help)"},
        {{"tag", "f.mp3", "--remove", "v3"},
         "--remove: v3 is not a tag to remove; allowed: v1, v2, all (see mp3host tag --help)"},
        {{"import", "a.mp3", "b.wav", "--start", "-5"},
         "--start: -5 is not a frame number; allowed: 0 or more (see mp3host import --help)"},
        {{"import", "a.mp3", "b.wav", "--format", "s8"},
         "--format: s8 is not a sample format; allowed: s16, s24, float (see mp3host import --help)"},
        {{"-j", "0", "info", "a.mp3"},
         "--jobs: 0 is not a number of files; allowed: 1 to 1024 (see mp3host info --help)"},
        {{"--spool-limit", "5Q", "info", "a.mp3"},
         "--spool-limit: 5Q is not a size; allowed: a number of bytes, or of K, M, G or T (1024 bytes each step), "
         "such as 500M or 2G (see mp3host info --help)"},
        {{"info", "a.mp3", "--attributes=x"}, "--attributes takes no value (given: x) (see mp3host info --help)"},
        {{"settings", "extra"}, "settings takes no files (given: extra) (see mp3host settings --help)"},
        {{"settings", "--rate", "0"},
         "--rate: 0 is not a sample rate; allowed: 1 or more Hz (see mp3host settings --help)"},
        {{"gain", "music", "--album", "--track-only"},
         "--album and --track-only together: all files one album, or no album (see mp3host gain --help)"},
        {{"export"}, "no file given: mp3host export IN... [OUT] (see " + export_ + ")"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.words);
        EXPECT_EQ(parsed.exitStatus, cli::kExitUsage) << c.told;
        // The whole output is compared, so a second line or a missing line end fails as well.
        EXPECT_EQ(parsed.told, "mp3host: " + c.told + "\n");
    }
}

// The counterpart of the refusals: these lines must pass without a word, wherever the program's
// options stand.
TEST(CommandLineDiagnosis, TakesTheProgramsOptionsAnywhereAndTellsNothing) {
    // After export, -q with a number is the quality and a bare -q means quiet, so "-q7 -q" uses
    // both in one line. Year "0" and an empty track are valid values that mean none.
    const std::vector<std::string> lines[] = {
        {"--json", "--jobs", "4", "info", "--attributes", "a.mp3"},
        {"info", "a.mp3", "--json", "-j", "4"},
        {"-yq", "export", "a.wav", "b.mp3", "--title", "T", "--year", "2024"},
        {"tag", "--year", "2024-05-17", "--track", "3/12", "--disc", "1/2", "f.mp3"},
        {"--module", "other.so", "gain", "--dry-run", "music"},
        // lame's habits: no output, -b, -q with a number; -q alone is quiet.
        {"export", "song.wav", "-b", "192", "-q", "2"},
        {"export", "song.wav", "out.mp3", "-q7", "-q"},
        {"-q", "import", "song.mp3"},
        {"tag", "--year", "0", "--track", "", "f.mp3"},
    };
    for (const auto& words : lines) {
        const Parsed parsed = Parse(words);
        // On failure the captured text is printed too, as it tells why the parser refused the
        // line. words.front() needs a line with at least one word, so an empty one must not be
        // added to this table.
        EXPECT_EQ(parsed.exitStatus, std::nullopt) << words.front() << ": " << parsed.told;
        EXPECT_EQ(parsed.told, "");
    }
}

}  // namespace
