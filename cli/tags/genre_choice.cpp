/*
 * Matches a genre given as text or number against the ID3v1 list, giving the list's spelling and
 * byte where it has an entry.
 */
#include "cli/tags/genre_choice.h"

#include <strings.h>

#include "id3/genre_list.h"

namespace cli {
namespace {

// The list's names are ASCII.
std::string Ascii(const char16_t* name) {
    std::string text;
    for (; *name; ++name) text += char(*name);
    return text;
}

}  // namespace

std::optional<GenreChoice> ChooseGenre(const std::string& text) {
    const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (number) {
        // Keeps stoi within range; leading zeros count, so "0008" is refused.
        if (text.size() > 3) return std::nullopt;
        const int value = std::stoi(text);
        // The cast wraps, so 264 would find entry 8; the test against 255 rejects it.
        if (auto name = ID3v1GenreName(uint8_t(value)); name && value <= 255) return GenreChoice{*name, uint8_t(value)};
        return std::nullopt;
    }
    for (const GenreRow& row : kGenreList) {
        // A row without a name ends the list.
        if (!row.name) break;
        const std::string name = Ascii(row.name);
        if (strcasecmp(name.c_str(), text.c_str()) == 0) return GenreChoice{name, uint8_t(row.value)};
    }
    return GenreChoice{text, std::nullopt};
}

std::optional<std::string> ID3v1GenreName(uint8_t byte) {
    for (const GenreRow& row : kGenreList) {
        if (!row.name) break;
        if (row.value == byte) return Ascii(row.name);
    }
    return std::nullopt;
}

}  // namespace cli
