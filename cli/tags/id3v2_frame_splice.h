#pragma once
#include <string>

// TagLib renders again every frame it parsed, in its own way (TCON "(17)" becomes "17", "(4)(17)" two
// values, "(17)Rock" "Rock"); a frame mp3host did not change should keep its bytes.
namespace cli {

// The tag `changed` (TagLib's rendering of the file's tag after the changes) with each frame that TagLib
// renders as it renders the unchanged tag (`renderedOriginal`) taken from `original`, the tag as it
// stands in the file. Frames correspond by ID and order: where TagLib has as many frames of an ID as
// the file, the k-th of each is the same frame. `changed` itself where the tags differ in version, the
// original's frames cannot be walked (unsynchronised as a whole), or none is kept.
std::string KeepUntouchedFrames(const std::string& original, const std::string& renderedOriginal,
                                const std::string& changed);

}  // namespace cli
