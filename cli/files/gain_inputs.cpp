#include "cli/files/gain_inputs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "cli/files/folder_walk.h"
#include "cli/files/input_file.h"

namespace cli {

namespace fs = std::filesystem;

bool CollectGainInputs(const std::vector<std::string>& inputs, bool oneAlbum, GainInputs& collected) {
    std::vector<std::string> paths;
    for (const std::string& input : inputs) {
        std::error_code code;
        if (input == InputFile::kStandardStream) {
            collected.problems.push_back("standard input cannot take tags: name the files");
            return false;
        }
        if (fs::is_directory(input, code)) {
            std::vector<std::string> found;
            std::string error;
            if (!WalkFolder(input, {".mp3"}, found, error)) collected.problems.push_back(error);
            else if (found.empty()) collected.problems.push_back(input + ": holds no MP3 file");
            paths.insert(paths.end(), found.begin(), found.end());
        } else if (!fs::exists(input, code)) {
            collected.problems.push_back(input + ": " + std::strerror(ENOENT));
        } else {
            paths.push_back(input);
        }
    }
    std::map<std::string, size_t> groupByKey;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(FileIdentity(path)).second) continue;
        const fs::path folder = fs::path(path).parent_path();
        const std::string key = oneAlbum ? std::string() : FileIdentity(folder.empty() ? "." : folder.string());
        auto [place, added] = groupByKey.emplace(key, collected.groups.size());
        if (added) collected.groups.push_back({oneAlbum ? "album" : folder.empty() ? "." : folder.string(), {}});
        collected.groups[place->second].members.push_back(collected.paths.size());
        collected.paths.push_back(path);
        collected.groupOf.push_back(place->second);
    }
    return true;
}

}  // namespace cli
