#include "cli/gui/page_archive.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "base/utf8.h"
#include "cli/files/file_system.h"

namespace cli {
namespace {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The longest start of `text` (UTF-8) of at most `byteCount` bytes that ends at a character boundary.
std::string CutToCharacters(const std::string& text, size_t byteCount) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = std::max<size_t>(1, utf8::SequenceLength(text.data(), text.size(), end));
        if (end + length > byteCount) break;
        end += length;
    }
    return text.substr(0, end);
}

// Letters as case-insensitive file systems compare them, for the scripts names are mostly written in: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic; other characters stand for themselves.
char32_t FoldedLetter(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;  // Ÿ, whose small letter is in Latin-1
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs of capital and small letter, the capital first: even from U+0100, odd from U+0139 to U+0148
        // and from U+0179.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if ((c % 2 == 1) == oddCapitals) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

void AppendCodePoint(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string FoldedCase(const std::string& name) {
    std::string folded;
    for (size_t at = 0; at < name.size();) {
        const size_t length = utf8::SequenceLength(name.data(), name.size(), at);
        if (length == 0) {
            folded += name[at++];
            continue;
        }
        const auto lead = static_cast<unsigned char>(name[at]);
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(name[at + i]) & 0x3F);
        AppendCodePoint(FoldedLetter(c), folded);
        at += length;
    }
    return folded;
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices on Windows, whatever follows a dot.
bool IsDeviceName(const std::string& stem) {
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string UniqueMemberName(const std::string& name, std::set<std::string>& taken) {
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string stem = name.substr(0, name.size() - extension.size());
    if (IsDeviceName(stem)) stem = "_" + stem;
    std::string unique;
    for (int copy = 1;; ++copy) {
        const std::string suffix = copy == 1 ? std::string() : " (" + std::to_string(copy) + ")";
        const size_t room =
            kLongestMemberNameBytes - std::min(kLongestMemberNameBytes, suffix.size() + extension.size());
        unique = CutToCharacters(stem, room) + suffix + extension;
        if (taken.insert(FoldedCase(unique)).second) return unique;
    }
}

bool WriteArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string& error) {
    int failure = 0;
    // libzip takes UTF-8 names, which on Windows it opens through the wide API.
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
        std::error_code ignored;
        std::filesystem::remove(PathFromUtf8(path), ignored);
        return false;
    }
    archive.release();
    return true;
}

}  // namespace cli
