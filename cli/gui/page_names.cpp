/*
 * Turns file names from the page into names for a download, its HTTP header and messages. Both
 * download names start from the same stem and get the product's extension; one keeps UTF-8, the
 * other is cut down to ASCII. ContentDisposition takes the two together, percent-encoding the
 * first and quoting the second.
 */
#include "cli/gui/page_names.h"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"

namespace cli {
namespace {

constexpr size_t kLongestExtension = 8;

// The page's name without folders and without its extension.
std::string Stem(const std::string& clientName) {
    // An extension that is not plain counts as empty and stays in the stem: "a.b c" is kept whole,
    // while "a.tar.gz" becomes "a.tar". This needs PlainExtension to return as many bytes as it
    // read.
    std::string stem = clientName.substr(0, clientName.size() - PlainExtension(clientName).size());
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem.erase(0, slash + 1);
    return stem;
}

}  // namespace

std::string PlainExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot - 1 > kLongestExtension || dot + 1 == name.size()) return {};
    std::string extension = ".";
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // isalnum follows the locale, so bytes from 0x80 up are ruled out separately.
        if (!std::isalnum(c) || c >= 0x80) return {};
        extension += char(std::tolower(c));
    }
    return extension;
}

std::string DownloadName(const std::string& clientName, const std::string& extension) {
    const std::string stem = Stem(clientName);
    std::string safe;
    for (size_t at = 0; at < stem.size();) {
        const size_t length = utf8::SequenceLength(stem.data(), stem.size(), at);
        const unsigned char c = static_cast<unsigned char>(stem[at]);
        if (length == 0 || c < 0x20 || c == 0x7F ||
            std::string_view("\"*:<>?|").find(char(c)) != std::string_view::npos) {
            safe += '_';
            // A broken sequence has length 0; stepping one byte past it keeps the loop from
            // standing still.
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
        // Works byte by byte, so a two-byte "é" becomes "__". Quotes and backslashes go too, as
        // ContentDisposition quotes the name without escaping it.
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
            // High half first: "é" is the bytes C3 A9 and becomes %C3%A9.
            encoded += kDigits[u >> 4];
            encoded += kDigits[u & 15];
        }
    }
    return "attachment; filename=\"" + plainName + "\"; filename*=UTF-8''" + encoded;
}

std::string InUserNames(std::string message, const std::string& path, const std::string& clientName) {
    // An empty path would match at every position, and the loop below would never end.
    if (path.empty()) return message;
    // The search goes on after the inserted name, so a client name that contains the path is not
    // replaced again.
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + clientName.size()))
        message.replace(at, path.size(), clientName);
    return message;
}

}  // namespace cli
