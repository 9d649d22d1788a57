#pragma once
#include <string>
#include <vector>

namespace cli {

// Whether the name ends in one of `extensions` (".mp3"), in any case.
bool HasExtension(const std::string& path, const std::vector<std::string>& extensions);

// The regular files of a folder's tree with one of `extensions`, sorted by path. Hidden files and folders (a
// name that starts with '.') are left out, with all under them; folders the user may not read are passed over.
// False with "FOLDER: the reason" when the tree cannot be walked; `files` then holds what was found before.
bool WalkFolder(const std::string& folder, const std::vector<std::string>& extensions, std::vector<std::string>& files,
                std::string& error);

// The same file under two names gives one identity: its absolute path with the links resolved, where that can
// be made, else the path as given.
std::string FileIdentity(const std::string& path);

}  // namespace cli
