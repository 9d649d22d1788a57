/*
 * Loads a cover picture named on the command line and finds its type, MIME type and dimensions.
 * LoadPicture splits an optional type off the argument, reads the file under a size limit, and
 * passes the bytes to ImageFactsOf, which tries PNG and then JPEG. The MIME type thus comes from
 * the content, not from the file's extension. When loading fails, the picture may already hold a
 * new type and bytes, so a caller should use it only after true.
 */
#include "cli/tags/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/files/file_system.h"

namespace cli {
namespace {

// The ID3v2 picture types in their order.
constexpr const char* kTypeNames[] = {"other",
                                      "file icon",
                                      "other file icon",
                                      "front cover",
                                      "back cover",
                                      "leaflet",
                                      "media",
                                      "lead artist",
                                      "artist",
                                      "conductor",
                                      "band",
                                      "composer",
                                      "lyricist",
                                      "recording location",
                                      "during recording",
                                      "during performance",
                                      "screen capture",
                                      "bright colored fish",
                                      "illustration",
                                      "band logo",
                                      "publisher logo"};
// A name's index is its type number, so the order of the table matters both for parsing and for
// printing.
constexpr int kTypeCount = int(sizeof kTypeNames / sizeof kTypeNames[0]);

// The caller checks that the bytes are there. The cast keeps bytes from 0x80 up from being
// sign-extended: 01 2C gives 300, 00 F0 gives 240.
uint32_t BigEndian(const std::string& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::optional<ImageFacts> PngFacts(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach through the height: signature 8, chunk length 4, "IHDR" 4, width 4, height 4.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    return ImageFacts{"image/png", int32_t(BigEndian(bytes, 16, 4)), int32_t(BigEndian(bytes, 20, 4))};
}

// The size is in the first start-of-frame segment; the segments before it are skipped by their lengths.
std::optional<ImageFacts> JpegFacts(const std::string& bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        // A marker may be preceded by extra 0xFF bytes; moving one byte on tries the next pair.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = BigEndian(bytes, at + 2, 2);
        // C4, C8 and CC lie in the range but do not start a frame, so they are skipped by length
        // like other segments.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 9 > bytes.size()) return std::nullopt;
            // After marker (2), length (2) and precision (1) comes the height at 5, then the width
            // at 7.
            return ImageFacts{"image/jpeg", int32_t(BigEndian(bytes, at + 7, 2)), int32_t(BigEndian(bytes, at + 5, 2))};
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20. Less than 2 is invalid.
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// Takes a table name, with hyphens for spaces if wished ("back-cover"), the short "front" or
// "back", or a number: "17" gives 17, "21" nothing. Names must match in case. The limit of two
// digits also keeps std::stoi from overflowing.
std::optional<int> TypeFromName(std::string name) {
    std::replace(name.begin(), name.end(), '-', ' ');
    for (int type = 0; type < kTypeCount; ++type)
        if (name == kTypeNames[type] || (type == 3 && name == "front") || (type == 4 && name == "back")) return type;
    if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const int type = std::stoi(name);
        if (type < kTypeCount) return type;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFacts> ImageFactsOf(const std::string& bytes) {
    if (auto png = PngFacts(bytes)) return png;
    return JpegFacts(bytes);
}

std::string PictureTypeName(int type) {
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "type " + std::to_string(type);
}

bool LoadPicture(const std::string& argument, Picture& picture, std::string& error) {
    std::string path = argument;
    picture.type = 3;
    // A colon starts a type only when a type follows it: a Windows path has one of its own.
    const auto colon = argument.rfind(':');
    // "cover.jpg:back" gives type 4 and path "cover.jpg"; in "C:\a.png" the part after the colon
    // is no type, so the whole argument stays the path and the type stays 3.
    if (colon != std::string::npos && colon > 0) {
        if (auto type = TypeFromName(argument.substr(colon + 1))) {
            picture.type = *type;
            path = argument.substr(0, colon);
        }
    }
    const int descriptor = OpenFile(path, O_RDONLY);
    if (descriptor < 0) {
        error = "--picture " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    bool fits = fstat(descriptor, &status) == 0 && status.st_size <= off_t(kMaxPictureByteCount);
    picture.bytes.clear();
    char buffer[1 << 16];
    ssize_t got = 0;
    while (fits && (got = read(descriptor, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        picture.bytes.append(buffer, size_t(got));
        // Checked again after each chunk, since the size from fstat may not hold: the file can
        // grow while being read, and a pipe has no size to report.
        fits = picture.bytes.size() <= kMaxPictureByteCount;
    }
    // Saved before close, which may set errno itself.
    const int readFailure = got < 0 ? errno : 0;
    close(descriptor);
    if (!fits) {
        error = "--picture " + path + ": larger than 16 MiB, too large for a tag picture";
        return false;
    }
    if (readFailure != 0) {
        error = "--picture " + path + ": " + std::strerror(readFailure);
        return false;
    }
    // An empty file gets this far and is refused here, being neither format.
    const auto facts = ImageFactsOf(picture.bytes);
    if (!facts) {
        error = "--picture " + path + ": not a JPEG or PNG image";
        return false;
    }
    picture.mimeType = facts->mimeType;
    return true;
}

}  // namespace cli
