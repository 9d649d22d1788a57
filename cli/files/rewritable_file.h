#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cli/files/file_identity.h"

namespace cli {

// A file whose first and last bytes are to be changed (an MP3 file's tags), the bytes between them kept.
// It is opened for writing at once, so that a file the user may not write is refused as other taggers
// refuse it ("Permission denied"), and nothing is changed then.
// From Open on the object holds mp3host's writer lock on the file (cli/files/writer_lock.h): another mp3host
// writing it makes Open wait (saying so on a terminal) until that one has finished, then open the file the
// name leads to by then. Replace refuses a file that changed since Open.
class RewritableFile {
public:
    // False with a message; an interruption ends the wait.
    static std::unique_ptr<RewritableFile> Open(const std::string& path, std::string& error);
    ~RewritableFile();
    RewritableFile(const RewritableFile&) = delete;
    RewritableFile& operator=(const RewritableFile&) = delete;

    const std::string& Path() const { return path_; }
    int Descriptor() const { return descriptor_; }
    int64_t ByteCount() const { return byteCount_; }

    // Up to `byteCount` bytes from `offset`, fewer at the end; false with a message on a failed read.
    bool ReadAt(int64_t offset, size_t byteCount, std::string& bytes, std::string& error) const;

    // Replaces the first `oldHeadByteCount` bytes by `head` and the last `oldTailByteCount` by `tail`.
    // Where the head keeps its length the file is written where it is (only its end grows or shrinks with
    // the tail); otherwise a new file with the old one's owner, group and mode replaces it once complete,
    // so a failure at any point leaves the old file as it was. `preserveTimes` keeps the access and
    // modification times. The object is spent afterwards.
    bool Replace(const std::string& head, int64_t oldHeadByteCount, const std::string& tail, int64_t oldTailByteCount,
                 bool preserveTimes, std::string& error);

private:
    RewritableFile(std::string path, int descriptor, const struct stat& status, const FileIdentity& identity);
    // Whether the name still leads to the file as it was opened: a program that takes no lock may have
    // written it or put another in its place.
    bool StillAsRead(std::string& error) const;
    bool ReplaceInPlace(const std::string& head, const std::string& tail, int64_t oldTailByteCount, std::string& error);
    bool ReplaceByCopy(const std::string& head, int64_t oldHeadByteCount, const std::string& tail,
                       int64_t oldTailByteCount, bool preserveTimes, std::string& error);

    std::string path_;
    int descriptor_;
    struct stat status_;
    FileIdentity identity_;
    int64_t byteCount_;
};

}  // namespace cli
