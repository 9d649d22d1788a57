/*
 * Builds the module's path on Windows as UTF-8, from an environment override or from the folder
 * that ProgramPath finds.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "cli/files/file_system.h"
#include "cli/files/system_path_windows.h"
#include "cli/session/module_path.h"

namespace cli {
namespace {

// The program's own file, however long its path and whatever script its folders are named in.
std::string ProgramPath() {
    std::wstring self(MAX_PATH, L'\0');
    while (self.size() <= 32768) {
        // A path that does not fit comes back cut, with the whole buffer size as its length. A
        // smaller length therefore proves the path complete; otherwise the buffer doubles, from
        // 260 to 520 wide characters and on.
        const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return {};
        if (length < self.size()) {
            std::string path;
            return Utf8FromWide(self.data(), length, path) ? path : std::string();
        }
        self.assign(self.size() * 2, L'\0');
    }
    return {};
}

}  // namespace

std::string DefaultModulePath() {
    if (const wchar_t* fromEnvironment = _wgetenv(L"MP3HANDLER_MODULE"); fromEnvironment && *fromEnvironment) {
        std::string path;
        // An override that does not convert to UTF-8 is passed over for the program's folder.
        if (Utf8FromWide(fromEnvironment, wcslen(fromEnvironment), path)) return path;
    }
    std::string folder = ".";
    const std::string self = ProgramPath();
    // An empty path has no separator, so the folder stays ".".
    if (const auto separator = self.find_last_of("/\\"); separator != std::string::npos)
        folder = self.substr(0, separator);
    const std::string beside = folder + "\\" MP3HOST_DEFAULT_MODULE;
    const std::string installed = folder + "\\" MP3HOST_INSTALLED_MODULE;
    return KindOfPath(beside) == PathKind::kMissing && KindOfPath(installed) != PathKind::kMissing ? installed : beside;
}

}  // namespace cli
