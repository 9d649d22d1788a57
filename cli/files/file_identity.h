#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// What tells a file from another and from its own earlier state: a writer replaces what it read only when
// the name still leads to that file, at the size and modification time it read.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t fileNumber = 0;  // the inode; the file index on Windows
    int64_t byteCount = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
    bool SameFile(const FileIdentity& other) const { return device == other.device && fileNumber == other.fileNumber; }
};

// The file open at `descriptor`; none when the system cannot tell.
std::optional<FileIdentity> IdentityOf(int descriptor);
// The file `path` names now, links followed; none when there is none.
std::optional<FileIdentity> IdentityAt(const std::string& path);

}  // namespace cli
