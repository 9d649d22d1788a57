#include "cli/gui/page_server.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "cli/gui/page_files.h"

namespace cli {
namespace {

constexpr size_t kLargestUpload = size_t(1) << 30;        // the uploads are held in memory until kept
constexpr auto kEventWait = std::chrono::milliseconds(250);  // how soon progress shows
constexpr int kEventsPerHeartbeat = 8;                       // a write now and then tells a closed page

// Nothing from elsewhere, no inline script; the views' layout comes as style attributes.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; style-src-attr 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// Names from the page may be any bytes; JSON gets replacement characters for what is not UTF-8.
std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnswerState(GuiSession& session, httplib::Response& response) {
    response.set_content(Dump(session.State()), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason, "text/plain; charset=utf-8");
}

// A JSON object's text member, empty when absent or not a text.
std::string Member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

PageServer::PageServer(GuiSession& session, const AccessToken& token) : session_(session), token_(token) {
    server_.set_payload_max_length(kLargestUpload);
    server_.set_keep_alive_timeout(1);  // so that stopping does not wait long for idle connections
    server_.set_default_headers({{"Cache-Control", "no-store"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Referrer-Policy", "no-referrer"},
                                 {"Content-Security-Policy", kContentPolicy}});
    Route();
}

bool PageServer::Bind(int port, std::string& error) {
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", port)) {
        port_ = port;
    } else {
        port_ = -1;
    }
    if (port_ > 0) return true;
    error = "cannot listen on 127.0.0.1" + (port ? ":" + std::to_string(port) + " (is it in use?)" : std::string());
    return false;
}

void PageServer::Serve() {
    server_.listen_after_bind();
    served_ = true;
}

bool PageServer::WaitUntilServing() const {
    while (!server_.is_running()) {
        if (served_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PageServer::Stop() {
    session_.Stop();
    server_.stop();
}

void PageServer::Route() {
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (token_.Matches(request.get_param_value("token"))) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(response, 403, "This page needs the address that mp3host printed, with its token.\n");
        return httplib::Server::HandlerResponse::Handled;
    });

    server_.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        std::string page(FindPageFile("index.html")->bytes);
        const std::string marker = "{{TOKEN}}";
        for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at))
            page.replace(at, marker.size(), token_.Text());
        response.set_content(page, "text/html; charset=utf-8");
    });
    server_.Get(R"(/(page\.js|page\.css))", [](const httplib::Request& request, httplib::Response& response) {
        const PageFile* file = FindPageFile(request.matches[1].str());
        response.set_content(std::string(file->bytes), std::string(file->contentType));
    });

    server_.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
        AnswerState(session_, response);
    });
    server_.Get(R"(/api/view/([A-Za-z0-9-]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto html = session_.ViewHtml(request.matches[1].str());
        if (!html) return Refuse(response, 404, "that view is no longer open");
        response.set_content(*html, "text/html; charset=utf-8");
    });
    server_.Get("/api/events", [this](const httplib::Request&, httplib::Response& response) {
        auto sent = std::make_shared<std::string>();
        auto seen = std::make_shared<uint64_t>(UINT64_MAX);
        auto quiet = std::make_shared<int>(0);
        response.set_chunked_content_provider(
            "text/event-stream", [this, sent, seen, quiet](size_t, httplib::DataSink& sink) {
                *seen = session_.WaitForChange(*seen, kEventWait);
                if (session_.Stopping()) return false;
                std::string state = Dump(session_.State());
                std::string event;
                if (state != *sent) {
                    event = "data: " + state + "\n\n";
                    *sent = std::move(state);
                    *quiet = 0;
                } else if (++*quiet == kEventsPerHeartbeat) {
                    event = ":\n\n";
                    *quiet = 0;
                }
                return event.empty() || sink.write(event.data(), event.size());
            });
    });

    // Actions answer with the state they leave, or with the reason they were refused.
    auto post = [this](const char* path, auto act) {
        server_.Post(path, [this, act](const httplib::Request& request, httplib::Response& response) {
            nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
            if (!request.body.empty() && !body.is_object()) return Refuse(response, 400, "not a JSON object");
            if (!body.is_object()) body = nlohmann::json::object();
            std::string error;
            if (!act(body, error)) return Refuse(response, 409, error);
            AnswerState(session_, response);
        });
    };
    post("/api/action", [this](const nlohmann::json& body, std::string& error) {
        return session_.Act(Member(body, "view"),
                            {Member(body, "control"), Member(body, "name"), Member(body, "value")}, error);
    });
    post("/api/dialog/close",
         [this](const nlohmann::json& body, std::string& error) { return session_.CloseDialog(Member(body, "view"), error); });
    post("/api/clear", [this](const nlohmann::json&, std::string& error) { return session_.Clear(error); });
    post("/api/export", [this](const nlohmann::json&, std::string& error) { return session_.StartExport(error); });
    post("/api/import", [this](const nlohmann::json&, std::string& error) { return session_.StartImport(error); });
    post("/api/encoding", [this](const nlohmann::json& body, std::string& error) {
        const auto number = [&body](const char* key) {
            const auto found = body.find(key);
            return found != body.end() && found->is_number() ? found->get<double>() : -1.0;
        };
        const double kbps = number("kbps");
        return session_.SetEncoding(Member(body, "mode"), number("quality"),
                                    kbps >= 0 && kbps <= kHighestAverageKbps ? int32_t(kbps) : -1, error);
    });

    server_.Post("/api/files", [this](const httplib::Request& request, httplib::Response& response) {
        std::string errors;
        size_t count = 0;
        const auto [first, last] = request.files.equal_range("file");
        for (auto part = first; part != last; ++part, ++count) {
            std::string error;
            if (!session_.AddFile(part->second.filename, part->second.content, error)) errors += error + "\n";
        }
        if (count == 0) return Refuse(response, 400, "no file came with the request");
        if (!errors.empty()) return Refuse(response, 422, errors);
        AnswerState(session_, response);
    });

    server_.Get(R"(/api/download/(\d{1,15}))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto download = session_.FindDownload(std::stoll(request.matches[1].str()));
        if (!download) return Refuse(response, 404, "no such result");
        auto file = std::make_shared<std::ifstream>(download->path, std::ios::binary);
        file->seekg(0, std::ios::end);
        const std::streamoff size = file->tellg();
        file->seekg(0);
        if (!*file || size < 0) return Refuse(response, 404, "the result is gone");
        response.set_header("Content-Disposition", "attachment; filename=\"" + download->name + "\"");
        response.set_content_provider(
            size_t(size), download->contentType, [file](size_t offset, size_t length, httplib::DataSink& sink) {
                char buffer[65536];
                file->seekg(std::streamoff(offset));
                const size_t wanted = std::min(length, sizeof buffer);
                file->read(buffer, std::streamsize(wanted));
                const std::streamsize got = file->gcount();
                return got > 0 && sink.write(buffer, size_t(got));
            });
    });
}

}  // namespace cli
