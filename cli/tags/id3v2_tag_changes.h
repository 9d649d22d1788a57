#pragma once
#include <taglib/id3v2tag.h>

#include <string>

#include "cli/tags/tag_changes.h"

namespace cli {

// Sets what `changes` names in the tag and leaves every other frame as it is: an empty text, a year or
// number 0 removes its frame; a track or disc number without a total keeps the total the frame has; a
// picture replaces those of its type.
void ApplyTagChanges(TagLib::ID3v2::Tag& tag, const TagChanges& changes);

// The comment that readers take first, the one without a description (TagLib's own setComment changes the
// first comment, whatever its description); empty removes it.
void SetComment(TagLib::ID3v2::Tag& tag, const std::string& comment);

// Adds the picture, replacing those of its type.
void SetPicture(TagLib::ID3v2::Tag& tag, const Picture& picture);

}  // namespace cli
