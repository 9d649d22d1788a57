#pragma once
#include <set>
#include <string>
#include <vector>

namespace cli {

struct ArchiveMember {
    std::string path;  // the file to store
    std::string name;  // its name in the archive, UTF-8
};

// `name` or, where a member already has it, the first free "song (2).mp3", "song (3).mp3" ...; `taken`
// gets the name returned. `name` has an extension.
std::string UniqueMemberName(const std::string& name, std::set<std::string>& taken);

// A new .zip at `path` with the members stored, each read from its file as the archive is written;
// false with a one-line reason, and no archive left.
bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error);

}  // namespace cli
