/*
 * Builds the module's path on Linux from an environment override or the folder of the running
 * executable; loading is left to the caller.
 */
#include "cli/session/module_path.h"

#include <unistd.h>

#include <cstdlib>

namespace cli {

std::string DefaultModulePath() {
    if (const char* fromEnvironment = std::getenv("MP3HANDLER_MODULE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    std::string folder = ".";
    char self[4096];
    // readlink adds no terminating zero, so the string takes its size from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string path(self, size_t(length));
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) folder = path.substr(0, slash);
    }
    const std::string beside = folder + "/" MP3HOST_DEFAULT_MODULE;
    const std::string installed = folder + "/" MP3HOST_INSTALLED_MODULE;
    // With neither file present the path beside the program is returned.
    return access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

}  // namespace cli
