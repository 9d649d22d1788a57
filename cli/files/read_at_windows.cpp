#include <io.h>
#include <windows.h>

#include <cstdio>

#include "cli/files/read_at.h"

namespace cli {

// The C runtime has no pread: the position is moved for the read and given back after it. A pipe's position
// means nothing, so only a file on a disk is read.
bool ReadAt(int descriptor, int64_t offset, void* bytes, size_t byteCount) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    const int64_t position = _lseeki64(descriptor, 0, SEEK_CUR);
    if (position < 0 || _lseeki64(descriptor, offset, SEEK_SET) < 0) return false;
    auto* cursor = static_cast<unsigned char*>(bytes);
    size_t got = 0;
    while (got < byteCount) {
        const int read = _read(descriptor, cursor + got, unsigned(byteCount - got));
        if (read <= 0) break;
        got += size_t(read);
    }
    return _lseeki64(descriptor, position, SEEK_SET) == position && got == byteCount;
}

}  // namespace cli
