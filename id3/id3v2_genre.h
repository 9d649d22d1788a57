#pragma once
#include <string>
#include <string_view>

// The genre of an ID3v2 content-type text as a name: "(17)", "17" and "(17)Refinement" give the
// genre list's name for 17, "(RX)" and "(CR)" give "Remix" and "Cover", a name that the genre list
// holds (in any letter case) gives the list's spelling, and any other name is kept as written.
// Empty when the text names nothing (a number without a genre, an empty text). May throw std::bad_alloc.
std::u16string GenreFromID3v2Text(std::u16string_view text);
