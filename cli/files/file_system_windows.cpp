/*
 * Does the path and folder work through the wide Windows calls. Names come in as UTF-8, pass
 * through SystemPath before each system call and are turned back into UTF-8 on the way out. An
 * empty result of SystemPath marks a name that cannot be used, and each function checks for it
 * before calling the system.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <memory>

#include "cli/files/file_system.h"
#include "cli/files/system_path_windows.h"

namespace cli {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& path) {
    std::wstring wide;
    // A name that is not UTF-8 keeps its bytes one by one; the system then refuses it by name.
    if (!WideFromUtf8(path, wide)) wide.assign(path.begin(), path.end());
    return fs::path(wide);
}

std::string Utf8FromPath(const fs::path& path) {
    const std::wstring& wide = path.native();
    std::string text;
    if (!Utf8FromWide(wide.data(), wide.size(), text)) {
        // A lone surrogate of a name the system holds: shown as U+FFFD, never passed on silently as other bytes.
        text.clear();
        // Each unit is tried alone, so one bad unit costs only itself among plain letters. A valid
        // surrogate pair in the same name is split as well and shows as two marks.
        for (wchar_t unit : wide) {
            std::string piece;
            if (!Utf8FromWide(&unit, 1, piece)) piece = "\xEF\xBF\xBD";
            text += piece;
        }
    }
    return text;
}

namespace {

PathKind KindOfAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kFolder;
    return PathKind::kFile;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
    const std::wstring system = SystemPath(path);
    if (system.empty()) return PathKind::kMissing;
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return KindOfAttributes(attributes);
    const DWORD code = GetLastError();
    // Only these codes say that nothing is there. Another failure, such as denied access, gives
    // kOther, so that a caller does not take the name for free.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
               ? PathKind::kMissing
               : PathKind::kOther;
}

int OpenFile(const std::string& path, int flags, int permissions) {
    const std::wstring system = SystemPath(path);
    if (system.empty()) {
        // An empty path gets the error that open gives for it on POSIX systems.
        errno = path.empty() ? ENOENT : EINVAL;
        return -1;
    }
    // Binary mode keeps line ends and Ctrl-Z bytes as they are. Of the permissions only the
    // owner's write bit counts: 0666 makes a writable file, 0444 a read-only one.
    return _wopen(system.c_str(), flags | _O_BINARY | _O_NOINHERIT,
                  (permissions & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD);
}

bool MakeFolders(const std::string& path, std::string& error) {
    const std::wstring system = SystemPath(path);
    if (system.empty()) {
        error = "the name is not valid UTF-8";
        return false;
    }
    // Up from the deepest folder to the first one that exists, then down again making each.
    std::vector<std::wstring> missing;
    // Closing backslashes go first, or the same folder would be queued twice, once with and once
    // without them.
    std::wstring folder = system;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    while (true) {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                error = Utf8FromPath(fs::path(folder.substr(4))) + " is not a folder";
                return false;
            }
            break;
        }
        // With only \\?\C:\a there, a wish for \\?\C:\a\b\c queues c, then b; the reverse walk
        // below makes b before c, as CreateDirectoryW needs the parent.
        missing.push_back(folder);
        // The separator after the drive in \\?\C:\a is at index 6 and the one after \\?\UNC at 7,
        // hence the limit below.
        const size_t separator = folder.find_last_of(L'\\');
        // The prefix and the root (\\?\C:\, \\?\UNC\server\share) are never made.
        if (separator == std::wstring::npos || separator <= 7) break;
        folder.resize(separator);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Another program may have made the folder since the climb; that counts as done.
        if (!CreateDirectoryW(it->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = SystemErrorText(GetLastError());
            return false;
        }
    }
    return true;
}

bool ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& error) {
    std::wstring pattern = SystemPath(folder);
    if (pattern.empty()) {
        error = folder + ": the name is not valid UTF-8";
        return false;
    }
    if (pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Nothing matched, not even "." and "..", as in the root of an empty drive: an empty
        // folder, not a failure.
        if (code == ERROR_FILE_NOT_FOUND) return true;
        error = folder + ": " + SystemErrorText(code);
        return false;
    }
    // Ends the search on every way out, including the return from inside the loop.
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closing(search, FindClose);
    do {
        const std::wstring_view name(found.cFileName);
        // In a do loop, continue goes to the condition, so the next entry is still fetched.
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        if (!Utf8FromWide(name.data(), name.size(), entry.name)) {
            error = folder + ": holds a name that is not valid Unicode (" + Utf8FromPath(fs::path(name)) + ")";
            return false;
        }
        // A junction or a link to a folder is not followed, as a link on other systems.
        const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        entry.kind = KindOfAttributes(found.dwFileAttributes);
        if (link && entry.kind == PathKind::kFolder) entry.kind = PathKind::kOther;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    // Read at once, before another call can change it. The loop ends the same way after the last
    // entry and after an error; only this code tells them apart.
    const DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        error = folder + ": " + SystemErrorText(code);
        return false;
    }
    return true;
}

std::string PathIdentity(const std::string& path) {
    std::wstring system = SystemPath(path);
    if (system.empty()) return path;
    // Names differ by case only for the same file.
    CharUpperBuffW(system.data(), static_cast<DWORD>(system.size()));
    return Utf8FromPath(fs::path(system));
}

}  // namespace cli
