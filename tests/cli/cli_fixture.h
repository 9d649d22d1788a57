#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"
#include "sound_files.h"

namespace cli_test {

// A scratch folder per test, and mp3host run on the built module.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    // Where a test that keeps preferences (--prefs) keeps them.
    std::string PreferencesPath() const { return PathOf("preferences.json"); }

    ProgramResult Run(std::vector<std::string> args) const;
    ProgramResult Run(ProgramRun run) const;
    // Runs and expects success, with nothing on standard error.
    ProgramResult RunOk(std::vector<std::string> args) const;

    // A WAV tone in the scratch folder; returns its path.
    std::string MakeTone(const std::string& name, int channelCount, int sampleRate, double seconds, int seed = 0,
                         int bitsPerSample = 16) const;
    // The tone converted by sox to another type (by the name's extension).
    std::string MakeConverted(const std::string& fromPath, const std::string& name) const;

    std::string folder_;
};

// Names each case of a table after its `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& testCase) const {
        return testCase.param.name;
    }
};

// Arguments as a shell would show them, for the names of parameterised cases.
std::string Quoted(const std::vector<std::string>& args);

// The value printed for `key` by `mp3host info` (text form), empty when absent.
std::string InfoValue(const std::string& infoText, const std::string& key);
// The number of the reader's "AudioInfo" text ("128 kbps"); -1 without one.
int InfoKbps(const std::string& infoText);

}  // namespace cli_test
