/*
 * Opens a path or standard input as a descriptor the readers can seek in. Open looks at what it
 * was given: a regular file is used directly, or through a duplicate when it is standard input,
 * while a stream that cannot seek goes through Spool, which copies it into a scratch file. The
 * resulting InputFile owns its descriptor and closes it when destroyed; failures come back as a
 * kind and a message.
 */
#include "cli/files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/console/interruption.h"
#include "cli/files/open_for_reading.h"
#include "cli/files/scratch_file.h"
#include "cli/files/write_fully.h"

namespace cli {
namespace {

// Reads `from` to its end into a scratch file, at most `limitBytes` of it (by default the free
// space less a margin); each read and each wait ends when a signal asks the program to stop.
int Spool(int from, const std::string& name, std::optional<uint64_t> limitBytes, Failure& failure) {
    std::string error;
    const int scratch = CreateScratchFile(error);
    if (scratch < 0) {
        failure.Set(FailureKind::kUnwritable, error);
        return -1;
    }
    std::string limitText;
    if (limitBytes) {
        limitText = std::to_string(*limitBytes) + " bytes (--spool-limit)";
    } else {
        // When the room cannot be measured, `limitBytes` stays empty and the copy runs without a
        // limit.
        if (const auto room = MeasureScratchRoom(scratch)) {
            limitBytes = room->byteCount;
            limitText = std::to_string(room->byteCount) + " bytes, the free space of the temporary folder less " +
                        std::to_string(room->marginByteCount) + " (--spool-limit or TMPDIR to change it)";
        }
    }
    char buffer[1 << 16];
    uint64_t keptBytes = 0;
    while (true) {
        if (Interrupted()) {
            failure.Set(FailureKind::kInterrupted, name + ": interrupted while reading");
            break;
        }
        const ssize_t got = read(from, buffer, sizeof buffer);
        // A signal that does not ask the program to stop may still break off the read; going round
        // again lets the Interrupted check decide.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure.Set(FailureKind::kUnreadable, name + ": " + std::strerror(errno));
            break;
        }
        if (got == 0) {
            // Writing left the position at the end of the copy, so without this step the readers
            // would find nothing to read.
            if (lseek(scratch, 0, SEEK_SET) == 0) return scratch;
            failure.Set(FailureKind::kUnwritable, name + ": " + std::strerror(errno));
            break;
        }
        // Checked before the write, so the scratch file may reach the limit but not pass it. With
        // a limit of 100000, a first read of 65536 bytes is kept; a second of 40000 would make
        // 105536 and ends the copy.
        if (limitBytes && keptBytes + uint64_t(got) > *limitBytes) {
            failure.Set(FailureKind::kTooLong,
                        name + ": longer than can be kept in a temporary file for reading: " + limitText);
            break;
        }
        int writeFailure = 0;
        // A short write can come from an interruption as well as from a write error, so the
        // interruption is asked about first to report the right kind.
        if (WriteFully(scratch, buffer, size_t(got), writeFailure) < size_t(got)) {
            if (Interrupted()) failure.Set(FailureKind::kInterrupted, name + ": interrupted while reading");
            else
                failure.Set(FailureKind::kUnwritable,
                            "cannot keep " + name + " in a temporary file: " + std::strerror(writeFailure));
            break;
        }
        keptBytes += uint64_t(got);
    }
    // Each break above has set its failure before it lands here, and the unfinished copy is given
    // up.
    close(scratch);
    return -1;
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, Failure& failure,
                                           std::optional<uint64_t> spoolLimitBytes) {
    const bool standard = path == kStandardStream;
    const std::string name = standard ? "standard input" : path;
    int descriptor = standard ? STDIN_FILENO : OpenForReading(path);
    if (descriptor < 0) {
        if (errno == EINTR) failure.Set(FailureKind::kInterrupted, name + ": interrupted while opening");
        else failure.Set(FailureKind::kUnreadable, name + ": " + std::strerror(errno));
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        failure.Set(FailureKind::kUnreadable, name + ": " + std::strerror(errno));
        if (!standard) close(descriptor);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        failure.Set(FailureKind::kNotAFile, name + ": is a folder, not a file");
        close(descriptor);
        return nullptr;
    }
    // Asking for the current position moves nothing, but fails on a descriptor that cannot seek,
    // which then needs a scratch copy too.
    const bool spool = !S_ISREG(status.st_mode) || lseek(descriptor, 0, SEEK_CUR) < 0;
    if (spool) {
        const int spooled = Spool(descriptor, name, spoolLimitBytes, failure);
        // The source is closed whether or not the copy succeeded, since only the scratch
        // descriptor is passed on.
        if (!standard) close(descriptor);
        if (spooled < 0) return nullptr;
        descriptor = spooled;
    } else if (standard) {
        // Standard input stays open for the program; the input gets its own descriptor. A file given as standard
        // input is read from its start each time the input opens: the descriptors share one position, which
        // the previous reading left anywhere.
        descriptor = dup(STDIN_FILENO);
        if (descriptor >= 0 && lseek(descriptor, 0, SEEK_SET) != 0) {
            failure.Set(FailureKind::kUnreadable, name + ": " + std::strerror(errno));
            close(descriptor);
            return nullptr;
        }
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<InputFile>(new InputFile(descriptor, name, spool));
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path, std::string& error,
                                           std::optional<uint64_t> spoolLimitBytes) {
    Failure failure;
    std::unique_ptr<InputFile> input = Open(path, failure, spoolLimitBytes);
    if (!input) error = failure.message;
    return input;
}

InputFile::~InputFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace cli
