#pragma once
#include <string>

namespace cli {

// The module a run loads when --module is not given: the file named by the
// environment variable MP3HANDLER_MODULE when it is set, else the module built
// beside this program, else the one installed with it (MP3HOST_INSTALLED_MODULE,
// relative to the program's folder).
std::string DefaultModulePath();

}  // namespace cli
