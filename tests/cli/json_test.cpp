// --json, anywhere on the line: every command prints one JSON object per file on standard output, one a line,
// failures included; summaries and errors stay on standard error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// One command line with the results it must give. The length of statuses is also the number of
// objects expected, and key is looked for only when at least one object was printed.
struct JsonCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    int exitCode;
    std::vector<std::string> statuses;  // of the objects, in order ("" for an object without one)
    const char* key;                    // in the first object
    const char* onStandardError;        // the summary or error that stays there
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case with it, so it has
// to stay in the namespace of JsonCase.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Json : public CliTest, public ::testing::WithParamInterface<JsonCase> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        MakeTone("a.wav", 2, 44100, 0.3);
        MakeTone("b.wav", 1, 22050, 0.3);
        WriteFileBytes(PathOf("text.wav"), "not a sound file");
        // Needs the a.wav made above, and gives the import, tag and info cases an MP3 to work on.
        RunOk({"export", PathOf("a.wav"), PathOf("a.mp3")});
    }
};

TEST_P(Json, OneObjectPerFileOnStandardOutput) {
    const JsonCase& c = GetParam();
    std::vector<std::string> args;
    // "@out/" becomes the path of out/ in the scratch folder, while "--json" goes through
    // unchanged. A literal argument that starts with @ can't be written in the table.
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::vector<nlohmann::json> objects;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a line that doesn't parse gives a discarded value. That is
        // no object, so the assertion below fails and shows the line.
        const auto object = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object()) << "not a JSON object: " << line;
        objects.push_back(object);
    }
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(objects.size(), c.statuses.size()) << result.out;
    for (size_t i = 0; i < objects.size(); ++i) {
        // A missing status reads as "", which is how the table's "" matches the objects of module
        // and version.
        EXPECT_EQ(objects[i].value("status", ""), c.statuses[i]) << objects[i];
        if (c.statuses[i] == "failed") {
            EXPECT_FALSE(objects[i].value("error", "").empty()) << objects[i];
        }
    }
    // The refused export prints no object, so there is no first one to look into.
    if (!objects.empty()) {
        EXPECT_TRUE(objects[0].contains(c.key)) << objects[0];
    }
    // An empty text is found at position 0, so cases with "" accept whatever standard error holds.
    EXPECT_NE(result.err.find(c.onStandardError), std::string::npos) << result.err;
}

// Statuses stand in the order printed, not the order named: in the first case text.wav is the
// third input, yet its failed object comes first, and "file" is looked for in that one. A single
// failure makes the exit code 1 even with two files done.
INSTANTIATE_TEST_SUITE_P(
    Cli, Json,
    ::testing::Values(
        JsonCase{"ExportOfAFolderWithABadFile",
                 {"--json", "export", "@a.wav", "@b.wav", "@text.wav", "@out/"},
                 1,
                 {"failed", "done", "done"},
                 "file",
                 "-> "},
        JsonCase{"ExportWithJsonAfterTheFiles", {"export", "@b.wav", "@b.mp3", "--json"}, 0, {"done"}, "mp3", "-> "},
        JsonCase{"ExportKeepingAnOutput",
                 {"export", "-n", "@a.wav", "@a.mp3", "--json"},
                 0,
                 {"skipped"},
                 "output",
                 "exists; kept"},
        JsonCase{
            "ExportToStandardOutputIsRefused", {"--json", "export", "@a.wav", "-"}, 2, {}, "", "name an output file"},
        JsonCase{"Import", {"import", "--json", "@a.mp3", "@a2.wav"}, 0, {"done"}, "frames", "-> "},
        JsonCase{"TagOfTwoFilesOneMissing",
                 {"--json", "tag", "@a.mp3", "@none.mp3", "--title", "T"},
                 1,
                 {"done", "failed"},
                 "changes",
                 "none.mp3"},
        JsonCase{"InfoOfTwoFilesOneNoMp3",
                 {"--json", "info", "@a.mp3", "@text.wav"},
                 1,
                 {"done", "failed"},
                 "format",
                 "text.wav"},
        JsonCase{"Settings", {"--json", "settings", "--channels", "1"}, 0, {"done"}, "settings", ""},
        JsonCase{"Module", {"--json", "module"}, 0, {""}, "classes", ""},
        JsonCase{"Version", {"--version", "--json"}, 0, {""}, "libmp3lame", ""}),
    CaseName());

}  // namespace
}  // namespace cli_test
