/*
 * Checks how uploaded names become archive member names, and how files are packed under them. The
 * name tests pass lists of names to UniqueMemberName with one set kept across the calls, so that a
 * later name gives way to the earlier ones. The archive tests write small files into a temporary
 * folder, pack them with WriteArchive, and read the result back through libzip, unzip and Python's
 * zipfile, or look at what a failed call leaves behind.
 */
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

TEST(ArchiveNames, NumberTheCopiesOfANameBeforeItsExtensionWhateverTheLetterCase) {
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> members;
    } cases[] = {
        {{"song.mp3", "song.mp3", "song.mp3"}, {"song.mp3", "song (2).mp3", "song (3).mp3"}},
        {{"song.mp3", "song (2).mp3", "song.mp3"}, {"song.mp3", "song (2).mp3", "song (3).mp3"}},
        {{"a.b.wav", "a.b.wav"}, {"a.b.wav", "a.b (2).wav"}},
        {{"one.mp3", "two.mp3", "one.wav"}, {"one.mp3", "two.mp3", "one.wav"}},
        // One file on a file system that ignores letter case.
        {{"dup.mp3", "DUP.mp3", "Dup.MP3"}, {"dup.mp3", "DUP (2).mp3", "Dup (3).MP3"}},
        {{"\xC3\x89t\xC3\xA9.mp3", "\xC3\xA9T\xC3\x89.mp3"}, {"\xC3\x89t\xC3\xA9.mp3", "\xC3\xA9T\xC3\x89 (2).mp3"}},
        {{"\xC5\x81\xC3\xB3"
          "d\xC5\xBA.mp3",
          "\xC5\x82\xC3\x93"
          "D\xC5\xB9.mp3"},
         {"\xC5\x81\xC3\xB3"
          "d\xC5\xBA.mp3",
          "\xC5\x82\xC3\x93"
          "D\xC5\xB9 (2).mp3"}},
        {{"\xD0\x9C\xD0\xB8\xD1\x80.mp3", "\xD0\xBC\xD0\x98\xD0\xA0.mp3"},
         {"\xD0\x9C\xD0\xB8\xD1\x80.mp3", "\xD0\xBC\xD0\x98\xD0\xA0 (2).mp3"}},
        {{"\xCE\xA9.mp3", "\xCF\x89.mp3"}, {"\xCE\xA9.mp3", "\xCF\x89 (2).mp3"}},
        {{"\xC3\x9F.mp3", "ss.mp3", "\xC3\x97.mp3", "\xC3\xB7.mp3"},
         {"\xC3\x9F.mp3", "ss.mp3", "\xC3\x97.mp3", "\xC3\xB7.mp3"}},
        // Names of Windows devices, whatever follows, and names that only begin like one.
        {{"con.mp3", "NUL.wav", "com1.mp3", "lpt9.x.mp3", "aux .mp3"},
         {"_con.mp3", "_NUL.wav", "_com1.mp3", "_lpt9.x.mp3", "_aux .mp3"}},
        {{"console.mp3", "com0.mp3", "com10.mp3", "nul1.mp3"}, {"console.mp3", "com0.mp3", "com10.mp3", "nul1.mp3"}},
    };
    for (const auto& c : cases) {
        // Starts empty for each case. Shared between cases, it would make the second case's first
        // song.mp3 a copy of the first case's.
        std::set<std::string> taken;
        std::vector<std::string> members;
        for (const std::string& name : c.names) members.push_back(cli::UniqueMemberName(name, taken));
        EXPECT_EQ(members, c.members) << c.names.front();
    }
}

// The expected names fill at most 200 bytes: 196 of stem and 4 of ".mp3", or for a copy 192 of
// stem, 4 of " (2)" and 4 of ".mp3". The number therefore shortens the stem and never the
// extension.
TEST(ArchiveNames, CutALongNameAtACharacterBoundaryAndKeepItsExtension) {
    const std::string e = "\xC3\xA9";             // two bytes
    const std::string note = "\xF0\x9F\x8E\xB5";  // four bytes
    const struct {
        std::string stem;
        std::vector<std::string> members;  // of the name taken three times
    } cases[] = {
        {std::string(196, 'a'),
         {std::string(196, 'a') + ".mp3", std::string(192, 'a') + " (2).mp3", std::string(192, 'a') + " (3).mp3"}},
        {std::string(3000, 'a'),
         {std::string(196, 'a') + ".mp3", std::string(192, 'a') + " (2).mp3", std::string(192, 'a') + " (3).mp3"}},
        // 195 bytes, then a character that would end at 197.
        {std::string(195, 'a') + e,
         {std::string(195, 'a') + ".mp3", std::string(192, 'a') + " (2).mp3", std::string(192, 'a') + " (3).mp3"}},
        {[&] {
             std::string s;
             // 750 characters of four bytes make 3,000 bytes, as long as the stem of plain letters
             // above. Both limits are multiples of four, so whole characters fill them exactly.
             for (int i = 0; i < 750; ++i) s += note;
             return s;
         }(),
         [&] {
             std::string first, copy;
             for (int i = 0; i < 49; ++i) first += note;  // 196 bytes
             for (int i = 0; i < 48; ++i) copy += note;   // 192
             return std::vector<std::string>{first + ".mp3", copy + " (2).mp3", copy + " (3).mp3"};
         }()},
    };
    for (const auto& c : cases) {
        std::set<std::string> taken;
        std::vector<std::string> members;
        for (int i = 0; i < 3; ++i) {
            members.push_back(cli::UniqueMemberName(c.stem + ".mp3", taken));
            EXPECT_LE(members.back().size(), cli::kLongestMemberNameBytes);
        }
        // Stems run to 3,000 bytes, so a failure prints only the first 20, which for the four-byte
        // character is five whole ones.
        EXPECT_EQ(members, c.members) << c.stem.substr(0, 20);
    }
}

std::string Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
    // hand for whoever opens the returned path. Binary mode keeps newlines from being translated.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Archive, StoresEachMemberUnderItsUtf8Name) {
    testaudio::TempDir dir;
    // The names on disk differ from the member names, so a member named after its source file
    // would fail the check below.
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
    // Frees the archive without writing anything back. It comes last because stat.name points into
    // memory the archive owns.
    zip_discard(archive);
}

// The names the page's uploads become, through unzip and Python's zipfile on this file system.
TEST(Archive, ExtractsEveryMemberWithUnzipAndPythonsZipfile) {
    testaudio::TempDir dir;
    // The first two names differ only in letter case, as do the last two, and con.mp3 is a Windows
    // device name.
    std::vector<std::string> names = {"dup.mp3", "DUP.mp3", "con.mp3", "caf\xC3\xA9.mp3", "CAF\xC3\x89.mp3"};
    std::string longStem;
    for (int i = 0; i < 1000; ++i) longStem += "\xC3\xA9";  // 2,000 bytes, in a name of 3,000 characters
    longStem += std::string(2000, 'x');
    for (int i = 0; i < 3; ++i) names.push_back(longStem + ".mp3");
    std::set<std::string> taken;
    std::vector<cli::ArchiveMember> members;
    // Each file holds its own index, so a member that was swapped with another or overwritten by
    // it shows in its content.
    for (size_t i = 0; i < names.size(); ++i)
        members.push_back({Write(dir.File("out-" + std::to_string(i)), "member " + std::to_string(i)),
                           cli::UniqueMemberName(names[i], taken)});
    std::string error;
    ASSERT_TRUE(cli::WriteArchive(dir.File("all.zip"), members, error)) << error;

    const std::string unzipped = dir.File("unzip"), pythonExtracted = dir.File("zipfile");
    ASSERT_TRUE(testaudio::Run("unzip -q '" + dir.File("all.zip") + "' -d '" + unzipped + "'"));
    // The paths reach the script as arguments, which keeps them out of the quoted Python source.
    ASSERT_TRUE(
        testaudio::Run("python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' '" +
                       dir.File("all.zip") + "' '" + pythonExtracted + "'"));
    for (const std::string& folder : {unzipped, pythonExtracted}) {
        // Two members that this file system took for one name would leave fewer than the eight
        // files expected.
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++count;
        }
        EXPECT_EQ(count, members.size()) << folder;
        for (size_t i = 0; i < members.size(); ++i) {
            std::ifstream extracted(std::filesystem::path(folder) / members[i].name, std::ios::binary);
            // A member that cannot be opened reads as an empty string, so a missing file fails
            // here as well.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), "member " + std::to_string(i))
                << members[i].name.substr(0, 20);
        }
    }
}

TEST(Archive, FailsWithAReasonAndLeavesNoArchive) {
    testaudio::TempDir dir;
    const std::string present = Write(dir.File("out-1.mp3"), "bytes");
    std::string error;
    // A member whose file is gone.
    EXPECT_FALSE(
        cli::WriteArchive(dir.File("all-1.zip"), {{present, "a.mp3"}, {dir.File("gone.mp3"), "b.mp3"}}, error));
    EXPECT_FALSE(error.empty());
    // The first member's file exists and only the second's is gone, so this also shows that no
    // archive with just the first is left.
    EXPECT_FALSE(std::filesystem::exists(dir.File("all-1.zip")));
    // An archive of that name already there is never replaced.
    const std::string taken = Write(dir.File("all-2.zip"), "not mine");
    // The failure above left its text here; without this the check below could not tell which call
    // had set it.
    error.clear();
    EXPECT_FALSE(cli::WriteArchive(taken, {{present, "a.mp3"}}, error));
    EXPECT_EQ(error, "cannot make the archive in the work folder");
    // The refusal alone would not show that the file already there was left as it was, so its
    // content is read back.
    std::ifstream kept(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not mine");
}

}  // namespace
