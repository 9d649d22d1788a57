#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "apphost/module_resource.h"
#include "plugin/embedded_resources.h"

// Resources are sections of the module file; the section table is not part of
// the loaded image, so it is read from the file that the handle was loaded from.
namespace apphost {
namespace {

// Owns the descriptor for the length of a lookup, so each early return in ReadSection closes it.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Moves the descriptor's own offset, which does no harm because ReadAt passes its offset to
    // pread. A failed seek gives -1, which the caller rejects.
    off_t ByteCount() const { return ::lseek(fd_, 0, SEEK_END); }

    // Reads all of byteCount or fails: pread may deliver less than asked, so the loop goes on from
    // there, and reaching the end of the file early counts as failure.
    bool ReadAt(uint64_t offset, void* out, size_t byteCount) const {
        auto* cursor = static_cast<char*>(out);
        while (byteCount > 0) {
            const ssize_t got = ::pread(fd_, cursor, byteCount, static_cast<off_t>(offset));
            if (got <= 0) return false;
            cursor += got;
            offset += static_cast<uint64_t>(got);
            byteCount -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

// Refuses an empty name and any unit that is 0 or above 0x7E, so the result has no embedded 0,
// which SameNoCase relies on.
bool ToLowerAscii(const std::u16string& name, std::string& out) {
    out.clear();
    for (char16_t unit : name) {
        if (unit == 0 || unit > 0x7E) return false;
        const char c = static_cast<char>(unit);
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return !out.empty();
}

// `lowerB` must already be lower case. If `a` is shorter, its terminating 0 differs from the unit
// in `lowerB` and ends the loop before anything behind it is read.
bool SameNoCase(const char* a, const std::string& lowerB) {
    for (size_t i = 0; i < lowerB.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return a[lowerB.size()] == 0;
}

bool WithinFile(uint64_t offset, uint64_t byteCount, uint64_t fileByteCount) {
    // Subtracts instead of adding offset and size, whose sum could wrap. In a file of 100 bytes,
    // offset 90 admits a size of 10 but not 11.
    return offset <= fileByteCount && byteCount <= fileByteCount - offset;
}

bool ReadSection(const char* path, const std::string& sectionName, std::string& bytes) {
    ReadOnlyFile file(path);
    if (!file.IsOpen()) return false;
    const off_t fileEnd = file.ByteCount();
    if (fileEnd <= 0) return false;
    const auto fileByteCount = static_cast<uint64_t>(fileEnd);

    Elf64_Ehdr header;
    if (!file.ReadAt(0, &header, sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return false;
    // The table is read straight into an array of Elf64_Shdr, so the entry size must match
    // exactly, and the name table's index must lie inside it.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
        return false;
    const uint64_t tableByteCount = uint64_t{header.e_shnum} * sizeof(Elf64_Shdr);
    if (!WithinFile(header.e_shoff, tableByteCount, fileByteCount)) return false;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.ReadAt(header.e_shoff, sections.data(), tableByteCount)) return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_type != SHT_STRTAB || !WithinFile(names.sh_offset, names.sh_size, fileByteCount)) return false;
    std::vector<char> nameTable(names.sh_size + 1, 0);  // the extra 0 ends a last name that lacks one
    if (!file.ReadAt(names.sh_offset, nameTable.data(), names.sh_size)) return false;

    for (const Elf64_Shdr& section : sections) {
        // An offset outside the name table would point past the buffer, and a SHT_NOBITS section
        // occupies no bytes in the file.
        if (section.sh_name >= names.sh_size || section.sh_type == SHT_NOBITS) continue;
        if (!SameNoCase(nameTable.data() + section.sh_name, sectionName)) continue;
        if (!WithinFile(section.sh_offset, section.sh_size, fileByteCount)) return false;
        std::string found(section.sh_size, '\0');
        if (!file.ReadAt(section.sh_offset, found.data(), found.size())) return false;
        // Handed over only after a complete read, so `bytes` keeps its old content on failure.
        bytes = std::move(found);
        return true;
    }
    return false;
}

}  // namespace

bool FindModuleResource(void* moduleHandle, const std::u16string& name, std::string& bytes) {
    if (!moduleHandle) return false;
    std::string lowerName;
    if (!ToLowerAscii(name, lowerName)) return false;
    Dl_info info{};
    // dladdr accepts an address anywhere inside a loaded object; the comparison demands its base
    // address.
    if (dladdr(moduleHandle, &info) == 0 || info.dli_fbase != moduleHandle) return false;
    // An object without a file name is taken to be the running program.
    const char* path = info.dli_fname && info.dli_fname[0] ? info.dli_fname : "/proc/self/exe";
    try {
        return ReadSection(path, std::string(kEmbeddedResourceSectionPrefix) + lowerName, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace apphost
