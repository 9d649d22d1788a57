/*
 * Turns the inputs of a gain run into a list of distinct files and the groups they belong to. A
 * first pass expands folders through WalkFolder and notes problems; a second drops repeats and
 * builds the groups, with `paths`, `groupOf` and `members` tied together by index.
 */
#include "cli/files/gain_inputs.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "cli/files/folder_walk.h"
#include "cli/files/input_file.h"

namespace cli {

bool CollectGainInputs(const std::vector<std::string>& inputs, bool oneAlbum, GainInputs& collected) {
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        if (input == InputFile::kStandardStream) {
            collected.problems.push_back("standard input cannot take tags: name the files");
            return false;
        }
        if (KindOfPath(input) == PathKind::kFolder) {
            std::vector<std::string> found;
            std::string error;
            if (!WalkFolder(input, {".mp3"}, found, error)) collected.problems.push_back(error);
            else if (found.empty()) collected.problems.push_back(input + ": holds no MP3 file");
            paths.insert(paths.end(), found.begin(), found.end());
        } else if (KindOfPath(input) == PathKind::kMissing) {
            collected.problems.push_back(input + ": " + std::strerror(ENOENT));
        } else {
            paths.push_back(input);
        }
    }
    std::map<std::string, size_t> groupByKey;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        // Files are compared by identity, not spelling, so the first name given for a file is the
        // one kept.
        if (!seen.insert(PathIdentity(path)).second) continue;
        const std::string folder = Utf8FromPath(PathFromUtf8(path).parent_path());
        const std::string key = oneAlbum ? std::string() : PathIdentity(folder.empty() ? "." : folder);
        // The group count before the push is the index a new group gets; a known key keeps its old
        // one. Starting empty, a/1.mp3, b/2.mp3 and a/3.mp3 give `groupOf` 0, 1, 0.
        auto [place, added] = groupByKey.emplace(key, collected.groups.size());
        if (added) collected.groups.push_back({oneAlbum ? "album" : folder.empty() ? "." : folder, {}});
        collected.groups[place->second].members.push_back(collected.paths.size());
        collected.paths.push_back(path);
        collected.groupOf.push_back(place->second);
    }
    return true;
}

}  // namespace cli
