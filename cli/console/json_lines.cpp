#include "cli/console/json_lines.h"

#include <cstdio>
#include <string>

#include "cli/console/standard_streams.h"

namespace cli {

bool PrintJsonLine(const nlohmann::ordered_json& object) {
    const std::string line = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // One call, so stdio's lock keeps the line whole; flushed, so a reader sees each file as it finishes.
    return WriteText(stdout, line) && std::fflush(stdout) == 0;
}

}  // namespace cli
