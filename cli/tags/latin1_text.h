#pragma once
#include <string>

// ID3v1 texts are Latin-1 by the format, whatever the writer meant; every reader takes them so.
namespace cli {

struct Latin1Text {
    std::string bytes;
    bool exact = true;  // false: some character had no Latin-1 form and was replaced
};

// A UTF-8 text in Latin-1: characters outside it as lame writes them into an ID3v1 tag in a UTF-8 locale
// (iconv's ISO-8859-1//TRANSLIT: "–" as "-", "ł" as "l", "€" as "EUR"), "?" where it has no spelling,
// combining marks dropped; a byte that is not UTF-8 becomes "?".
Latin1Text ToLatin1(const std::string& utf8);

// Latin-1 bytes back in UTF-8.
std::string Utf8FromLatin1(const std::string& latin1);

}  // namespace cli
