#include "cli/gui/page_archive.h"

#include <zip.h>

#include <filesystem>
#include <memory>

namespace cli {
namespace {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

std::string UniqueMemberName(const std::string& name, std::set<std::string>& taken) {
    std::string unique = name;
    const size_t dot = unique.rfind('.');
    for (int copy = 2; !taken.insert(unique).second; ++copy)
        unique = name.substr(0, dot) + " (" + std::to_string(copy) + ")" + name.substr(dot);
    return unique;
}

bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error) {
    int failure = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &failure));
    if (!archive) {
        error = "cannot make the archive in the work folder";
        return false;
    }
    for (const auto& [memberPath, name] : members) {
        // Read from the file when the archive is written, so no result is held in memory.
        zip_source_t* source = zip_source_file(archive.get(), memberPath.c_str(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) : zip_int64_t(-1);
        if (index < 0) {
            if (source) zip_source_free(source);
            error = name + ": cannot add it to the archive";
            return false;
        }
        // MP3 and WAV data hardly shrink; stored members are written at the disk's speed.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive.get()) != 0) {
        error = std::string("cannot write the archive: ") + zip_strerror(archive.get());
        std::filesystem::remove(path);
        return false;
    }
    archive.release();
    return true;
}

}  // namespace cli
