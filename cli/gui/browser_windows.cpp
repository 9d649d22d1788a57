#include "cli/gui/browser.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "cli/files/system_path_windows.h"

namespace cli {
namespace {

// The shell opens the file at once or says why not.
class ShellOpening final : public BrowserOpening {
public:
    std::optional<std::string> Failure() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<BrowserOpening> BrowserOpening::Start(const std::string& path, std::string& error) {
    std::wstring file;
    if (!WideFromUtf8(path, file)) {
        error = "the page's file has a name that is not UTF-8";
        return nullptr;
    }
    // The file's program, the browser for .html; an answer of 32 or less is an error number.
    const auto answer =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (answer > 32) return std::make_unique<ShellOpening>();
    error = "the shell found no browser to open (error " + std::to_string(answer) + ")";
    return nullptr;
}

}  // namespace cli
