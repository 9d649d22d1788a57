#pragma once
#include <string>

namespace cli {

// Asks the desktop to open `path`, a file, in the user's browser (xdg-open, started without a shell,
// its output discarded); false when it cannot be started. Does not wait for the browser. The path is
// seen by every user of the machine (process lists show command lines): it must hold no secret.
bool OpenInBrowser(const std::string& path);

// A page that forwards the browser to `url` at once, for a private file: the browser is told the file,
// and the file the address with its token.
std::string ForwardingPage(const std::string& url);

}  // namespace cli
