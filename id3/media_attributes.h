#pragma once
#include "host/attribute_list.h"
#include "host/host_context.h"

class ID3Tag;
namespace id3v2 {
struct Texts;
}

// The record as the host's media attributes: "MediaTrackTitle", "MediaArtist",
// "MediaAlbum", "MediaComment" (texts in the width they are held), "MediaGenre"
// (the genre's name), "MediaReleaseDate" (a host date object, only with a host
// context) and "MediaTrackNumber" (integer). Always true.
bool ToMediaAttributes(ID3Tag& tag, IAttributeList* list);

// Takes the fields whose keys are present; true when the last text key present
// could be taken or any of genre, date and track was taken.
bool FromMediaAttributes(ID3Tag& tag, IAttributeList* list);

// A file's two tags as one set of media attributes, each key set once and in the order above, so that a
// host that keeps the first value, or logs each, sees the final one: a field the ID3v2 tag has (`id3v2`)
// over the ID3v1 record's (`id3v1`, null for a file without that tag), whose texts are cut to 30 bytes;
// a key neither tag gives is not set. ID3v2 texts are wide, at their full length; its genre is a name;
// its date has month and day when the tag gives them (else 1). Dates only with a host context.
void TagsToMediaAttributes(ID3Tag* id3v1, const id3v2::Texts& id3v2, IHostContext* context, IAttributeList* list);
