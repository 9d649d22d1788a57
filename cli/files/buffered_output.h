#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

// A file descriptor written in blocks of at least kBlockBytes: small writes are gathered, so that the system is called
// once per block rather than once per writer's buffer. Seeks, reads and the length see the gathered bytes as
// written. The first failed write is kept and ends the writing: later writes take nothing.
class BufferedOutput {
public:
    static constexpr size_t kBlockBytes = size_t(1) << 18;

    explicit BufferedOutput(int descriptor) : descriptor_(descriptor) {}

    // Bytes taken: all of them, or 0 once a write has failed.
    size_t Write(const void* bytes, size_t byteCount);
    // As lseek and read, after what is gathered is written.
    off_t Seek(off_t offset, int whence);
    ssize_t Read(void* bytes, size_t byteCount);
    // -1 when unknown.
    int64_t Length();
    off_t Tell();
    // Writes what is gathered; false once a write has failed.
    bool Flush();
    // The system's error number of the failed write, 0 while none failed.
    int WriteErrno() const { return writeErrno_; }

private:
    int descriptor_;
    int writeErrno_ = 0;
    std::vector<char> gathered_;
};

}  // namespace cli
