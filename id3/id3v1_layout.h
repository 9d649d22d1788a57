#pragma once
#include <cstddef>
#include <cstdint>

// The 128-byte ID3v1 block at the very end of a file, with the ID3v1.1 track byte.
namespace id3v1 {

constexpr size_t kMarkerBytes = 3;         // "TAG"
constexpr size_t kTextFieldBytes = 30;     // title, artist, album, ID3v1 comment
constexpr size_t kYearBytes = 4;           // decimal digits as text
constexpr size_t kShortCommentBytes = 28;  // ID3v1.1 comment, followed by 0 and the track

struct Block {
    char marker[kMarkerBytes];
    char title[kTextFieldBytes];
    char artist[kTextFieldBytes];
    char album[kTextFieldBytes];
    char year[kYearBytes];
    char comment[kTextFieldBytes];  // bytes 28 and 29 are 0 and the track in ID3v1.1
    uint8_t genre;
};

constexpr size_t kBlockBytes = 128;
constexpr size_t kTrackMarkerIndex = kShortCommentBytes;  // within the comment: 0 in ID3v1.1
constexpr size_t kTrackIndex = kShortCommentBytes + 1;    // within the comment: the track

static_assert(offsetof(Block, marker) == 0);
static_assert(offsetof(Block, title) == 3);
static_assert(offsetof(Block, artist) == 33);
static_assert(offsetof(Block, album) == 63);
static_assert(offsetof(Block, year) == 93);
static_assert(offsetof(Block, comment) == 97);
static_assert(offsetof(Block, comment) + kTrackMarkerIndex == 125);
static_assert(offsetof(Block, comment) + kTrackIndex == 126);
static_assert(offsetof(Block, genre) == 127);
static_assert(sizeof(Block) == kBlockBytes);

}  // namespace id3v1
