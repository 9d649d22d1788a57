#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "base/platform/platform.h"
#include "cli/files/system_path_windows.h"

namespace cli {

// The base's conversions, which wchar_t's 16 bits on Windows let serve the wide API directly.
bool WideFromUtf8(const std::string& text, std::wstring& wide) {
    wide.clear();
    std::u16string units;
    if (!platform::MultiByteToWide(platform::kCodePageUtf8, text.data(), text.size(), units)) return false;
    wide.assign(units.begin(), units.end());
    return true;
}

bool Utf8FromWide(const wchar_t* text, size_t unitCount, std::string& out) {
    out.clear();
    return platform::WideToMultiByte(platform::kCodePageUtf8, reinterpret_cast<const char16_t*>(text), unitCount, out);
}

std::wstring SystemPath(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !WideFromUtf8(path, wide)) return {};
    // A path given with the prefix is passed on as it stands, but for "/", which no name can hold and which
    // the program itself puts between a folder and a name.
    if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) {
        std::replace(wide.begin(), wide.end(), L'/', L'\\');
        return wide;
    }
    // GetFullPathNameW takes any length, resolves "." and "..", the current folder and drive, and turns "/" into
    // "\"; the prefixed form is then passed to the file system as it stands.
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.assign(length, L'\0');
    }
    if (full.empty() || full.back() == L'\0') return {};
    if (full.rfind(L"\\\\.\\", 0) == 0 || full.rfind(L"\\\\?\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    const bool converted = length > 0 && Utf8FromWide(text, length, message);
    if (text) LocalFree(text);
    if (!converted) return "error " + std::to_string(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

int ErrnoFromSystemError(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EINVAL;
    }
}

}  // namespace cli
