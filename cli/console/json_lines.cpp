#include "cli/console/json_lines.h"

#include <cstdio>
#include <string>

namespace cli {

bool PrintJsonLine(const nlohmann::ordered_json& object) {
    const std::string line = object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // One call, so stdio's lock keeps the line whole; flushed, so a reader sees each file as it finishes.
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

}  // namespace cli
