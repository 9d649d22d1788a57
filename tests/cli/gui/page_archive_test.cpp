#include "cli/gui/page_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/generated_audio.h"

namespace {

TEST(ArchiveNames, NumberTheCopiesOfANameBeforeItsExtension) {
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> members;
    } cases[] = {
        {{"song.mp3", "song.mp3", "song.mp3"}, {"song.mp3", "song (2).mp3", "song (3).mp3"}},
        {{"song.mp3", "song (2).mp3", "song.mp3"}, {"song.mp3", "song (2).mp3", "song (3).mp3"}},
        {{"a.b.wav", "a.b.wav"}, {"a.b.wav", "a.b (2).wav"}},
        {{"one.mp3", "two.mp3", "one.wav"}, {"one.mp3", "two.mp3", "one.wav"}},
    };
    for (const auto& c : cases) {
        std::set<std::string> taken;
        std::vector<std::string> members;
        for (const std::string& name : c.names) members.push_back(cli::UniqueMemberName(name, taken));
        EXPECT_EQ(members, c.members) << c.names.front();
    }
}

std::string Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Archive, StoresEachMemberUnderItsUtf8Name) {
    testaudio::TempDir dir;
    const std::vector<cli::ArchiveMember> members = {{Write(dir.File("out-1.mp3"), "first"), "caf\xC3\xA9.mp3"},
                                                     {Write(dir.File("out-2.wav"), "second"), "song (2).wav"}};
    std::string error;
    ASSERT_TRUE(cli::WriteArchive(dir.File("all.zip"), members, error)) << error;

    int failure = 0;
    zip_t* archive = zip_open(dir.File("all.zip").c_str(), ZIP_RDONLY, &failure);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 2);
    const char* contents[] = {"first", "second"};
    for (zip_uint64_t index = 0; index < 2; ++index) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, index, 0, &stat), 0);
        EXPECT_EQ(std::string(stat.name), members[index].name);
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE) << "MP3 and WAV data are stored, not compressed";
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), zip_int64_t(bytes.size()));
        zip_fclose(file);
        EXPECT_EQ(bytes, contents[index]);
    }
    zip_discard(archive);
}

TEST(Archive, FailsWithAReasonAndLeavesNoArchive) {
    testaudio::TempDir dir;
    const std::string present = Write(dir.File("out-1.mp3"), "bytes");
    std::string error;
    // A member whose file is gone.
    EXPECT_FALSE(
        cli::WriteArchive(dir.File("all-1.zip"), {{present, "a.mp3"}, {dir.File("gone.mp3"), "b.mp3"}}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("all-1.zip")));
    // An archive of that name already there is never replaced.
    const std::string taken = Write(dir.File("all-2.zip"), "not mine");
    error.clear();
    EXPECT_FALSE(cli::WriteArchive(taken, {{present, "a.mp3"}}, error));
    EXPECT_EQ(error, "cannot make the archive in the work folder");
    std::ifstream kept(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not mine");
}

}  // namespace
