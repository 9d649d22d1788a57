/*
 * Answers questions about paths and folders through std::filesystem, and opens files with open.
 * The error_code overloads are used for the file system calls, so a failure comes back as a kind,
 * a message or a fallback value rather than as an exception.
 */
#include "cli/files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace cli {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& path) {
    // The char8_t type is what tells std::filesystem that the bytes are UTF-8.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

namespace {

PathKind KindOf(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::not_found: return PathKind::kMissing;
        case fs::file_type::regular: return PathKind::kFile;
        case fs::file_type::directory: return PathKind::kFolder;
        // Also taken when the status could not be read, so KindOfPath can ignore its error code.
        default: return PathKind::kOther;
    }
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
    std::error_code code;
    return KindOf(fs::status(path, code));
}

int OpenFile(const std::string& path, int flags, int permissions) {
    return open(path.c_str(), flags | O_CLOEXEC, permissions);
}

bool MakeFolders(const std::string& path, std::string& error) {
    std::error_code code;
    fs::create_directories(path, code);
    if (code) error = code.message();
    // Judged by the code, not by the return value of create_directories, which is false also when
    // the folder already exists.
    return !code;
}

bool ReadFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::string& error) {
    std::error_code code;
    // One code serves the opening and each step: a failure of either ends the loop and is reported
    // after it.
    for (auto it = fs::directory_iterator(folder, code); !code && it != fs::directory_iterator(); it.increment(code)) {
        FolderEntry entry{Utf8FromPath(it->path().filename()), PathKind::kOther};
        std::error_code kindCode;
        const bool link = it->is_symlink(kindCode);
        const fs::file_status status = it->status(kindCode);
        entry.kind = KindOf(status);
        // A link to a folder is not followed (no walk can loop); a link to a file counts as the file, a link to
        // nothing as nothing.
        if (link && entry.kind == PathKind::kFolder) entry.kind = PathKind::kOther;
        // A link to nothing, or an entry deleted meanwhile, may set the code as well; its kind is
        // kMissing, and it is listed rather than failing the whole folder.
        if (kindCode && entry.kind != PathKind::kMissing) {
            error = Utf8FromPath(it->path()) + ": " + kindCode.message();
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (code) error = folder + ": " + code.message();
    return !code;
}

std::string PathIdentity(const std::string& path) {
    std::error_code code;
    // The weak form resolves the part that exists and keeps the rest, so an output not yet made
    // has an identity too: with a linking to /b, "/a/new.mp3" gives "/b/new.mp3".
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, code), code);
    return code ? path : canonical.string();
}

}  // namespace cli
