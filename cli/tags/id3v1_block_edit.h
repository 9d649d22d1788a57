#pragma once
#include <cstdint>
#include <optional>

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

}  // namespace cli
