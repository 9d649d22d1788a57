#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The known word closest to a misspelt one (at most two letters changed,
// added, removed or swapped, and fewer than half of it), if there is one.
std::optional<std::string> ClosestWord(const std::string& word, const std::vector<std::string>& known);

}  // namespace cli
