#pragma once
#include <string>
#include <vector>

namespace cli {

// Where each input of a conversion goes. One input and an output that is not a
// folder: that file. Several inputs, or an existing folder, or a name ending in
// '/': the folder (made when missing), each input's name with `extension`.
// Two inputs that would write one file, or an input that would be overwritten,
// are refused with a one-line reason.
bool ResolveOutputTargets(const std::vector<std::string>& inputs, const std::string& output,
                          const std::string& extension, std::vector<std::string>& targets, std::string& error);

// Opens the file for reading once to tell a missing or unreadable input in the system's words.
bool CheckReadable(const std::string& path, std::string& error);

}  // namespace cli
