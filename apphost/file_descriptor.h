#pragma once
#include <cstdint>
#include <string>

// The system's file descriptors, as FileStream uses them; one implementation file per system.
namespace apphost::file_descriptor {

enum class OpenMode {
    kRead,       // existing file, reading only
    kReadWrite,  // existing file, reading and writing
    kCreate,     // new or emptied file, reading and writing
};

enum Whence : int32_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// A binary, non-inherited descriptor; -1 with the system's reason in `error`.
int Open(const std::string& path, OpenMode mode, std::string& error);
void Close(int descriptor);

// Bytes moved (0 at the end of the file), or -1; interrupted calls are retried.
int64_t Read(int descriptor, void* buffer, int32_t byteCount);
int64_t Write(int descriptor, const void* buffer, int32_t byteCount);

// The new position with 64-bit offsets, or -1.
int64_t Seek(int descriptor, int64_t offset, Whence whence);

}  // namespace apphost::file_descriptor
