/*
 * Makes, locks, fills and removes a run's temporary folder on Windows. Create draws a random name
 * that carries the process id, makes the folder and opens a lock file in it, whose descriptor the
 * object holds until its destructor. RemoveAbandoned reads the same name and tries the same lock
 * to find folders whose run has ended. Both signs must agree before anything is deleted, since a
 * process id can be used again by another process.
 */
#include "cli/gui/work_folder.h"

// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
// clang-format on

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/files/file_system.h"
#include "cli/files/system_path_windows.h"
#include "cli/files/write_fully.h"
#include "cli/gui/random_bytes.h"

namespace cli {
namespace {

constexpr const char* kPrefix = "mp3host-gui-";
constexpr const char* kLockName = ".lock";
constexpr int kNamesTried = 100;

// The user's temporary folder (TMP, TEMP, the profile's), which only the user and the administrators can enter.
std::filesystem::path BaseFolder() {
    std::error_code failure;
    return std::filesystem::temp_directory_path(failure);
}

// The process id a folder's name holds ("mp3host-gui-PID-XXXXXX"), or 0.
DWORD OwnerOf(const std::string& name) {
    // For "mp3host-gui-4312-aB3xYz" the digits end at the dash and give 4312. A name with another
    // prefix, no digits, or no dash right after them gives 0, which RemoveAbandoned skips.
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const char* digits = name.c_str() + std::strlen(kPrefix);
    char* end = nullptr;
    const unsigned long pid = std::strtoul(digits, &end, 10);
    return end != digits && *end == '-' && pid > 0 ? DWORD(pid) : 0;
}

bool Runs(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // Access denied means that the process exists but may not be queried, so it counts as running
    // and its folder stays.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so its exit
    // code decides.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// The lock is a file opened so that nobody else can open it while the run holds it.
int OpenLock(const std::filesystem::path& path, bool create) {
    int descriptor = -1;
    // _O_EXCL makes creation fail if the file is already there, and _O_NOINHERIT keeps child
    // processes from holding the lock after the run has ended.
    const int flags = _O_RDWR | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT | _O_EXCL : 0);
    const std::wstring name = SystemPath(Utf8FromPath(path));
    if (name.empty() || _wsopen_s(&descriptor, name.c_str(), flags, _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) return -1;
    return descriptor;
}

}  // namespace

std::unique_ptr<WorkFolder> WorkFolder::Create(std::string& error) {
    const std::filesystem::path base = BaseFolder();
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        uint8_t random[6];
        if (!FillRandom(random, sizeof random)) break;
        std::string name = kPrefix + std::to_string(::GetCurrentProcessId()) + "-";
        // Leaves out the array's closing zero, so the index runs over 62 characters: byte 200
        // gives 200 % 62 = 14, the letter "o".
        for (uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
        const std::filesystem::path path = base / name;
        std::error_code failure;
        if (!std::filesystem::create_directory(path, failure)) {
            // create_directory returns false without an error when the folder exists, and only
            // then is another name worth trying. A real error would most likely repeat, so it ends
            // the loop.
            if (failure) break;
            continue;  // taken
        }
        const int descriptor = OpenLock(path / kLockName, true);
        if (descriptor < 0) {
            error = "cannot lock the temporary folder " + Utf8FromPath(path) + ": " + std::strerror(errno);
            // Without its lock the folder would look abandoned to a later run, so it is not kept.
            std::filesystem::remove_all(path, failure);
            return nullptr;
        }
        return std::unique_ptr<WorkFolder>(new WorkFolder(Utf8FromPath(path), descriptor));
    }
    error = "cannot make a temporary folder in " + Utf8FromPath(base);
    return nullptr;
}

int WorkFolder::RemoveAbandoned() {
    int removed = 0;
    std::error_code failure;
    // If the temporary folder cannot be listed, the iterator starts at its end and the result is
    // 0.
    for (const auto& entry : std::filesystem::directory_iterator(BaseFolder(), failure)) {
        const DWORD owner = OwnerOf(Utf8FromPath(entry.path().filename()));
        std::error_code ignored;
        if (owner == 0 || Runs(owner) || !entry.is_directory(ignored) || entry.is_symlink(ignored)) continue;
        // The lock opens only when no process holds the folder, whatever its name says.
        const int descriptor = OpenLock(entry.path() / kLockName, false);
        // A folder without a lock file fails here too, as the file is not created; this spares a
        // run that has made its folder but not yet its lock.
        if (descriptor < 0) continue;
        // Closed before the removal, which would otherwise fail on the open lock file.
        _close(descriptor);
        if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
    }
    return removed;
}

bool WorkFolder::WritePrivateFile(const std::string& name, const std::string& bytes, std::string& error) const {
    const std::string path = FilePath(name);
    int descriptor = -1;
    int failure =
        _wsopen_s(&descriptor, PathFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (descriptor >= 0) {
        WriteFully(descriptor, bytes.data(), bytes.size(), failure);
        // Closing can report a write error too, but an earlier one is kept as the reason.
        if (_close(descriptor) != 0 && failure == 0) failure = errno;
    }
    if (failure == 0) return true;
    error = "cannot write " + path + ": " + std::strerror(failure);
    return false;
}

WorkFolder::~WorkFolder() {
    // Windows removes no file that is open: the lock goes first.
    _close(lockDescriptor_);
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(path_), ignored);
}

}  // namespace cli
