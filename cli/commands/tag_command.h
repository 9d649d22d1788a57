#pragma once
#include <string>

#include "cli/host_session.h"
#include "cli/tags/tag_fields.h"

namespace cli {

// Writes the file's ID3v1 tag through the writer's tag update: the fields the
// file's tag has, with the given ones changed. The file is replaced only by a
// complete copy, so a failing write leaves it as it was.
// The file's ID3v2 tag, when it has one, gets the same changes (its other frames kept); `addID3v2`
// makes one where there is none, holding the fields the ID3v1 tag then holds.
int RunTag(HostSession& session, const std::string& path, const TagFields& changes, bool addID3v2);

}  // namespace cli
