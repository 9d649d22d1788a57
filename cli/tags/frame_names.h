#pragma once
#include <string>

namespace cli {

// An ID3v2 frame's ID as people say it ("TPE2" -> "album artist"), for 2.2's three-letter IDs too; the ID itself
// for one no table names.
std::string FrameNameInWords(const std::string& frameId);

}  // namespace cli
