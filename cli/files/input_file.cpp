#include "cli/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/console/interruption.h"
#include "cli/files/scratch_file.h"
#include "cli/files/write_fully.h"

namespace cli {
namespace {

// Reads `from` to its end into a scratch file; each wait ends when a signal asks the program to stop.
int Spool(int from, const std::string& name, std::string& error) {
    const int scratch = CreateScratchFile(error);
    if (scratch < 0) return -1;
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR && !Interrupted()) continue;
        if (got < 0) {
            error = Interrupted() ? name + ": interrupted while reading" : name + ": " + std::strerror(errno);
            break;
        }
        if (got == 0) {
            if (lseek(scratch, 0, SEEK_SET) == 0) return scratch;
            error = name + ": " + std::strerror(errno);
            break;
        }
        int failure = 0;
        if (WriteFully(scratch, buffer, size_t(got), failure) < size_t(got)) {
            error = "cannot keep " + name + " in a temporary file: " + std::strerror(failure);
            break;
        }
    }
    close(scratch);
    return -1;
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, std::string& error) {
    const bool standard = path == kStandardStream;
    const std::string name = standard ? "standard input" : path;
    int descriptor = standard ? STDIN_FILENO : -1;
    while (!standard) {
        // A FIFO's open waits for a writer; a signal ends the wait.
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0 || errno != EINTR || Interrupted()) break;
    }
    if (descriptor < 0) {
        error = errno == EINTR ? name + ": interrupted while opening" : name + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        error = name + ": " + std::strerror(errno);
        if (!standard) close(descriptor);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        error = name + ": is a folder, not a file";
        close(descriptor);
        return nullptr;
    }
    const bool spool = !S_ISREG(status.st_mode) || lseek(descriptor, 0, SEEK_CUR) < 0;
    if (spool) {
        const int spooled = Spool(descriptor, name, error);
        if (!standard) close(descriptor);
        if (spooled < 0) return nullptr;
        descriptor = spooled;
    } else if (standard) {
        // Standard input stays open for the program; the input gets its own descriptor.
        descriptor = dup(STDIN_FILENO);
    }
    return std::unique_ptr<InputFile>(new InputFile(descriptor, name, spool));
}

InputFile::~InputFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace cli
