#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The file system by the program's own names: UTF-8 paths, whatever the system's code page. On Windows every call
// goes through the wide API with the long-path prefix, so names of any script and paths beyond 260 characters work.
namespace cli {

// std::filesystem paths made from and turned back into UTF-8 (a narrow path would be the ANSI code page there).
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

enum class PathKind {
    kMissing,  // nothing under that name (or a folder on its way missing)
    kFile,     // a regular file, also through a link
    kFolder,
    kOther,  // a device, a socket, a folder reached through a link, or what the system cannot tell
};
PathKind KindOfPath(const std::string& path);

// open(2) with its flags and errno; the descriptor never goes to a child.
int OpenFile(const std::string& path, int flags, int permissions = 0666);

// Makes the folder and those missing above it; false with the system's reason.
bool MakeFolders(const std::string& path, std::string& error);

// One entry of a folder, without "." and "..".
struct FolderEntry {
    std::string name;  // UTF-8
    PathKind kind = PathKind::kOther;
};
// False with "FOLDER: the reason" when the folder or one of its entries cannot be read; `entries` is then
// incomplete.
bool ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& error);

// The same file under two names gives one identity: its absolute path with the links resolved (and on Windows
// the case folded), where that can be made, else the path as given.
std::string PathIdentity(const std::string& path);

}  // namespace cli
