#include "cli/gui/browser.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace cli {
namespace {

// The shell opens the file at once or says why not.
class ShellOpening final : public BrowserOpening {
public:
    std::optional<std::string> Failure() override { return std::nullopt; }
};

std::wstring Wide(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(std::max(length, 0)), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

std::unique_ptr<BrowserOpening> BrowserOpening::Start(const std::string& path, std::string& error) {
    const std::wstring file = Wide(path);
    // The file's program, the browser for .html; an answer of 32 or less is an error number.
    const auto answer =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (answer > 32) return std::make_unique<ShellOpening>();
    error = "the shell found no browser to open (error " + std::to_string(answer) + ")";
    return nullptr;
}

}  // namespace cli
