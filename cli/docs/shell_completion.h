#pragma once
#include <string>

#include "cli/docs/documented_program.h"

namespace cli {

// Completion scripts for bash (bash-completion's helpers) and zsh: commands,
// each command's options with the options for every command, the words an
// option's value can be, paths for path values and for a command's files.
std::string MakeBashCompletion(const DocumentedProgram& program);
std::string MakeZshCompletion(const DocumentedProgram& program);

}  // namespace cli
