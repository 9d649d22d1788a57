/*
 * Checks the screening of requests to the local server before they are handled. ScreenRequest gets
 * the request, the server's own origin and the run's access token, and gives either nothing, which
 * lets the request through, or a status with a reason. The first test covers who is asking, by
 * host, origin and token; the second covers the declared size of the body. Both build their
 * requests in memory, so no server runs.
 */
#include "cli/gui/request_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kOrigin = "http://127.0.0.1:8123";

struct Header {
    const char* name;
    const char* value;
};

// One request and the answer expected for it. Headers are listed in full for each row, so a row
// can leave out even Host.
struct ScreenCase {
    const char* what;
    const char* method;
    const char* path;
    std::vector<Header> headers;
    bool withToken;
    int status;  // 0: let through
    const char* reason;
};

TEST(RequestScreen, LetsThroughOnlyRequestsToItsOwnAddressFromItsOwnPageWithTheToken) {
    // The refusals are compared in full, line end included. Which of them comes back also shows
    // the order of the checks: a wrong host without a token must get this first one.
    const char* own = "This server answers only to its own address.\n";
    const char* other = "Requests from other pages are refused.\n";
    const char* token = "This page needs the address that mp3host printed, with its token.\n";
    const Header host{"Host", "127.0.0.1:8123"};
    // A POST passes with no Origin or the server's own, and with a Sec-Fetch-Site of "none" or
    // "same-origin"; "same-site" is refused, since another port or sibling name counts as that. A
    // GET with a foreign Origin is let through if it has the token. The icon is excused from the
    // token only for GET, and never from the host check.
    const ScreenCase cases[] = {
        {"the page", "GET", "/", {host}, true, 0, ""},
        {"an action of the page", "POST", "/api/action", {host, {"Origin", kOrigin}}, true, 0, ""},
        {"an action from a browser that sends no origin", "POST", "/api/clear", {host}, true, 0, ""},
        {"an action the user typed", "POST", "/api/clear", {host, {"Sec-Fetch-Site", "none"}}, true, 0, ""},
        {"an action of the same origin", "POST", "/api/clear", {host, {"Sec-Fetch-Site", "same-origin"}}, true, 0, ""},
        {"another name for this machine", "GET", "/", {{"Host", "localhost:8123"}}, true, 403, own},
        {"another port", "GET", "/", {{"Host", "127.0.0.1:8124"}}, true, 403, own},
        {"no host", "GET", "/", {}, true, 403, own},
        {"another host is told first, even without the token", "GET", "/", {{"Host", "evil.example"}}, false, 403, own},
        {"an action of another page",
         "POST",
         "/api/clear",
         {host, {"Origin", "http://evil.example"}},
         true,
         403,
         other},
        {"an action of another port",
         "POST",
         "/api/clear",
         {host, {"Origin", "http://127.0.0.1:8124"}},
         true,
         403,
         other},
        {"an action of another site without an origin",
         "POST",
         "/api/clear",
         {host, {"Sec-Fetch-Site", "cross-site"}},
         true,
         403,
         other},
        {"an action of a sibling site",
         "POST",
         "/api/clear",
         {host, {"Sec-Fetch-Site", "same-site"}},
         true,
         403,
         other},
        {"a read from another page still needs the token",
         "GET",
         "/api/state",
         {host, {"Origin", "http://evil.example"}},
         true,
         0,
         ""},
        {"no token", "GET", "/api/state", {host}, false, 403, token},
        // Browsers ask for it on their own, without the page's address.
        {"the icon without the token", "GET", "/favicon.ico", {host}, false, 0, ""},
        {"the icon at another host", "GET", "/favicon.ico", {{"Host", "evil.example"}}, false, 403, own},
        {"a post to the icon's path", "POST", "/favicon.ico", {host}, false, 403, token},
        {"a chunked body",
         "POST",
         "/api/action",
         {host, {"Transfer-Encoding", "chunked"}},
         true,
         411,
         "A request here states its length.\n"},
    };
    const auto accessToken = cli::AccessToken::Generate();
    // Generating a token can fail, and every row below dereferences it.
    ASSERT_TRUE(accessToken);
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        for (const Header& header : c.headers) request.set_header(header.name, header.value);
        // The token travels as a request parameter, not as a header.
        if (c.withToken) request.params.emplace("token", accessToken->Text());
        const std::optional<cli::Refusal> refusal = cli::ScreenRequest(request, kOrigin, *accessToken);
        // No refusal is turned into status 0 and an empty reason, to match the table.
        EXPECT_EQ(refusal ? refusal->status : 0, c.status);
        EXPECT_EQ(refusal ? refusal->reason : "", c.reason);
    }
    httplib::Request wrong;
    wrong.method = "GET";
    wrong.set_header("Host", "127.0.0.1:8123");
    // Zeros in the token's own length, so that a check of the length alone would not be enough to
    // pass.
    wrong.params.emplace("token", std::string(accessToken->Text().size(), '0'));
    const auto refusal = cli::ScreenRequest(wrong, kOrigin, *accessToken);
    ASSERT_TRUE(refusal) << "a token of the right length but not the run's";
    EXPECT_EQ(refusal->reason, token);
}

TEST(RequestScreen, RefusesBodiesByTheirDeclaredLengthAnUploadsOwnLimitAndOneMibForTheRest) {
    // Each limit is tried at its last allowed value and one above: 1048576 is 1024 * 1024, and
    // 4294967296 is 4 GiB. The latter is already one more than 32 bits can hold, so a length cut
    // to 32 bits would be misjudged. The large limit belongs to POST on /api/files alone; PUT and
    // GET on the same path fall under 1 MiB.
    const struct {
        const char* method;
        const char* path;
        const char* length;
        int status;
        const char* reason;
    } cases[] = {
        {"POST", "/api/action", "1048576", 0, ""},
        {"POST", "/api/action", "1048577", 413, "A request's body here is at most 1 MiB.\n"},
        {"POST", "/api/files", "4294967296", 0, ""},
        {"POST", "/api/files", "4294967297", 413, "song.wav: larger than the 4 GiB this page takes for one file"},
        {"PUT", "/api/files", "1048577", 413, "A request's body here is at most 1 MiB.\n"},
        {"GET", "/api/files", "1048577", 413, "A request's body here is at most 1 MiB.\n"},
        {"POST", "/api/action", "", 0, ""},
    };
    const auto accessToken = cli::AccessToken::Generate();
    ASSERT_TRUE(accessToken);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.length);
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        request.set_header("Host", "127.0.0.1:8123");
        // An empty length in the table means that the header is not sent at all, which is let
        // through.
        if (*c.length) request.set_header("Content-Length", c.length);
        request.params.emplace("token", accessToken->Text());
        // The refusal of a too large upload begins with this name; the other refusals do not use
        // it.
        request.params.emplace("name", "song.wav");
        const auto refusal = cli::ScreenRequest(request, kOrigin, *accessToken);
        EXPECT_EQ(refusal ? refusal->status : 0, c.status);
        EXPECT_EQ(refusal ? refusal->reason : "", c.reason);
    }
}

}  // namespace
