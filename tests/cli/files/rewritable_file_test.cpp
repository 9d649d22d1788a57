/*
 * Checks that a replacement is refused when the file was changed after it was opened for
 * rewriting. Each case supplies a change and the words the error must contain. The test opens the
 * file, applies the change behind its back, notes the contents and then tries to replace head and
 * tail. The refusal must leave exactly the noted contents.
 */
#include "cli/files/rewritable_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file when
// the call returns. An existing file is cut to nothing first.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct ChangeCase {
    const char* name;
    void (*change)(const fs::path& file, const fs::path& folder);  // what a program without the lock does
    const char* said;
};

class RewritableFileChanged : public testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override {
        // The process number and the case's name keep runs at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("rewritable-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Whatever that program made is what the file holds afterwards; the replace says why it did not happen, for
// the head written in place and for the one that needs a new file.
TEST_P(RewritableFileChanged, BetweenReadingAndReplacingIsRefused) {
    // The old head has 4 bytes: "HEAD" fits its place, while "LONGER HEAD" with 11 does not.
    for (const std::string head : {"HEAD", "LONGER HEAD"}) {
        const fs::path file = folder_ / "song.mp3";
        // Written anew in each round, as the change of the round before is still in the file.
        Write(file, "head" + std::string(1000, 'a') + "tail");
        std::string error;
        auto rewritable = cli::RewritableFile::Open(file.string(), error);
        ASSERT_TRUE(rewritable) << error;
        GetParam().change(file, folder_);
        // Noted after the change and before the attempt, so the comparison at the end shows
        // anything the attempt did.
        const std::string changed = Contents(file);
        EXPECT_FALSE(rewritable->Replace(head, 4, "TAIL", 4, false, error)) << head;
        EXPECT_NE(error.find(GetParam().said), std::string::npos) << error;
        // Destroyed before the file is read, so whatever it might do to the file on its way out is
        // checked too.
        rewritable.reset();
        EXPECT_EQ(Contents(file), changed);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RewritableFileChanged,
                         testing::Values(
                             ChangeCase {
                                 "Appended",
                                     [](const fs::path& file, const fs::path&) {
                                         // The same file grows from 1008 to 1012 bytes; its name
                                         // still leads to the file that was opened.
                                         std::ofstream(file, std::ios::binary | std::ios::app) << "more";
                                     },
                                     "was changed by another program"
                             }
#ifndef _WIN32
                             // Windows puts no file in the place of one that is open.
                             ,
                             ChangeCase{"Replaced",
                                        [](const fs::path& file, const fs::path& folder) {
                                            // A second file is renamed over the first, so the path
                                            // now leads to another file than the one held open.
                                            Write(folder / "new.mp3", "another file");
                                            fs::rename(folder / "new.mp3", file);
                                        },
                                        "was replaced by another program"}
#endif
                             ),
                         [](const testing::TestParamInfo<ChangeCase>& testCase) {
                             // Used as part of the test's name, where GoogleTest takes letters and
                             // digits, so a new case's name must keep to these.
                             return std::string(testCase.param.name);
                         });

}  // namespace
