/*
 * Builds a small music tree and checks which files a list of named files and folders comes to, in
 * what order and in which groups. A table drives most of it: each row's inputs are put under the
 * temporary folder, collected, and compared after that folder's path is taken off again. Groups
 * are compared by name through the index each path holds, and then the other way round through
 * their member lists. A last test covers the input that stops the collection.
 */
#include "cli/files/gain_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/generated_audio.h"

namespace {

namespace fs = std::filesystem;

// A tree with MP3 files in any case of the extension, hidden files and folders, a file of another kind and a
// folder without MP3 files.
class GainInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder itself, found as the parent of a name in it. The tests cut this
        // prefix from group names and problems.
        root_ = fs::path(dir_.File("music")).parent_path().string();
        for (const char* folder : {"music/sub", "music/.hidden", "music/empty", "other"})
            fs::create_directories(dir_.File(folder));
        // The content is one letter, no MP3 audio, so the files can be taken only if the
        // collection goes by names and not by what they hold.
        for (const char* file : {"music/a.mp3", "music/B.MP3", "music/notes.txt", "music/.c.mp3", "music/.hidden/d.mp3",
                                 "music/sub/e.Mp3", "music/sub/f.mp3", "music/empty/g.wav", "other/h.mp3"})
            std::ofstream(dir_.File(file)) << "x";
    }

    // The names as the tests write them: under the temporary folder.
    std::vector<std::string> Under(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const std::string& name : names) paths.push_back(dir_.File(name));
        return paths;
    }
    // With '/' between names, as a folder's files on Windows come with '\\'.
    static std::vector<std::string> Generic(const std::vector<std::string>& paths) {
        std::vector<std::string> generic;
        for (const std::string& path : paths) generic.push_back(fs::path(path).generic_string());
        return generic;
    }

    testaudio::TempDir dir_;
    std::string root_;
};

// Two rows rest on order. Sorting is by byte, so B.MP3 comes before a.mp3. A file named before its
// folder keeps its earlier place and its first spelling, and the folder then adds only the rest.
TEST_F(GainInputsTest, TakesEachFileOnceWithItsFolderOrTheOneAlbum) {
    const struct {
        const char* what;
        std::vector<std::string> inputs;
        // When true, the paths share one group named "album", whatever folders they come from.
        bool oneAlbum;
        std::vector<std::string> paths;
        std::vector<std::string> groupOfEach;  // the name of each path's group
        std::vector<std::string> problems;
    } cases[] = {
        {"a folder's tree, sorted, hidden files and folders left out, any case of .mp3",
         {"music"},
         false,
         {"music/B.MP3", "music/a.mp3", "music/sub/e.Mp3", "music/sub/f.mp3"},
         {"music", "music", "music/sub", "music/sub"},
         {}},
        {"files named keep their order, and go into their folders' groups",
         {"other/h.mp3", "music/sub/f.mp3", "music/a.mp3"},
         false,
         {"other/h.mp3", "music/sub/f.mp3", "music/a.mp3"},
         {"other", "music/sub", "music"},
         {}},
        {"one album for all",
         {"other/h.mp3", "music/sub"},
         true,
         {"other/h.mp3", "music/sub/e.Mp3", "music/sub/f.mp3"},
         {"album", "album", "album"},
         {}},
        {"a file named twice, or under two names, counts once",
         {"music/a.mp3", "music/sub/../a.mp3", "music"},
         false,
         {"music/a.mp3", "music/B.MP3", "music/sub/e.Mp3", "music/sub/f.mp3"},
         {"music", "music", "music/sub", "music/sub"},
         {}},
        {"a file named is taken whatever its name; a hidden one too",
         {"music/notes.txt", "music/.c.mp3"},
         false,
         {"music/notes.txt", "music/.c.mp3"},
         {"music", "music"},
         {}},
        {"a folder without MP3 files and a missing file are told, the others taken",
         {"music/empty", "music/gone.mp3", "other"},
         false,
         {"other/h.mp3"},
         {"other"},
         {"music/empty: holds no MP3 file", "music/gone.mp3: No such file or directory"}},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so that paths and groups of one row do not reach the next.
        cli::GainInputs collected;
        // Problems with single inputs do not make the call fail: the last row expects true
        // together with two problems.
        ASSERT_TRUE(cli::CollectGainInputs(Under(c.inputs), c.oneAlbum, collected)) << c.what;
        EXPECT_EQ(Generic(collected.paths), Generic(Under(c.paths))) << c.what;
        std::vector<std::string> groupOfEach;
        for (size_t group : collected.groupOf) {
            // groupOf runs parallel to paths and holds indices into groups; at() throws on an
            // index out of range instead of reading past the end.
            const std::string& name = collected.groups.at(group).name;
            // A folder's group is named by its path: with the root /tmp/x, /tmp/x/music/sub
            // becomes music/sub. The one album's name is no path, so it is kept as it is.
            groupOfEach.push_back(name == "album" ? name : fs::relative(name, root_).generic_string());
        }
        EXPECT_EQ(groupOfEach, c.groupOfEach) << c.what;
        std::vector<std::string> problems;
        // Cuts the root and the separator after it when a problem starts with them. With the root
        // /tmp/x, of 6 characters, the text is taken from position 7.
        for (const std::string& problem : collected.problems)
            problems.push_back(problem.substr(problem.find(root_) == 0 ? root_.size() + 1 : 0));
        EXPECT_EQ(problems, c.problems) << c.what;
        // Each group lists its members, in the order of the paths.
        for (size_t group = 0; group < collected.groups.size(); ++group) {
            // Rebuilt from groupOf: with 0, 0, 1, 1 the first group must list 0 and 1, the second
            // 2 and 3.
            std::vector<size_t> members;
            for (size_t i = 0; i < collected.groupOf.size(); ++i)
                if (collected.groupOf[i] == group) members.push_back(i);
            EXPECT_EQ(collected.groups[group].members, members) << c.what;
        }
    }
}

TEST_F(GainInputsTest, RefusesStandardInputAfterWhatWasToldBefore) {
    cli::GainInputs collected;
    // The empty folder is told first, then "-" ends the collection with false. The folder after it
    // holds an MP3 file, yet no path is taken.
    EXPECT_FALSE(cli::CollectGainInputs({dir_.File("music/empty"), "-", dir_.File("other")}, false, collected));
    // Stops the test here on a wrong count, as back() needs a list that is not empty.
    ASSERT_EQ(collected.problems.size(), 2u);
    EXPECT_EQ(collected.problems.back(), "standard input cannot take tags: name the files");
    EXPECT_TRUE(collected.paths.empty());
}

}  // namespace
