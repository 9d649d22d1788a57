#pragma once
#include <atomic>
#include <string>

#include "cli/gui/access_token.h"
#include "cli/gui/guarded_http_server.h"
#include "cli/gui/gui_session.h"

namespace cli {

// The page's HTTP side, on the loopback interface only: the page's files, the
// state as JSON (answered to every request and streamed as server-sent events),
// the user's actions, uploads and downloads, each turned into a call of the
// session. A request without the run's token, with a Host other than the
// server's own address, or a POST from another origin is refused; connections that are slow to ask are closed
// without holding a worker.
class PageServer {
public:
    PageServer(GuiSession& session, const AccessToken& token);

    // Listens on 127.0.0.1:port (0: a free port), never sharing a port another socket listens on;
    // false with a one-line reason.
    bool Bind(int port, std::string& error);
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT", what Host and Origin must name.
    std::string Origin() const;
    // Answers requests until Stop; call on a thread of its own.
    void Serve();
    // Blocks until Serve answers requests (true) or has given up (false).
    bool WaitUntilServing() const;
    void Stop();

private:
    // Registers the handlers, in the order they are matched.
    void Route();
    void RouteScreening();
    void RoutePage();
    void RouteState();
    void RouteEvents();
    void RouteActions();
    void RouteUploads();
    void RouteCovers();
    void RouteDownloads();

    GuiSession& session_;
    const AccessToken& token_;
    GuardedHttpServer server_;
    int port_ = 0;
    std::atomic<int> openEventStreams_{0};
};

}  // namespace cli
