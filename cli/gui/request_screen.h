#pragma once
#include <httplib.h>

#include <optional>
#include <string>

#include "cli/gui/access_token.h"

namespace cli {

struct Refusal {
    int status;          // HTTP status
    std::string reason;  // the body, for the user
};

// The refusal of a request to the server at `origin` ("http://127.0.0.1:PORT") that names another host, comes
// from another origin, lacks the token (but for the page's icon) or declares a body larger than its route takes; none when it may go on.
std::optional<Refusal> ScreenRequest(const httplib::Request& request, const std::string& origin,
                                     const AccessToken& token);

}  // namespace cli
