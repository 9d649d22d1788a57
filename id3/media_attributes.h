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

// What an ID3v2 tag holds, under the same keys, over what the list already has: the fields the
// tag lacks keep their values. Texts are wide, at their full length; the genre is a name; the
// date, with month and day when the tag gives them (else 1), only with a host context.
void ID3v2ToMediaAttributes(const id3v2::Texts& texts, IHostContext* context, IAttributeList* list);
