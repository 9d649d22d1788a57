// With MP3_EXCHANGE_DIR set, leaves there the tagged files that other tools make, for the other
// system's build to import (scripts/windows-test.sh runs the Linux build first).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/generated_audio.h"
#include "tests/support/tagged_files.h"

namespace {

TEST(TaggedFiles, AreMadeForTheOtherSystem) {
    const char* exchangeDir = std::getenv("MP3_EXCHANGE_DIR");
    if (!exchangeDir || !*exchangeDir) GTEST_SKIP() << "no exchange with another system";
    const std::string dir = exchangeDir;
    const std::string wav = dir + "/tagged-source.wav";
    testaudio::WriteToneWav(wav, 44100, 2, 4410);
    for (const auto& tool : taggedfiles::Tools()) {
        for (const auto& script : taggedfiles::Scripts()) {
            const std::string command =
                taggedfiles::MakeCommand(tool, script, wav, dir + "/" + taggedfiles::FileName(tool, script));
            EXPECT_TRUE(testaudio::Run(command)) << command;
        }
    }
}

}  // namespace
