/*
 * Edits a 128-byte ID3v1 block as raw bytes: each field is an offset and a length in the fixed
 * layout, and a change copies that range from one block to another. ChangedID3v1Block starts from
 * the old block, or from an empty one, so whatever is not copied keeps its exact bytes. Track and
 * comment share bytes, so the two are handled together.
 */
#include "cli/tags/id3v1_block_edit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "id3/id3v1_layout.h"

namespace cli {
namespace {

static_assert(sizeof(ID3v1Block) == id3v1::kBlockBytes);

struct Span {
    size_t offset, byteCount;
};
constexpr Span kTitle{offsetof(id3v1::Block, title), id3v1::kTextFieldBytes};
constexpr Span kArtist{offsetof(id3v1::Block, artist), id3v1::kTextFieldBytes};
constexpr Span kAlbum{offsetof(id3v1::Block, album), id3v1::kTextFieldBytes};
constexpr Span kYear{offsetof(id3v1::Block, year), id3v1::kYearBytes};
constexpr Span kComment{offsetof(id3v1::Block, comment), id3v1::kTextFieldBytes};
constexpr size_t kTrackMarker = offsetof(id3v1::Block, comment) + id3v1::kTrackMarkerIndex;
constexpr size_t kTrack = offsetof(id3v1::Block, comment) + id3v1::kTrackIndex;
constexpr size_t kGenre = offsetof(id3v1::Block, genre);
constexpr unsigned char kNoGenre = 255;

void Copy(ID3v1Block& to, const ID3v1Block& from, Span span) {
    std::copy_n(from.begin() + span.offset, span.byteCount, to.begin() + span.offset);
}

bool Zero(const ID3v1Block& block, Span span) {
    return std::all_of(block.begin() + span.offset, block.begin() + span.offset + span.byteCount,
                       [](char c) { return c == 0; });
}

}  // namespace

ID3v1Block EmptyID3v1Block() {
    ID3v1Block block{};
    std::memcpy(block.data(), "TAG", 3);
    // Zero is a genre of its own in ID3v1 (Blues), so a block of zeros alone would claim one.
    block[kGenre] = char(kNoGenre);
    return block;
}

int32_t ID3v1Track(const ID3v1Block& block) {
    // A nonzero marker means the comment's text runs through both bytes. The cast keeps tracks
    // above 127 from turning negative where char is signed.
    return block[kTrackMarker] == 0 ? static_cast<unsigned char>(block[kTrack]) : 0;
}

ID3v1Block ChangedID3v1Block(const std::optional<ID3v1Block>& old, const ID3v1Block& made, const TagChanges& changes) {
    ID3v1Block block = old ? *old : EmptyID3v1Block();
    if (changes.texts.title) Copy(block, made, kTitle);
    if (changes.texts.artist) Copy(block, made, kArtist);
    if (changes.texts.album) Copy(block, made, kAlbum);
    if (changes.year) {
        if (*changes.year != 0) Copy(block, made, kYear);
        else std::fill_n(block.begin() + kYear.offset, kYear.byteCount, '\0');
    }
    // A new comment brings all its bytes, track included, so a track change is looked at only
    // without one. Track 0 on a block that has no track writes nothing: a comment of 30 characters
    // would otherwise lose its last two.
    if (changes.texts.comment) {
        Copy(block, made, kComment);  // with the track the module was given
    } else if (changes.track && (changes.track->number != 0 || ID3v1Track(block) != 0)) {
        // The old comment's first 28 bytes stay; the last two hold the track in ID3v1.1.
        block[kTrackMarker] = 0;
        // One byte holds the track, so 300 is stored as 255.
        block[kTrack] = char(std::min(changes.track->number, 255));
    }
    if (changes.texts.genre) block[kGenre] = made[kGenre];
    return block;
}

bool ID3v1Empty(const ID3v1Block& block) {
    // The comment's range includes the track byte, so a track alone makes the block not empty.
    return Zero(block, kTitle) && Zero(block, kArtist) && Zero(block, kAlbum) && Zero(block, kComment) &&
           (Zero(block, kYear) || std::all_of(block.begin() + kYear.offset, block.begin() + kYear.offset + 4,
                                              [](char c) { return c == 0 || c == ' ' || c == '0'; })) &&
           static_cast<unsigned char>(block[kGenre]) == kNoGenre;
}

}  // namespace cli
