/*
 * Constant table that pairs each genre name with its byte, usable in both directions by a linear
 * search. A row's position is its place in the menu and says nothing about its byte: row 0 is
 * Acapella with 123, while byte 0 belongs to Blues in row 18. Going from a menu index to a byte,
 * or back, therefore has to pass through the row's value.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// One genre: its name and its ID3v1 genre byte.
struct GenreRow {
    // Static UTF-16 literal, valid for the whole run and never to be freed; null only in the
    // closing row, so test it before reading the text.
    const char16_t* name;
    // From 0 to 147 in the named rows. The closing row holds 0 too, the same as Blues, so a walk
    // must stop on the null name: stopping on value 0 would end at row 18.
    int32_t value;
};

// Counts the named rows only; the array has one more, so kGenreList.size() is 149 and the last
// valid menu index is 147. Change it together with the rows: too many rows fail to compile, but
// too few still compile and leave extra rows with a null name at the end.
inline constexpr size_t kGenreCount = 148;  // every byte from 0 to 147 once

// In the order of the editor's genre menu, which is not plainly alphabetical
// ("Acid Jazz" before "Acid", "Club" before "Club-House"); the last row, with
// no name, ends the list.
inline constexpr std::array<GenreRow, kGenreCount + 1> kGenreList = {{
    {u"Acapella", 123}, {u"Acid Jazz", 74}, {u"Acid Punk", 73}, {u"Acid", 34},
    {u"Acoustic", 99}, {u"Adult Groove", 109}, {u"AlternRock", 40}, {u"Alternative", 20},
    {u"Ambient", 26}, {u"Anime", 145}, {u"Avantgarde", 90}, {u"Ballad", 116},
    {u"Bass", 41}, {u"Beat", 135}, {u"Bebob", 85}, {u"Big Band", 96},
    {u"Black Metal", 138}, {u"Bluegrass", 89}, {u"Blues", 0}, {u"Booty Bass", 107},
    {u"BritPop", 132}, {u"Cabaret", 65}, {u"Celtic", 88}, {u"Chamber Music", 104},
    {u"Chanson", 102}, {u"Chorus", 97}, {u"Christian Gansta", 136}, {u"Christian Rap", 61},
    {u"Christian Rock", 141}, {u"Classic Rock", 1}, {u"Classical", 32}, {u"Club", 112},
    {u"Club-House", 128}, {u"Comedy", 57}, {u"Contemporary ...", 140}, {u"Country", 2},
    {u"Crossover", 139}, {u"Cult", 58}, {u"Dance Hall", 125}, {u"Dance", 3},
    {u"Darkwave", 50}, {u"Death Metal", 22}, {u"Disco", 4}, {u"Dream", 55},
    {u"Drum & Bass", 127}, {u"Drum Solo", 122}, {u"Duet", 120}, {u"Easy Listening", 98},
    {u"Electronic", 52}, {u"Ethnic Punk", 133}, {u"Ethnic", 48}, {u"Euro-House", 124},
    {u"Euro-Techno", 25}, {u"Eurodance", 54}, {u"Fast Fusion", 84}, {u"Folk", 80},
    {u"Folk-Rock", 81}, {u"Folklore", 115}, {u"Freestyle", 119}, {u"Funk", 5},
    {u"Fusion", 30}, {u"Game", 36}, {u"Gangsta", 59}, {u"Goa", 126},
    {u"Gospel", 38}, {u"Gothic Rock", 91}, {u"Gothic", 49}, {u"Grunge", 6},
    {u"Hard Rock", 79}, {u"Hardcore", 129}, {u"Heavy Metal", 137}, {u"Hip-Hop", 7},
    {u"House", 35}, {u"Humour", 100}, {u"Indie", 131}, {u"Industrial", 19},
    {u"Instrumental Pop", 46}, {u"Instrumental Rock", 47}, {u"Instrumental", 33}, {u"JPop", 146},
    {u"Jazz", 8}, {u"Jazz+Funk", 29}, {u"Jungle", 63}, {u"Latin", 86},
    {u"Lo-Fi", 71}, {u"Meditative", 45}, {u"Merengue", 142}, {u"Metal", 9},
    {u"Musical", 77}, {u"National Folk", 82}, {u"Native American", 64}, {u"New Age", 10},
    {u"New Wave", 66}, {u"Noise", 39}, {u"Oldies", 11}, {u"Opera", 103},
    {u"Other", 12}, {u"Polish Punk", 134}, {u"Polka", 75}, {u"Pop", 13},
    {u"Pop-Folk", 53}, {u"Pop/Funk", 62}, {u"Power Ballad", 117}, {u"Pranks", 23},
    {u"Primus", 108}, {u"Progressive Rock", 92}, {u"Psychadelic", 67}, {u"Psychedelic Rock", 93},
    {u"Punk Rock", 121}, {u"Punk", 43}, {u"R&B", 14}, {u"Rap", 15},
    {u"Rave", 68}, {u"Reggae", 16}, {u"Retro", 76}, {u"Revival", 87},
    {u"Rhythmic Soul", 118}, {u"Rock & Roll", 78}, {u"Rock", 17}, {u"Salsa", 143},
    {u"Samba", 114}, {u"Satire", 110}, {u"Showtunes", 69}, {u"Ska", 21},
    {u"Slow Jam", 111}, {u"Slow Rock", 95}, {u"Sonata", 105}, {u"Soul", 42},
    {u"Sound Clip", 37}, {u"Soundtrack", 24}, {u"Southern Rock", 56}, {u"Space", 44},
    {u"Speech", 101}, {u"Swing", 83}, {u"Symphonic Rock", 94}, {u"Symphony", 106},
    {u"SynthPop", 147}, {u"Tango", 113}, {u"Techno", 18}, {u"Techno-Industrial", 51},
    {u"Terror", 130}, {u"Thrash Metal", 144}, {u"Top 40", 60}, {u"Trailer", 70},
    {u"Trance", 31}, {u"Tribal", 72}, {u"Trip-Hop", 27}, {u"Vocal", 28},
    {nullptr, 0},
}};
