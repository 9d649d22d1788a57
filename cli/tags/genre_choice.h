#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A genre for both tags: ID3v2 takes any text, ID3v1 one byte of its list.
namespace cli {

struct GenreChoice {
    std::string text;                  // for TCON: a name of the list in the list's spelling, else as given
    std::optional<uint8_t> id3v1Byte;  // the list's entry; none when the text names none
};

// "jazz" and "8" (a number is the list's index) give Jazz and 8; "Ambient Drone" gives itself and no entry.
// Nothing for a number that is no index of the list (give it as text to mean the text).
std::optional<GenreChoice> ChooseGenre(const std::string& text);

// The list's name for an ID3v1 genre byte; none for 255 and the bytes beyond the list.
std::optional<std::string> ID3v1GenreName(uint8_t byte);

}  // namespace cli
