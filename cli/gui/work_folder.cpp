/*
 * Makes and removes one run's temporary folder, and clears away those that ended runs left. Create
 * puts the process id in the folder's name and keeps an exclusive lock on a file inside through an
 * open descriptor. RemoveAbandoned reads the same two signs in other folders and deletes one only
 * if its process is gone and its lock can be taken.
 */
#include "cli/gui/work_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/files/write_fully.h"

namespace cli {
namespace {

constexpr const char* kPrefix = "mp3host-gui-";
constexpr const char* kLockName = ".lock";

std::string BaseFolder() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// The process id a folder's name holds ("mp3host-gui-PID-XXXXXX"), or 0.
pid_t OwnerOf(const std::string& name) {
    if (name.rfind(kPrefix, 0) != 0) return 0;
    const char* digits = name.c_str() + std::strlen(kPrefix);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    // "mp3host-gui-4711-a1B2c3" gives 4711; a name without digits, without the dash after them or
    // with a number below 1 gives 0.
    return end != digits && *end == '-' && pid > 0 ? pid_t(pid) : 0;
}

// Signal 0 sends nothing and only checks; EPERM means the process exists but belongs to another
// user.
bool Runs(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::unique_ptr<WorkFolder> WorkFolder::Create(std::string& error) {
    const std::string pattern = BaseFolder() + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with a terminating
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "cannot make a temporary folder in " + BaseFolder() + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::string path = name.data();
    const std::string lock = path + "/" + kLockName;
    const int descriptor = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0 || flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        error = "cannot lock the temporary folder " + path + ": " + std::strerror(errno);
        if (descriptor >= 0) close(descriptor);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        return nullptr;
    }
    return std::unique_ptr<WorkFolder>(new WorkFolder(path, descriptor));
}

int WorkFolder::RemoveAbandoned() {
    int removed = 0;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(BaseFolder(), failure)) {
        const std::string name = entry.path().filename().string();
        const pid_t owner = OwnerOf(name);
        // If another process has since got the same id, the folder stays until a run that finds
        // the id free.
        if (owner == 0 || Runs(owner)) continue;
        struct stat facts {};
        const std::string path = entry.path().string();
        // lstat does not follow a symbolic link, so a link with a fitting name is passed over.
        if (lstat(path.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != geteuid()) continue;
        // The lock is free only when no process holds the folder, whatever its name says.
        const std::string lock = path + "/" + kLockName;
        const int descriptor = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) continue;
        // The lock stays held while the folder is removed, so two runs cannot clear the same one
        // at once.
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            if (std::filesystem::remove_all(path, ignored) > 0) ++removed;
        }
        close(descriptor);
    }
    return removed;
}

bool WorkFolder::WritePrivateFile(const std::string& name, const std::string& bytes, std::string& error) const {
    const std::string path = FilePath(name);
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    int failure = descriptor < 0 ? errno : 0;
    if (descriptor >= 0) {
        WriteFully(descriptor, bytes.data(), bytes.size(), failure);
        if (close(descriptor) != 0 && failure == 0) failure = errno;
    }
    if (failure == 0) return true;
    error = "cannot write " + path + ": " + std::strerror(failure);
    return false;
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    // Removed before the descriptor is closed, so the lock stays held until the folder is gone.
    std::filesystem::remove_all(path_, ignored);
    close(lockDescriptor_);
}

}  // namespace cli
