#include "cli/files/folder_walk.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cli {

namespace fs = std::filesystem;

bool HasExtension(const std::string& path, const std::vector<std::string>& extensions) {
    const std::string extension = fs::path(path).extension().string();
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& known) { return strcasecmp(known.c_str(), extension.c_str()) == 0; });
}

namespace {

bool Hidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

}  // namespace

bool WalkFolder(const std::string& folder, const std::vector<std::string>& extensions, std::vector<std::string>& files,
                std::string& error) {
    std::error_code code;
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (Hidden(it->path())) {
            if (it->is_directory(code)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(code) && HasExtension(it->path().string(), extensions))
            found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    if (code) {
        error = folder + ": " + code.message();
        return false;
    }
    return true;
}

std::string FileIdentity(const std::string& path) {
    std::error_code code;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, code), code);
    return code ? path : canonical.string();
}

}  // namespace cli
