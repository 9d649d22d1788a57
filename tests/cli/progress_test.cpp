// The progress bar shows on a terminal for a long conversion, and never otherwise.
#include <gtest/gtest.h>

#include <regex>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Progress = CliTest;

TEST_F(Progress, ShownOnATerminalUnlessQuiet) {
    // High quality mode on one encoder thread, so that it takes more than a second in every build and on any
    // number of cores.
    const std::string tone = MakeTone("long.wav", 2, 44100, 240.0);
    const struct {
        bool terminal, quiet, shown;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        ProgramRun run;
        run.args = {"export", "-y", tone, PathOf("long.mp3"), "--bitrate", "96", "--hq", "--threads", "1"};
        if (c.quiet) run.args.insert(run.args.begin(), "-q");
        run.stderrOnTerminal = c.terminal;
        const ProgramResult result = Run(run);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("export [") != std::string::npos, c.shown) << result.err;
        // Percent, speed in seconds of audio per second, and the time left.
        if (c.shown) {
            EXPECT_TRUE(
                std::regex_search(result.err, std::regex(R"(\] +[0-9]+%  [0-9]+\.[0-9]x  ETA [0-9]+:[0-9][0-9] )")))
                << result.err;
        }
        EXPECT_EQ(result.out.empty(), c.quiet);
    }
}

}  // namespace
}  // namespace cli_test
