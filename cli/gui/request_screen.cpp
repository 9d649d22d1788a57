#include "cli/gui/request_screen.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/gui/page_uploads.h"
#include "cli/tags/picture_file.h"

namespace cli {
namespace {

constexpr size_t kLargestJsonBody = size_t(1) << 20;  // an action is a few hundred bytes

}  // namespace

std::optional<Refusal> ScreenRequest(const httplib::Request& request, const std::string& origin,
                                     const AccessToken& token) {
    // A page of another site that a name of its own points here (DNS rebinding) sends that name.
    if (request.get_header_value("Host") != origin.substr(std::string_view("http://").size()))
        return Refusal{403, "This server answers only to its own address.\n"};
    if (request.method != "GET" && request.method != "HEAD") {
        if (request.has_header("Origin") && request.get_header_value("Origin") != origin)
            return Refusal{403, "Requests from other pages are refused.\n"};
        // Browsers that send no Origin still say where a request comes from.
        const std::string site = request.get_header_value("Sec-Fetch-Site");
        if (!site.empty() && site != "same-origin" && site != "none")
            return Refusal{403, "Requests from other pages are refused.\n"};
    }
    // Browsers ask for the icon by this name alone, without the page's address; it tells nothing.
    const bool icon = request.method == "GET" && request.path == "/favicon.ico";
    if (!icon && !token.Matches(request.get_param_value("token")))
        return Refusal{403, "This page needs the address that mp3host printed, with its token.\n"};

    // Bodies are refused by their declared length, before a byte of them is read.
    if (request.has_header("Transfer-Encoding")) return Refusal{411, "A request here states its length.\n"};
    const std::string declared = request.get_header_value("Content-Length");
    if (declared.empty()) return std::nullopt;
    const uint64_t length = std::strtoull(declared.c_str(), nullptr, 10);
    const bool upload = request.method == "POST" && request.path == "/api/files";
    if (upload && length > uint64_t(kLargestUploadBytes))
        return Refusal{413, UploadTooLarge(request.get_param_value("name"))};
    const bool cover = request.method == "POST" && request.path.rfind("/api/cover/", 0) == 0 &&
                       request.path.find_first_not_of("0123456789", 11) == std::string::npos;
    if (cover && length > kMaxPictureByteCount)
        return Refusal{413, "A cover is at most " + std::to_string(kMaxPictureByteCount >> 20) + " MB.\n"};
    if (!upload && !cover && length > kLargestJsonBody)
        return Refusal{413, "A request's body here is at most 1 MiB.\n"};
    return std::nullopt;
}

}  // namespace cli
