#pragma once
#include <set>
#include <string>
#include <vector>

namespace cli {

struct ArchiveMember {
    std::string path;  // the file to store
    std::string name;  // its name in the archive, UTF-8
};

// Member names stay within what every file system and unzip take.
constexpr size_t kLongestMemberNameBytes = 200;  // ext4 and APFS take 255 bytes, NTFS 255 UTF-16 units

// `name`, valid UTF-8 with an extension, as a member name that extracts everywhere: cut at a character
// boundary to kLongestMemberNameBytes with its extension kept, a Windows device name ("con.mp3") prefixed
// with "_", and, where a member already has it in any letter case, the first free "song (2).mp3",
// "song (3).mp3" ... `taken` holds the members' names in one letter case and gets the name returned.
std::string UniqueMemberName(const std::string& name, std::set<std::string>& taken);

// A new .zip at `path` with the members stored, each read from its file as the archive is written;
// false with a one-line reason, and no archive left.
bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error);

}  // namespace cli
