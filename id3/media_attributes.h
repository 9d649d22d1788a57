#pragma once
#include "host/attribute_list.h"

class ID3Tag;

// The record as the host's media attributes: "MediaTrackTitle", "MediaArtist",
// "MediaAlbum", "MediaComment" (texts in the width they are held), "MediaGenre"
// (the genre's name), "MediaReleaseDate" (a host date object, only with a host
// context) and "MediaTrackNumber" (integer). Always true.
bool ToMediaAttributes(ID3Tag& tag, IAttributeList* list);

// Takes the fields whose keys are present; true when the last text key present
// could be taken or any of genre, date and track was taken.
bool FromMediaAttributes(ID3Tag& tag, IAttributeList* list);
