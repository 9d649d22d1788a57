/*
 * Edits and reads the 128-byte ID3v1 tag as a plain array of characters, each field addressed by
 * its offset and length. ChangedID3v1Block builds a new block from an old one by copying just the
 * changed fields out of a block made elsewhere, so untouched fields keep their exact bytes. The
 * track shares the comment's last two bytes, so code that handles one has to mind the other.
 */
#include "cli/tags/id3v1_block_edit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cli/console/text_convert.h"
#include "cli/tags/genre_choice.h"
#include "cli/tags/latin1_text.h"
#include "id3/id3v1_layout.h"

namespace cli {
namespace {

// The offsets below are taken from id3v1::Block but index an ID3v1Block, so the two must have the
// same size.
static_assert(sizeof(ID3v1Block) == id3v1::kBlockBytes);

struct Span {
    size_t offset, byteCount;
};
constexpr Span kTitle{offsetof(id3v1::Block, title), id3v1::kTextFieldBytes};
constexpr Span kArtist{offsetof(id3v1::Block, artist), id3v1::kTextFieldBytes};
constexpr Span kAlbum{offsetof(id3v1::Block, album), id3v1::kTextFieldBytes};
constexpr Span kYear{offsetof(id3v1::Block, year), id3v1::kYearBytes};
constexpr Span kComment{offsetof(id3v1::Block, comment), id3v1::kTextFieldBytes};
// A zero byte here tells ID3v1.1 from ID3v1: the byte after it is then the track and no longer
// comment text.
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

// The field is zeroed first so that a shorter text leaves no remains of the old one. A longer text
// is cut at the field's end, and a full field has no closing zero.
void PutText(ID3v1Block& block, Span span, const std::string& utf8) {
    const std::string latin1 = ToLatin1(utf8).bytes;
    std::fill_n(block.begin() + span.offset, span.byteCount, '\0');
    std::copy_n(latin1.begin(), std::min(latin1.size(), span.byteCount), block.begin() + span.offset);
}

std::optional<std::string> TextOf(const ID3v1Block& block, Span span) {
    std::string bytes(block.data() + span.offset, span.byteCount);
    // Without a zero byte find gives npos, and min keeps the full field.
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
    // For a field of spaces alone npos + 1 wraps to 0, so the whole text is erased and the field
    // counts as unset.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    if (bytes.empty()) return std::nullopt;
    return Utf16FromUtf8(bytes).empty() ? Utf8FromLatin1(bytes) : bytes;
}

}  // namespace

ID3v1Block EmptyID3v1Block() {
    ID3v1Block block{};
    std::memcpy(block.data(), "TAG", 3);
    // Zero would be a real genre, so a block left zeroed would claim one.
    block[kGenre] = char(kNoGenre);
    return block;
}

int32_t ID3v1Track(const ID3v1Block& block) {
    // 0 stands for no track. The cast keeps numbers above 127 positive where char is signed.
    return block[kTrackMarker] == 0 ? static_cast<unsigned char>(block[kTrack]) : 0;
}

ID3v1Block ChangedID3v1Block(const std::optional<ID3v1Block>& old, const ID3v1Block& made, const TagChanges& changes) {
    ID3v1Block block = old ? *old : EmptyID3v1Block();
    if (changes.texts.title) Copy(block, made, kTitle);
    if (changes.texts.artist) Copy(block, made, kArtist);
    if (changes.texts.album) Copy(block, made, kAlbum);
    if (changes.year) {
        // A year of 0 is a request to remove it.
        if (*changes.year != 0) Copy(block, made, kYear);
        else ClearID3v1Year(block);
    }
    if (changes.texts.comment) {
        // The copy covers the track bytes too, so `made` must already hold the wanted track.
        Copy(block, made, kComment);  // with the track the module was given
    } else if (changes.track && (changes.track->number != 0 || ID3v1Track(block) != 0)) {
        // The old comment's first 28 bytes stay; the last two hold the track in ID3v1.1.
        block[kTrackMarker] = 0;
        // Removing a track writes 0 here. When there was none to remove, the test above skips
        // this, so a full-length comment keeps its last two bytes.
        block[kTrack] = char(std::min(changes.track->number, 255));
    }
    if (changes.texts.genre) block[kGenre] = made[kGenre];
    return block;
}

// A year of spaces or "0000" still counts as empty. A track does not, since it makes the comment
// field nonzero.
bool ID3v1Empty(const ID3v1Block& block) {
    return Zero(block, kTitle) && Zero(block, kArtist) && Zero(block, kAlbum) && Zero(block, kComment) &&
           std::all_of(block.begin() + kYear.offset, block.begin() + kYear.offset + kYear.byteCount,
                       [](char c) { return c == 0 || c == ' ' || c == '0'; }) &&
           static_cast<unsigned char>(block[kGenre]) == kNoGenre;
}

ID3v1Block WithLatin1Texts(ID3v1Block block, const TagFields& texts) {
    if (texts.title) PutText(block, kTitle, *texts.title);
    if (texts.artist) PutText(block, kArtist, *texts.artist);
    if (texts.album) PutText(block, kAlbum, *texts.album);
    if (texts.comment) {
        // With a track the text gets the shorter span, which leaves the marker and the number in
        // place.
        const bool track = ID3v1Track(block) != 0;
        PutText(block, {kComment.offset, track ? id3v1::kShortCommentBytes : kComment.byteCount}, *texts.comment);
    }
    return block;
}

void ClearID3v1Year(ID3v1Block& block) { std::fill_n(block.begin() + kYear.offset, kYear.byteCount, '\0'); }

void SetID3v1Genre(ID3v1Block& block, std::optional<uint8_t> genre) { block[kGenre] = char(genre.value_or(kNoGenre)); }

// ASCII has the same bytes in Latin-1 and UTF-8, so the size in bytes is also the length in
// characters.
bool FitsID3v1Field(const std::string& utf8, size_t fieldBytes) {
    return utf8.size() <= fieldBytes &&
           std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TagFields FieldsOfID3v1Block(const ID3v1Block& block) {
    TagFields fields;
    fields.title = TextOf(block, kTitle);
    fields.artist = TextOf(block, kArtist);
    fields.album = TextOf(block, kAlbum);
    const int32_t track = ID3v1Track(block);
    fields.comment = TextOf(block, {kComment.offset, track != 0 ? id3v1::kShortCommentBytes : kComment.byteCount});
    int32_t year = 0;
    size_t digits = 0;
    // Stops at the first byte that is no digit: "2019" gives 2019, "19" and two spaces give 19,
    // and "0000" leaves the year unset.
    for (; digits < kYear.byteCount && block[kYear.offset + digits] >= '0' && block[kYear.offset + digits] <= '9';
         ++digits)
        year = year * 10 + (block[kYear.offset + digits] - '0');
    if (year > 0) fields.year = year;
    if (track != 0) fields.track = track;
    fields.genre = ID3v1GenreName(static_cast<unsigned char>(block[kGenre]));
    return fields;
}

}  // namespace cli
