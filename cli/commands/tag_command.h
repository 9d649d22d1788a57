#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/console/run_options.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_changes.h"

namespace cli {

struct TagRequest {
    std::vector<std::string> paths;  // MP3 files and folders of them
    TagOptions options;
    std::optional<std::string> remove;  // "v1", "v2" or "all": those tags go, nothing else changes
    bool addID3v2 = false;              // an ID3v2 tag where a file has none
    int id3v2Version = 0;               // 3 or 4; 0: a tag's own, 4 for a new one
    bool preserveTimes = false;
};

// Changes the tags of each file: the fields given and nothing else, each tag on its own. The ID3v1 tag
// gets its fields through the writer's tag update (made when the file has none); the ID3v2 tag, when the
// file has one, is asked for, or a change needs one, gets them through TagLib with its other frames kept.
// Each file fails on its own with its message; 1 when any failed.
int RunTag(HostSession& session, const TagRequest& request, const RunOptions& options);

}  // namespace cli
