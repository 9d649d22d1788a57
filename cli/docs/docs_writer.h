#pragma once
#include <CLI/CLI.hpp>
#include <string>

namespace cli {

// Writes the manual page (mp3host.1) and the bash (mp3host.bash) and zsh
// (_mp3host) completions into `folder`, made from the parser's tables and the
// manual page's prose in `prosePath`. The build runs this, so the installed
// documentation says what the program it comes with accepts. False with the
// reason on failure.
bool WriteDocs(const CLI::App& app, const std::string& prosePath, const std::string& folder, std::string& error);

}  // namespace cli
