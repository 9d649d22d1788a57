#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// The files a gain run takes, and the groups it shows them in (in album modes, the albums they make).
struct GainInputs {
    struct Group {
        std::string name;             // the folder as named ("." for none), or "album"
        std::vector<size_t> members;  // into `paths`
    };
    std::vector<std::string> paths;     // each file once, even when named twice or under two names
    std::vector<size_t> groupOf;        // each path's group
    std::vector<Group> groups;          // in the order their first files come
    std::vector<std::string> problems;  // inputs missing, folders that cannot be read or hold no MP3 file
};

// The named files and the MP3 files of the named folders' trees (hidden ones left out), each once, with its
// group: its folder, or with `oneAlbum` the one album. False when an input is standard input, which cannot take
// tags; its reason is then the last problem.
bool CollectGainInputs(const std::vector<std::string>& inputs, bool oneAlbum, GainInputs& collected);

}  // namespace cli
