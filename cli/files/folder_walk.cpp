/*
 * Gathers the files of a folder tree whose extension is among those asked for. WalkFolder starts
 * Walk with an empty list, Walk calls itself for each subfolder, and the finds are then sorted and
 * appended to the caller's list, even when the walk failed.
 */
#include "cli/files/folder_walk.h"

#include <strings.h>

#include <algorithm>

namespace cli {

bool HasExtension(const std::string& path, const std::vector<std::string>& extensions) {
    const std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& known) { return strcasecmp(known.c_str(), extension.c_str()) == 0; });
}

namespace {

bool Hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool Walk(const std::string& folder, const std::vector<std::string>& extensions, std::vector<std::string>& found,
          std::string& error) {
    std::vector<FolderEntry> entries;
    if (!ReadFolder(folder, entries, error)) return false;
    for (const FolderEntry& entry : entries) {
        if (Hidden(entry.name)) continue;
        const std::string path = Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(entry.name));
        // A failed subfolder ends the whole walk, since each level above returns at once; `found`
        // keeps the paths gathered so far.
        if (entry.kind == PathKind::kFolder && !Walk(path, extensions, found, error)) return false;
        if (entry.kind == PathKind::kFile && HasExtension(entry.name, extensions)) found.push_back(path);
    }
    return true;
}

}  // namespace

bool WalkFolder(const std::string& folder, const std::vector<std::string>& extensions, std::vector<std::string>& files,
                std::string& error) {
    std::vector<std::string> found;
    const bool walked = Walk(folder, extensions, found, error);
    // Sorting `found` rather than `files` leaves what the caller already had in its place and
    // order.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return walked;
}

}  // namespace cli
