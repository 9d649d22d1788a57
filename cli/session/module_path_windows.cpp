#include <windows.h>

#include <cstdlib>
#include <string>

#include "cli/session/module_path.h"

namespace cli {

std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("MP3HANDLER_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::string folder = ".";
    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length > 0 && length < sizeof self) {
        const std::string path(self, length);
        const auto separator = path.find_last_of("/\\");
        if (separator != std::string::npos) folder = path.substr(0, separator);
    }
    const std::string beside = folder + "/" MP3HOST_DEFAULT_MODULE;
    const std::string installed = folder + "/" MP3HOST_INSTALLED_MODULE;
    const bool besideExists = GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES;
    return !besideExists && GetFileAttributesA(installed.c_str()) != INVALID_FILE_ATTRIBUTES ? installed : beside;
}

}  // namespace cli
