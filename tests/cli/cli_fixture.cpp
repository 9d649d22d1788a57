/*
 * Gives each test a scratch folder of its own and runs the program on the module under test.
 * PathOf is of use only after SetUp has filled folder_, and TearDown removes the folder with what
 * the test left in it. Both forms of Run end in the one that puts the module option before the
 * arguments; RunOk adds its checks and still returns the result. The free functions pick values
 * out of printed info text and show argument lists.
 */
#include "cli_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>

namespace cli_test {

void CliTest::SetUp() {
    // A writable array, because mkdtemp replaces the six X in place.
    char pattern[] = "/tmp/mp3host_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
}

void CliTest::TearDown() {
    // Taking an error code keeps remove_all from throwing, so a failed clean-up does not fail the
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

ProgramResult CliTest::Run(ProgramRun run) const {
    run.args.insert(run.args.begin(), {"--module", MP3_MODULE_PATH});
    return RunProgram(run);
}

ProgramResult CliTest::Run(std::vector<std::string> args) const {
    ProgramRun run;
    run.args = std::move(args);
    return Run(std::move(run));
}

ProgramResult CliTest::RunOk(std::vector<std::string> args) const {
    // Built before args is moved from, as the messages below still need it.
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    ProgramResult result = Run(std::move(args));
    EXPECT_EQ(result.exitCode, 0) << "mp3host" << shown << "\n" << result.err;
    EXPECT_EQ(result.err, "") << "mp3host" << shown;
    return result;
}

std::string CliTest::MakeTone(const std::string& name, int channelCount, int sampleRate, double seconds, int seed,
                              int bitsPerSample) const {
    const std::string path = PathOf(name);
    WriteWav(path, channelCount, sampleRate, Tone(channelCount, sampleRate, seconds, seed), bitsPerSample);
    return path;
}

std::string CliTest::MakeConverted(const std::string& fromPath, const std::string& name) const {
    const std::string path = PathOf(name);
    Shell("sox '" + fromPath + "' '" + path + "'");
    EXPECT_TRUE(FileExists(path)) << "sox made no " << path;
    return path;
}

std::string InfoValue(const std::string& infoText, const std::string& key) {
    std::istringstream lines(infoText);
    std::string line;
    while (std::getline(lines, line)) {
        // The blank after the key is required, so that a key does not match a longer one that
        // begins with it.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ' ') {
            const auto start = line.find_first_not_of(' ', key.size());
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

int InfoKbps(const std::string& infoText) {
    const std::string text = InfoValue(infoText, "AudioInfo");
    // The unit has to be present; atoi then reads the leading digits and stops at the blank, so
    // "128 kbps" gives 128.
    if (text.empty() || text.find(" kbps") == std::string::npos) return -1;
    return std::atoi(text.c_str());
}

std::string Quoted(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty()) text += ' ';
        const bool plain = !arg.empty() && arg.find_first_of(" \t'\"$\\") == std::string::npos;
        text += plain ? arg : "'" + arg + "'";
    }
    return text;
}

}  // namespace cli_test
