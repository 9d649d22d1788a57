#pragma once
#include <string>

namespace cli {

// A page that forwards the browser to `url` at once, for a private file: the browser is told the file,
// and the file the address with its token.
std::string ForwardingPage(const std::string& url);

}  // namespace cli
