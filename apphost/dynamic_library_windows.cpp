#include <windows.h>

#include "apphost/dynamic_library.h"
#include "base/platform/platform.h"

namespace apphost {
namespace {

// The UTF-8 path as LoadLibraryExW takes it: absolute (the altered search order needs that), with the long-path
// prefix only beyond the classic limit, where the loader needs it.
std::wstring LoaderPath(const std::string& path) {
    std::u16string wide;
    if (!platform::MultiByteToWide(platform::kCodePageUtf8, path.data(), path.size(), wide)) return {};
    const auto* relative = reinterpret_cast<const wchar_t*>(wide.c_str());
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(relative, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.assign(length, L'\0');
        length = GetFullPathNameW(relative, static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    if (full.size() < MAX_PATH || full.rfind(L"\\\\", 0) == 0) return full;
    return L"\\\\?\\" + full;
}

}  // namespace

DynamicLibrary::~DynamicLibrary() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

bool DynamicLibrary::Open(const std::string& path, std::string& error) {
    const std::wstring loaderPath = LoaderPath(path);
    if (loaderPath.empty()) {
        error = "cannot load " + path + " (the name is not valid UTF-8)";
        return false;
    }
    // The altered search order looks for the DLL's own imports beside it, not beside the program.
    handle_ = LoadLibraryExW(loaderPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle_) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace apphost
