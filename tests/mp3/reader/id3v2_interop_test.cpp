// ID3v2 tags written by other tools during the test run come back through the reader's attributes.
#include <gtest/gtest.h>

#include <filesystem>

#include "reader_session.h"
#include "tests/support/generated_audio.h"
#include "tests/support/tagged_files.h"

namespace {

// One short tone is tagged by each tool with the texts of each script, and the attributes
// published by Open are checked against them.
TEST(ID3v2Interop, TextsOfEveryScriptComeBackFromEveryTool) {
    testaudio::TempDir dir;
    const std::string wav = dir.File("tone.wav");
    testaudio::WriteToneWav(wav, 44100, 2, 4410);
    for (const auto& tool : taggedfiles::Tools()) {
        for (const auto& script : taggedfiles::Scripts()) {
            SCOPED_TRACE(taggedfiles::FileName(tool, script));
            const std::string mp3 = dir.File("tagged.mp3");
            // The path is reused, so the old file goes first; a tool that writes nothing then
            // cannot pass with the previous tool's tag.
            std::filesystem::remove(mp3);
            const std::string command = taggedfiles::MakeCommand(tool, script, wav, mp3);
            ASSERT_TRUE(testaudio::Run(command)) << command;

            testreader::ReaderSession session(testaudio::ReadFileBytes(mp3));
            ASSERT_EQ(session.openResult, 0);
            taggedfiles::ExpectPublished(*session.attributes.get(), tool, script);
        }
    }
}

}  // namespace
