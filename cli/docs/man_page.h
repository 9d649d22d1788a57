#pragma once
#include <optional>
#include <string>

#include "cli/docs/documented_program.h"

namespace cli {

// The manual page: the prose (troff) with its markers replaced by what the
// option tables say. Markers stand on lines of their own:
//   @SYNOPSIS@        a usage line for each command
//   @COMMAND name@    the heading of a command's paragraph in the prose
//   @OPTIONS@         the options for every command
//   @OPTIONS name@    a command's own options
// and @VERSION@ anywhere is the program's version. Every command needs its
// paragraph and, when it has options, their place; the error says what is missing.
std::optional<std::string> MakeManPage(const DocumentedProgram& program, const std::string& prose,
                                       const std::string& version, std::string& error);

}  // namespace cli
