// mp3host as users of lame, ffmpeg and sox expect it: no state between runs, the command line's conventions,
// existing outputs kept unless asked, names that say what they hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// The sample rate the file's frames state ("format  MPEG-1 Layer III, 44100 Hz, ...").
int SummaryRate(const std::string& summary) {
    // Cuts at the first ", " and lets atoi read up to the first character that is no digit. For
    // "MPEG-1 Layer III, 44100 Hz" the comma is at index 16, so reading starts at 18 and gives
    // 44100. Without a comma the result is 0, which no case expects.
    const std::string format = InfoValue(summary, "format");
    const auto comma = format.find(", ");
    return comma == std::string::npos ? 0 : std::atoi(format.c_str() + comma + 2);
}

// atoi takes the leading digits and ignores the unit after them. A value that does not begin with
// a number gives 0, so a missing line fails the comparison instead of passing by chance.
int SummaryKbps(const std::string& summary) { return std::atoi(InfoValue(summary, "bit rate").c_str()); }

// An ID3v1 tag is the last 128 bytes of a file and begins with "TAG". The size is tested first
// because size() - 128 would wrap around on a shorter file. An empty result means there is no tag.
std::string TagBlock(const std::string& mp3Bytes) {
    return mp3Bytes.size() >= 128 && mp3Bytes.compare(mp3Bytes.size() - 128, 3, "TAG") == 0
               ? mp3Bytes.substr(mp3Bytes.size() - 128)
               : std::string();
}

// One row: runs that could leave something behind, the export after them, and what its output must
// look like regardless.
struct StateCase {
    const char* name;
    std::vector<std::vector<std::string>> before;  // runs made first ("@x" is the scratch folder's x)
    std::vector<std::string> exportArgs;           // then this export
    const char* output;                            // of which this file is looked at
    int rate, kbps;
    // Whether the output ends in an ID3v1 tag; the tag's text is not compared.
    bool tagged;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter,
// so it must stay in the namespace of StateCase.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name << ": " << Quoted(c.exportArgs) << " after " << c.before.size() << " runs";
}

class State : public CliTest, public ::testing::WithParamInterface<StateCase> {
protected:
    // Turns "@a.wav" into PathOf("a.wav") and passes other arguments through. The rows are built
    // before a test's scratch folder is known, so they can only hold the short form. An empty
    // argument is fine: arg[0] is then the terminating null character.
    std::vector<std::string> Resolved(const std::vector<std::string>& args) const {
        std::vector<std::string> resolved;
        for (const std::string& arg : args) resolved.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
        return resolved;
    }
};

// Without --prefs nothing carries from one run to the next, and within a run nothing from one file to the next.
TEST_P(State, EachOutputDependsOnlyOnItsSourceAndTheGivenOptions) {
    const StateCase& c = GetParam();
    // Every source is made for every row, so a row can name whichever it needs. Rates and channel
    // counts differ so that a setting taken over from another file shows in the output's rate or
    // bit rate.
    MakeTone("a44.wav", 2, 44100, 0.5);
    MakeTone("a48.wav", 2, 48000, 0.5);
    MakeTone("b32.wav", 2, 32000, 0.5);
    MakeTone("m8.wav", 1, 8000, 0.5);
    // Leaves one tagged export behind before each row. It is the earlier run that
    // ExportedTagIsNotCarriedOver relies on, and the file the tag command of TagsAreNotCarriedOver
    // edits, so it has to come before the row's own runs.
    RunOk({"export", PathOf("a44.wav"), PathOf("tagged.mp3"), "--title", "Old"});
    // The results of these runs are not checked; only the export that follows has to succeed.
    for (const auto& run : c.before) Run(Resolved(run));
    RunOk(Resolved(c.exportArgs));
    // The output is judged by what the info command reads back from it, not by what the export
    // printed.
    const ProgramResult info = RunOk({"info", PathOf(c.output)});
    EXPECT_EQ(SummaryRate(info.out), c.rate) << info.out;
    EXPECT_EQ(SummaryKbps(info.out), c.kbps) << info.out;
    EXPECT_EQ(!TagBlock(ReadFileBytes(PathOf(c.output))).empty(), c.tagged);
}

// The batch rows export the same two files in both orders and expect 32000 Hz and 96 kbit/s for
// b32 each time, so neither the first nor the previous file sets the rate. The rows on the 8000 Hz
// mono source differ only in the bit rate: 128 moves the output to 32000 Hz, while 8 or no bit
// rate at all keeps 8000 Hz at 8 kbit/s.
INSTANTIATE_TEST_SUITE_P(
    Cli, State,
    ::testing::Values(
        StateCase{"SettingsAreNotCarriedOver",
                  {{"settings", "--bitrate", "32", "--channels", "1"}},
                  {"export", "@a44.wav", "@a.mp3"},
                  "a.mp3",
                  44100,
                  128,
                  false},
        StateCase{"TagsAreNotCarriedOver",
                  {{"tag", "@tagged.mp3", "--album", "Days", "--track", "3"},
                   {"settings", "--edit-tag", "--comment", "first take", "--hq"}},
                  {"export", "@a44.wav", "@a.mp3"},
                  "a.mp3",
                  44100,
                  128,
                  false},
        StateCase{"ExportedTagIsNotCarriedOver", {}, {"export", "@a44.wav", "@a.mp3"}, "a.mp3", 44100, 128, false},
        StateCase{
            "BatchKeepsEachRate", {}, {"export", "@b32.wav", "@a48.wav", "@out"}, "out/b32.mp3", 32000, 96, false},
        StateCase{
            "BatchOrderDoesNotMatter", {}, {"export", "@a48.wav", "@b32.wav", "@out"}, "out/b32.mp3", 32000, 96, false},
        StateCase{"RateNotOfferedGivesTheNearest",
                  {},
                  {"export", "@m8.wav", "@m.mp3", "--bitrate", "128"},
                  "m.mp3",
                  32000,
                  128,
                  false},
        StateCase{"DefaultBitRateFollowsTheSourceAsLamePicksIt",
                  {},
                  {"export", "@m8.wav", "@m.mp3"},
                  "m.mp3",
                  8000,
                  8,
                  false},
        StateCase{"LowBitRateKeepsTheSourceRate",
                  {},
                  {"export", "@m8.wav", "@m.mp3", "--bitrate", "8"},
                  "m.mp3",
                  8000,
                  8,
                  false},
        StateCase{"SampleRateOptionWins",
                  {},
                  {"export", "@a48.wav", "@a.mp3", "--samplerate", "32000"},
                  "a.mp3",
                  32000,
                  96,
                  false},
        StateCase{
            "TagOnlyWhenAsked", {}, {"export", "@a44.wav", "@a.mp3", "--title", "New"}, "a.mp3", 44100, 128, true}),
    CaseName());

using TagContent = CliTest;

// A tag holds what was given: no year, no genre (255), empty fields.
TEST_F(TagContent, HoldsOnlyTheGivenFields) {
    // Only a title is given, so whatever else the tag holds was added by the program.
    RunOk({"export", MakeTone("a.wav", 2, 44100, 0.3), PathOf("a.mp3"), "--title", "Only"});
    const std::string tag = TagBlock(ReadFileBytes(PathOf("a.mp3")));
    // Has to be an assertion that stops the test: with an empty block the substr calls below would
    // throw and tag[127] would be out of range.
    ASSERT_EQ(tag.size(), 128u);
    EXPECT_EQ(tag.substr(3, 4), "Only");
    // ID3v1 puts the title at byte 3, the artist at 33, the year at 93 and the genre at 127. An
    // empty artist must be 30 zero bytes; padding with spaces would fail.
    EXPECT_EQ(tag.substr(33, 30), std::string(30, '\0'));                                             // artist
    // Accepts zero bytes, spaces or "0000" as no year; only a digit from 1 to 9 counts as one.
    EXPECT_EQ(tag.substr(93, 4).find_first_of("123456789"), std::string::npos) << tag.substr(93, 4);  // no year
    // The cast is needed where char is signed, as the byte 0xFF would otherwise compare as -1.
    EXPECT_EQ(uint8_t(tag[127]), 255);                                                                // no genre
    const auto json = nlohmann::json::parse(RunOk({"info", "--json", PathOf("a.mp3")}).out);
    // Compares the whole object, so a key for an empty field would fail as well.
    EXPECT_EQ(json["tag"], nlohmann::json({{"title", "Only"}})) << json.dump();
}

// One way of meeting an output that already exists, with the answer expected from the program and
// the fate of the file.
struct OverwriteCase {
    const char* name;
    std::vector<std::string> options;  // before the command, or after the files
    bool optionsAfter;
    // With std::nullopt the run has no terminal, so there is nobody to ask.
    std::optional<std::string> typed;  // on a terminal, this answer
    int exitCode;
    bool replaced;
    // An empty text is found in every string, so "" checks nothing.
    const char* told;  // on standard error
};
void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name << ": " << Quoted(c.options) << (c.typed ? ", typed " + *c.typed : std::string());
}

class Overwrite : public CliTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, AnExistingOutputIsKeptUnlessReplacingIsAsked) {
    const OverwriteCase& c = GetParam();
    const std::string tone = MakeTone("a.wav", 2, 44100, 0.3);
    // The old content need not be an MP3; it only has to differ from whatever an export would
    // write.
    WriteFileBytes(PathOf("out.mp3"), "keep me");
    ProgramRun run;
    run.args = {"export", tone, PathOf("out.mp3")};
    // Inserting at begin() puts the options ahead of the command, as in "-y export a.wav out.mp3";
    // inserting at end() puts them after the output name. Both places must work.
    run.args.insert(c.optionsAfter ? run.args.end() : run.args.begin(), c.options.begin(), c.options.end());
    run.terminalInput = c.typed;
    const ProgramResult result = Run(run);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // Shows only that the content changed, not that the new content is a valid MP3.
    EXPECT_EQ(ReadFileBytes(PathOf("out.mp3")) != "keep me", c.replaced);
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    // Checked for every outcome: a temporary file or an output under another name left in the
    // folder fails the test.
    EXPECT_EQ(FolderNames(folder_), (std::vector<std::string>{"a.wav", "out.mp3"}));
}

// Refusing for want of an answer is exit code 1, but keeping the file because of -n or a typed "n"
// is a success with 0. KeptWithNEvenOnATerminal types "y" to show that the option decides even
// when an answer is waiting.
INSTANTIATE_TEST_SUITE_P(
    Cli, Overwrite,
    ::testing::Values(
        OverwriteCase{"RefusedWithoutATerminal", {}, false, std::nullopt, 1, false, "out.mp3: exists (add -y"},
        OverwriteCase{"ReplacedWithY", {"-y"}, false, std::nullopt, 0, true, ""},
        OverwriteCase{"ReplacedWithYAfterTheFiles", {"--overwrite"}, true, std::nullopt, 0, true, ""},
        OverwriteCase{"KeptWithN", {"-n"}, true, std::nullopt, 0, false, "exists; kept"},
        OverwriteCase{"KeptWithNEvenOnATerminal", {"--no-overwrite"}, false, "y\n", 0, false, "exists; kept"},
        OverwriteCase{"AskedOnATerminalYes", {}, false, "y\n", 0, true, "replace it? [y/N]"},
        OverwriteCase{"AskedOnATerminalNo", {}, false, "n\n", 0, false, "replace it? [y/N]"}),
    CaseName());

// One command line with its exit code, a text it must print and a text it must not.
struct NameCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    int exitCode;
    const char* shown;  // on standard output or error
    const char* notShown;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Names : public CliTest, public ::testing::WithParamInterface<NameCase> {
protected:
    // The base set-up runs first because the lines after it use its helpers. With a real WAV and a
    // real MP3 in place, a refusal comes from the wording of the command line and not from a
    // missing input.
    void SetUp() override {
        CliTest::SetUp();
        MakeTone("a.wav", 2, 44100, 0.3);
        RunOk({"export", PathOf("a.wav"), PathOf("a.mp3")});
    }
};

// Commands, options and file names: what they say is what happens, or a clear refusal.
TEST_P(Names, SayWhatTheyDo) {
    const NameCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    // Taken after SetUp, so a.wav and a.mp3 belong to the expected listing.
    const std::vector<std::string> before = FolderNames(folder_);
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // Both streams are joined, so a row does not say which of them carries the text.
    EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos) << result.out << result.err;
    // An empty notShown has to be skipped: find("") returns 0, never npos, and the check would
    // fail.
    if (*c.notShown) {
        EXPECT_EQ((result.out + result.err).find(c.notShown), std::string::npos) << result.out;
    }
    // A failing command must not add or remove a file. Only names are compared, so a changed
    // content would go unnoticed here.
    if (c.exitCode != 0) {
        EXPECT_EQ(FolderNames(folder_), before);
    }
}

// Exit code 2 stands for a command line that is refused, 1 for settings turned down with "Invalid
// input.". In "-yx" the letter y is known, so the message must name "-x" alone. A bit rate of 18
// is accepted but written as 16, and the report has to state 16; 100 is not in the list and is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cli, Names,
    ::testing::Values(
        NameCase{"Version", {"--version"}, 0, "libmp3lame 3.", ""},
        NameCase{"VersionNamesTheModule", {"--version"}, 0, "module MPEG 1 Layer 3", ""},
        NameCase{"MisspeltCommand", {"exprot", "@a.wav", "@b.mp3"}, 2, "did you mean \"export\"?", "subcommand"},
        NameCase{"MisspeltOption",
                 {"export", "@a.wav", "@b.mp3", "--bitrat", "192"},
                 2,
                 "unknown option \"--bitrat\", did you mean \"--bitrate\"? (see mp3host export --help)",
                 "not expected"},
        NameCase{"MisspeltOptionForEveryCommand", {"--quite", "info", "@a.mp3"}, 2, "did you mean \"--quiet\"?", ""},
        NameCase{"CommandOptionBeforeTheCommand",
                 {"--bitrate", "128", "export", "@a.wav", "@b.mp3"},
                 2,
                 "\"--bitrate\" is an option of export",
                 "unknown command"},
        NameCase{"MisspeltOptionBeforeTheCommand",
                 {"--bitrat", "128", "export", "@a.wav", "@b.mp3"},
                 2,
                 "did you mean \"--bitrate\"?",
                 "unknown command"},
        NameCase{"OptionLikeNone",
                 {"import", "@a.mp3", "@b.wav", "--xyzzy"},
                 2,
                 "unknown option \"--xyzzy\" (see",
                 "did you mean"},
        NameCase{"UnknownLetterAmongShortOptions",
                 {"-yx", "export", "@a.wav", "@b.mp3"},
                 2,
                 "unknown option \"-x\"",
                 "did you mean"},
        NameCase{"NoCommand", {}, 2, "no command given", ""},
        NameCase{"GlobalOptionAfterTheFiles", {"export", "@a.wav", "@q.mp3", "-q"}, 0, "", "q.mp3:"},
        NameCase{"QuietTag", {"-q", "tag", "@a.mp3", "--title", "x"}, 0, "", "written"},
        NameCase{"JobsAfterTheCommand", {"import", "@a.mp3", "@back.wav", "-j", "2"}, 0, "back.wav", ""},
        NameCase{"HelpInPlainWords", {"export", "--help"}, 0, "--bitrate K", "{false}"},
        NameCase{"HelpWithoutParserTypes", {"--help"}, 0, "-j,--jobs N", "UINT"},
        NameCase{"HelpHasAnExample", {"import", "--help"}, 0, "Example:\n  mp3host import", ""},
        NameCase{"ExportToAWavName",
                 {"export", "@a.wav", "@out.wav"},
                 2,
                 "out.wav: the name says wav, but this writes MP3",
                 ""},
        NameCase{"ExportToAFlacName", {"export", "@a.wav", "@out.flac"}, 2, "(name it", ""},
        NameCase{"ExportToAnAiffName", {"export", "@a.wav", "@out.aiff"}, 2, "writes MP3", ""},
        NameCase{"SeveralInputsToAFileName",
                 {"export", "@a.wav", "@a.wav", "@both.mp3"},
                 2,
                 "both.mp3: is a file name; an input folder or several inputs need a folder",
                 ""},
        NameCase{"ImportToAnMp3Name", {"import", "@a.mp3", "@out.mp3"}, 2, "but this writes WAV, FLAC or AIFF", ""},
        NameCase{
            "TitleNotUtf8", {"export", "@a.wav", "@t.mp3", "--title", "caf\xe9"}, 2, "--title is not valid UTF-8", ""},
        NameCase{"TagTextNotUtf8", {"tag", "@a.mp3", "--artist", "\xff\xfe"}, 2, "--artist is not valid UTF-8", ""},
        NameCase{"SurroundSettingsFail", {"settings", "--channels", "6"}, 1, "Invalid input.", ""},
        NameCase{"RealBitRateIsStated",
                 {"export", "@a.wav", "@low.mp3", "--bitrate", "18"},
                 0,
                 "MP3 16 kbit/s",
                 "18 kbit/s"},
        NameCase{"BitRateNotOffered",
                 {"export", "@a.wav", "@x.mp3", "--bitrate", "100"},
                 2,
                 "allowed: 8 (mono only), 16, 18, 20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, "
                 "320 kbit/s",
                 ""}),
    CaseName());

using JsonNames = CliTest;

// A file name that is not UTF-8 gives valid JSON, the name's other bytes escaped.
TEST_F(JsonNames, InfoOfANameThatIsNotUtf8) {
    // The byte 0xE9 opens a three-byte sequence in UTF-8, but a "." follows, so the name is
    // invalid. The C++ escape also ends at the ".", which is no hex digit.
    const std::string name = PathOf("caf\xe9.mp3");
    RunOk({"export", MakeTone("a.wav", 1, 22050, 0.3), name, "--bitrate", "40"});
    const ProgramResult result = RunOk({"info", "--json", name});
    // The last argument turns exceptions off: malformed JSON gives a discarded value, and the
    // assertion below can print the text.
    const auto json = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << result.out;
    // Compared after parsing: the bad byte has become the four characters \xE9, whose backslash is
    // itself escaped in the raw JSON.
    EXPECT_EQ(json["file"], PathOf("caf\\xE9.mp3"));
    EXPECT_EQ(json["format"]["sample_rate"], 22050);
}

}  // namespace
}  // namespace cli_test
