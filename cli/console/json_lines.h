#pragma once
#include <nlohmann/json.hpp>

namespace cli {

// What --json prints: one object per file on standard output, each on a line of its own, written in one piece
// so that files finishing on several threads never interleave. Text that is not UTF-8 has its bytes replaced.
// False when standard output took it not (a closed pipe).
bool PrintJsonLine(const nlohmann::ordered_json& object);

}  // namespace cli
