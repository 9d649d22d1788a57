#pragma once
#include <string>

namespace cli {

// Asks the desktop to open `url` in the user's browser (xdg-open, started
// without a shell, its output discarded); false when it cannot be started.
// Does not wait for the browser.
bool OpenInBrowser(const std::string& url);

}  // namespace cli
