#include "cli/gui/work_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace cli {

std::unique_ptr<WorkFolder> WorkFolder::Create(std::string& error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mp3host-gui-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "cannot make a temporary folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
                std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<WorkFolder>(new WorkFolder(name.data()));
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace cli
