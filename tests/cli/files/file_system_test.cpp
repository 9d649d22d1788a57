/*
 * Runs the file calls against a real temporary tree: folders are made, files written and read
 * back, and the tree walked. The fixture supplies the root path and small read and write helpers
 * that open through the calls under test. Names are spelled as escaped UTF-8 bytes, so they do not
 * depend on the source file's encoding. Paths are brought to forward slashes before they are
 * compared.
 */
#include "cli/files/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/files/folder_walk.h"
#include "tests/support/generated_audio.h"

namespace {

// Folders named in several scripts and one whose path passes 330 characters, each made, written into, read
// back and walked only through the program's own calls (on Windows its wide API).
class FileSystemTest : public ::testing::Test {
protected:
    std::string Under(const std::string& name) const { return root_ + "/" + name; }

    static std::string Generic(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    static bool WriteFile(const std::string& path, const std::string& bytes) {
        const int descriptor = cli::OpenFile(path, O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (descriptor < 0) return false;
        const bool written = write(descriptor, bytes.data(), unsigned(bytes.size())) == ssize_t(bytes.size());
        // The close comes first in the condition, so the descriptor is closed even when the write
        // fell short.
        return close(descriptor) == 0 && written;
    }

    // One read of at most 4096 bytes, enough for the short texts used here. A failed open gives a
    // text that no test writes, so it cannot pass for contents.
    static std::string ReadFile(const std::string& path) {
        const int descriptor = cli::OpenFile(path, O_RDONLY);
        if (descriptor < 0) return "(cannot open)";
        std::string bytes(4096, '\0');
        const ssize_t got = read(descriptor, bytes.data(), unsigned(bytes.size()));
        close(descriptor);
        bytes.resize(got > 0 ? size_t(got) : 0);
        return bytes;
    }

    // Must stay declared before root_, whose initializer uses it.
    testaudio::TempDir dir_;
    std::string root_ = Generic(dir_.File("tree"));
};

TEST_F(FileSystemTest, NamesOfAnyScriptAndPathsBeyond260CharactersAreMadeWrittenReadAndWalked) {
    // Each pass of the loop below adds 32 bytes, so the path ends between 330 and 361 bytes while
    // a single name stays at 31, well under the usual limit of 255 for one name.
    std::string deep = "deep";
    while (Under(deep).size() < 330) deep += "/a folder name of some length \xC3\x87";
    const std::vector<std::string> folders = {"\xC3\x87 caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                              "emoji \xF0\x9F\x8E\xB5", deep};
    const std::string fileName = "\xC3\x87\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x8E\xB5.wav";
    std::vector<std::string> expected;
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        std::string error;
        ASSERT_TRUE(cli::MakeFolders(Under(folder), error)) << error;
        EXPECT_EQ(cli::KindOfPath(Under(folder)), cli::PathKind::kFolder);
        const std::string file = Under(folder + "/" + fileName);
        EXPECT_EQ(cli::KindOfPath(file), cli::PathKind::kMissing);
        ASSERT_TRUE(WriteFile(file, "bytes of " + folder));
        EXPECT_EQ(cli::KindOfPath(file), cli::PathKind::kFile);
        EXPECT_EQ(ReadFile(file), "bytes of " + folder);
        expected.push_back(file);
    }
    // The deep folder is last in the list, so back() is its file only until the sort below.
    EXPECT_GT(expected.back().size(), 330u);
    std::sort(expected.begin(), expected.end());

    std::vector<std::string> found;
    std::string error;
    ASSERT_TRUE(cli::WalkFolder(root_, {".wav"}, found, error)) << error;
    // Done before sorting, since a backslash and a slash sort differently and the two lists could
    // then disagree in order.
    for (std::string& path : found) path = Generic(path);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(FileSystemTest, AWalkThatCannotReadAFolderSaysWhichAndFails) {
    std::vector<std::string> found;
    std::string error;
    EXPECT_FALSE(cli::WalkFolder(Under("missing \xC3\x87"), {".wav"}, found, error));
    // rfind with position 0 matches only at the start, so the message must begin with the folder's
    // path and a colon.
    EXPECT_EQ(error.rfind(Under("missing \xC3\x87") + ": ", 0), 0u) << error;
}

TEST_F(FileSystemTest, OneFileUnderTwoSpellingsHasOneIdentity) {
    std::string error;
    ASSERT_TRUE(cli::MakeFolders(Under("\xE6\x97\xA5\xE6\x9C\xAC"), error)) << error;
    ASSERT_TRUE(WriteFile(Under("\xE6\x97\xA5\xE6\x9C\xAC/x.mp3"), "x"));
    EXPECT_EQ(cli::PathIdentity(Under("\xE6\x97\xA5\xE6\x9C\xAC/x.mp3")),
              cli::PathIdentity(Under("\xE6\x97\xA5\xE6\x9C\xAC/../\xE6\x97\xA5\xE6\x9C\xAC/./x.mp3")));
    // y.mp3 is not made at any point, so a path to a missing file must also differ from that of
    // its neighbour.
    EXPECT_NE(cli::PathIdentity(Under("\xE6\x97\xA5\xE6\x9C\xAC/x.mp3")),
              cli::PathIdentity(Under("\xE6\x97\xA5\xE6\x9C\xAC/y.mp3")));
}

}  // namespace
