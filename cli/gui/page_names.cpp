#include "cli/gui/page_names.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace cli {
namespace {

constexpr size_t kLongestExtension = 8;

// The page's name without folders and without its extension.
std::string Stem(const std::string& clientName) {
    std::string stem = clientName.substr(0, clientName.size() - PlainExtension(clientName).size());
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem.erase(0, slash + 1);
    return stem;
}

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (overlong, surrogate, beyond U+10FFFF).
// Not utf8::SequenceLength: that one refuses leads F5 to FF, which this one reads as three-byte sequences, and
// download names keep them.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        point = point << 6 | (next & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string PlainExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 > kLongestExtension || dot + 1 == name.size()) return {};
    std::string extension = ".";
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) || c >= 0x80) return {};
        extension += char(std::tolower(c));
    }
    return extension;
}

std::string DownloadName(const std::string& clientName, const std::string& extension) {
    const std::string stem = Stem(clientName);
    std::string safe;
    for (size_t at = 0; at < stem.size();) {
        const size_t length = Utf8SequenceLength(stem, at);
        const unsigned char c = static_cast<unsigned char>(stem[at]);
        if (length == 0 || c < 0x20 || c == 0x7F || std::string_view("\"*:<>?|").find(char(c)) != std::string_view::npos) {
            safe += '_';
            at += length ? length : 1;
        } else {
            safe.append(stem, at, length);
            at += length;
        }
    }
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    if (safe.empty()) safe = "sound";
    return safe + extension;
}

std::string PlainDownloadName(const std::string& clientName, const std::string& extension) {
    std::string safe;
    for (char c : Stem(clientName)) {
        const unsigned char u = static_cast<unsigned char>(c);
        safe += u < 0x80 && (std::isalnum(u) || c == ' ' || c == '-' || c == '_' || c == '.') ? c : '_';
    }
    while (!safe.empty() && (safe.front() == '.' || safe.front() == ' ')) safe.erase(safe.begin());
    if (safe.empty()) safe = "sound";
    return safe + extension;
}

std::string ContentDisposition(const std::string& name, const std::string& plainName) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80) {
            encoded += c;
        } else if (std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[u >> 4];
            encoded += kDigits[u & 15];
        }
    }
    return "attachment; filename=\"" + plainName + "\"; filename*=UTF-8''" + encoded;
}

std::string InUserNames(std::string message, const std::string& path, const std::string& clientName) {
    if (path.empty()) return message;
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + clientName.size()))
        message.replace(at, path.size(), clientName);
    return message;
}

}  // namespace cli
