#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "cli/tags/mp3_tag_edit.h"
#include "cli/tags/tag_changes.h"

// Changes to an ID3v1 block field by field, so that the fields not named keep their bytes (a Latin-1
// text another tagger wrote stays Latin-1).
namespace cli {

using ID3v1Block = Mp3TagEdit::ID3v1Block;

// A block without fields: "TAG", zeros (no year, as lame writes it), no genre.
ID3v1Block EmptyID3v1Block();

// The track an ID3v1.1 block holds; 0 for none.
int32_t ID3v1Track(const ID3v1Block& block);

// `old` (or an empty block) with the fields `changes` names taken from `made`, the block the module's tag
// update wrote for those fields (its comment fitted to the track the result holds); a removed year
// becomes zeros.
ID3v1Block ChangedID3v1Block(const std::optional<ID3v1Block>& old, const ID3v1Block& made, const TagChanges& changes);

// Whether the block holds nothing: empty texts, no year, no track, no genre.
bool ID3v1Empty(const ID3v1Block& block);

// The block with the texts given (title, artist, album, comment) in Latin-1, cut at their field's width (the
// comment's 28 bytes beside a track); the other fields as they were.
ID3v1Block WithLatin1Texts(ID3v1Block block, const TagFields& texts);

// Zeros for the year: none, as lame writes it.
void ClearID3v1Year(ID3v1Block& block);

// The genre byte: a list entry, or none (255).
void SetID3v1Genre(ID3v1Block& block, std::optional<uint8_t> genre);

// Whether a text keeps every character in an ID3v1 field of `fieldBytes`, read alike by every reader: ASCII.
// Beyond it readers differ (FFmpeg takes the bytes as UTF-8, TagLib, mutagen and eyeD3 as Latin-1), so such
// a text needs an ID3v2 tag too, which they all read first.
bool FitsID3v1Field(const std::string& utf8, size_t fieldBytes);

// What the block holds, as a new ID3v2 tag starts from it: texts that are UTF-8 as such (earlier versions
// of mp3host wrote them so), others as Latin-1, without the spaces some writers pad with; a year of digits,
// the track, the genre's name.
TagFields FieldsOfID3v1Block(const ID3v1Block& block);

}  // namespace cli
