#pragma once
#include <string>
#include <vector>

#include "cli/files/file_system.h"

namespace cli {

// Whether the name ends in one of `extensions` (".mp3"), in any case.
bool HasExtension(const std::string& path, const std::vector<std::string>& extensions);

// The regular files of a folder's tree with one of `extensions`, sorted by path. Hidden files and folders (a
// name that starts with '.') are left out, with all under them; links to folders are not followed.
// False with "FOLDER: the reason" when a folder of the tree or one of its entries cannot be read: nothing is
// passed over unsaid. `files` then holds what was found before.
bool WalkFolder(const std::string& folder, const std::vector<std::string>& extensions, std::vector<std::string>& files,
                std::string& error);

}  // namespace cli
