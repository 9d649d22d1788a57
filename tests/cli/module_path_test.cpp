// Which module a run loads: --module, else $MP3HANDLER_MODULE, else the one beside the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "program_runner.h"

namespace cli_test {
namespace {

// Keeps the path up to and including its last slash: "/b/mp3host" gives "/b/mp3handler.so".
// Without a slash, npos + 1 wraps to 0 and the bare file name is left.
std::string BesideTheProgram() {
    const std::string program = MP3HOST_PATH;
    return program.substr(0, program.rfind('/') + 1) + "mp3handler.so";
}

TEST(ModulePath, OptionThenEnvironmentThenBesideTheProgram) {
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/mp3host_module_path_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string preferences = std::string(folder) + "/preferences.json";
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* environment;  // MP3HANDLER_MODULE, null for unset
        int exitCode;
        std::string shown;  // in the output, or in the error
    } cases[] = {
        {"beside", {"module"}, nullptr, 0, "module   " + BesideTheProgram()},
        {"environment", {"module"}, "/nowhere/env.so", 1, "/nowhere/env.so"},
        {"option over environment",
         {"--module", MP3_MODULE_PATH, "module"},
         "/nowhere/env.so",
         0,
         std::string("module   ") + MP3_MODULE_PATH},
        {"option", {"--module", "/nowhere/option.so", "module"}, nullptr, 1, "/nowhere/option.so"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.args = c.args;
        run.args.insert(run.args.begin(), {"--prefs", preferences});
        // The child inherits the test's own environment, so a null case sets the variable to empty
        // to hide an inherited value. The "beside" case thus relies on an empty value counting as
        // no choice.
        if (c.environment) run.environment = {{"MP3HANDLER_MODULE", c.environment}};
        else run.environment = {{"MP3HANDLER_MODULE", ""}};
        const ProgramResult result = RunProgram(run);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        // The path is expected in the module listing on success and in the error on failure, so
        // both streams are searched together.
        EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos)
            << c.name << ": " << result.out << result.err;
        if (c.exitCode == 0) {
            EXPECT_NE(result.out.find("category \"AudioFileHandler\""), std::string::npos) << c.name;
        }
        // A run that fails must explain itself in exactly one line, and one that succeeds must
        // leave standard error without any.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.exitCode == 0 ? 0 : 1) << result.err;
    }
    // Reached even after failed checks, since the loop uses EXPECT and not ASSERT.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cli_test
