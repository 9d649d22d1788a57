#include "cli/gui/page_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "cli/files/file_system.h"
#include "cli/files/write_fully.h"
#include "cli/gui/page_files.h"
#include "cli/gui/page_names.h"
#include "cli/gui/page_uploads.h"
#include "cli/gui/request_screen.h"

namespace cli {
namespace {

constexpr auto kEventWait = std::chrono::milliseconds(250);  // how soon progress shows
constexpr int kEventsPerHeartbeat = 8;                       // a write now and then tells a closed page
// Every client is on this machine, so a few streams in all: the rest of the pool stays free for requests.
constexpr int kMostEventStreams = 4;
constexpr auto kEventRetry = std::chrono::milliseconds(1000);  // how soon a page without a stream asks again
constexpr const char* kRefusalsHeader = "X-Mp3host-Refusals";
constexpr const char* kRefusedHeader = "X-Mp3host-Refused";

// Nothing from elsewhere, no inline script; the views' layout comes as style attributes.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; style-src-attr 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// Names from the page may be any bytes; JSON gets replacement characters for what is not UTF-8.
std::string Dump(const nlohmann::json& value) {
    // An indent of -1 puts the whole value on one line, which the event stream relies on for its
    // single "data:" line. The default error handler would throw on bytes that are not UTF-8.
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

// A JSON object's member as it is; null when absent.
nlohmann::json Part(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() ? *found : nlohmann::json(nullptr);
}

int64_t NumberMember(const nlohmann::json& object, const char* key) {
    // A missing member, a text and a number written with a fraction such as 3.0 all give -1.
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : -1;
}

// Answers with a file of the work folder, read as it is sent; `removeAfter` removes it when sent or dropped.
void SendFile(httplib::Response& response, const PageDownload& download, bool removeAfter) {
    auto file = std::make_shared<std::ifstream>(PathFromUtf8(download.path), std::ios::binary);
    file->seekg(0, std::ios::end);
    const std::streamoff size = file->tellg();
    file->seekg(0);
    if (!*file || size < 0) return Refuse(response, 404, "the result is gone");
    response.set_header("Content-Disposition", ContentDisposition(download.name, download.plainName));
    const std::string path = download.path;
    response.set_content_provider(
        size_t(size), download.contentType,
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[65536];
            file->seekg(std::streamoff(offset));
            const size_t wanted = std::min(length, sizeof buffer);
            file->read(buffer, std::streamsize(wanted));
            const std::streamsize got = file->gcount();
            return got > 0 && sink.write(buffer, size_t(got));
        },
        [path, removeAfter](bool) {
            std::error_code ignored;
            if (removeAfter) std::filesystem::remove(PathFromUtf8(path), ignored);
        });
}

}  // namespace

PageServer::PageServer(GuiSession& session, const AccessToken& token) : session_(session), token_(token) {
    // An upload is checked against its own limit before it is read, and streams to disk.
    server_.set_payload_max_length(size_t(kLargestUploadBytes));
    server_.set_default_headers({{"Cache-Control", "no-store"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Referrer-Policy", "no-referrer"},
                                 {"Content-Security-Policy", kContentPolicy}});
    Route();
}

bool PageServer::Bind(int port, std::string& error) {
    port_ = server_.Listen(port);
    if (port_ > 0) return true;
    error = "cannot listen on 127.0.0.1" + (port ? ":" + std::to_string(port) + " (is it in use?)" : std::string());
    return false;
}

std::string PageServer::Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void PageServer::Serve() { server_.Serve(); }

bool PageServer::WaitUntilServing() const { return server_.WaitUntilServing(); }

void PageServer::Stop() {
    session_.Stop();
    server_.Stop();
}

void PageServer::Route() {
    RouteScreening();
    RoutePage();
    RouteState();
    RouteEvents();
    RouteActions();
    RouteUploads();
    RouteCovers();
    RouteDownloads();
}

void PageServer::RouteScreening() {
    // Browsers log every answer of 400 and above as an error of the page, though the page expects refusals and
    // shows them: its own requests ask for them as 200 with the status in a header.
    server_.set_post_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.status < 400 || request.get_header_value(kRefusalsHeader) != "in-body") return;
        response.set_header(kRefusedHeader, std::to_string(response.status));
        response.status = 200;
    });
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        const auto refusal = ScreenRequest(request, Origin(), token_);
        if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(response, refusal->status, refusal->reason);
        // The body, if any, is not read: the connection cannot carry another request.
        response.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
}

void PageServer::RoutePage() {
    server_.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        std::string page(FindPageFile("index.html")->bytes);
        const std::string marker = "{{TOKEN}}";
        for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at))
            page.replace(at, marker.size(), token_.Text());
        response.set_content(page, "text/html; charset=utf-8");
    });
    server_.Get(R"(/(page\.js|page\.css|favicon\.ico))",
                [](const httplib::Request& request, httplib::Response& response) {
                    const PageFile* file = FindPageFile(request.matches[1].str());
                    response.set_content(std::string(file->bytes), std::string(file->contentType));
                });
}

void PageServer::RouteState() {
    server_.Get("/api/state",
                [this](const httplib::Request&, httplib::Response& response) { AnswerState(session_, response); });
    server_.Get(R"(/api/view/([A-Za-z0-9-]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto html = session_.ViewHtml(request.matches[1].str());
        if (!html) return Refuse(response, 404, "that view is no longer open");
        response.set_content(*html, "text/html; charset=utf-8");
    });
}

void PageServer::RouteEvents() {
    server_.Get("/api/events", [this](const httplib::Request&, httplib::Response& response) {
        // Each stream holds a thread of the pool while it is open.
        // Beyond them, a page gets the state and is told to ask again soon: a stream that ends is taken up again
        // without an error.
        if (++openEventStreams_ > kMostEventStreams) {
            --openEventStreams_;
            return response.set_content(
                "retry: " + std::to_string(kEventRetry.count()) + "\ndata: " + Dump(session_.State()) + "\n\n",
                "text/event-stream");
        }
        // Counted open until the connection's last use of it.
        struct Stream {
            explicit Stream(std::atomic<int>& openCount) : count(openCount) {}
            Stream(const Stream&) = delete;
            ~Stream() { --count; }
            std::atomic<int>& count;
            std::string sent;
            uint64_t seen = UINT64_MAX;
            int quiet = 0;
        };
        auto stream = std::make_shared<Stream>(openEventStreams_);
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, stream](size_t, httplib::DataSink& sink) {
                stream->seen = session_.WaitForChange(stream->seen, kEventWait);
                if (session_.Stopping()) return false;
                std::string state = Dump(session_.State());
                std::string event;
                if (state != stream->sent) {
                    event = "data: " + state + "\n\n";
                    stream->sent = std::move(state);
                    stream->quiet = 0;
                } else if (++stream->quiet == kEventsPerHeartbeat) {
                    event = ":\n\n";
                    stream->quiet = 0;
                }
                return event.empty() || sink.write(event.data(), event.size());
            },
            [stream](bool) {});
    });
}

void PageServer::RouteActions() {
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
    post("/api/dialog/close", [this](const nlohmann::json& body, std::string& error) {
        return session_.CloseDialog(Member(body, "view"), error);
    });
    post("/api/tag/edit", [this](const nlohmann::json& body, std::string& error) {
        return session_.OpenTagEditor(NumberMember(body, "file"), error);
    });
    post("/api/dismiss", [this](const nlohmann::json& body, std::string& error) {
        return session_.DismissError(NumberMember(body, "file"), error);
    });
    post("/api/clear", [this](const nlohmann::json&, std::string& error) { return session_.Clear(error); });
    // Both carry what the page showed: what differs from it is refused, not converted.
    post("/api/export", [this](const nlohmann::json& body, std::string& error) {
        return session_.StartExport(std::max<int64_t>(0, NumberMember(body, "file")), Part(body, "shown"), error);
    });
    post("/api/import", [this](const nlohmann::json& body, std::string& error) {
        return session_.StartImport(std::max<int64_t>(0, NumberMember(body, "file")), Part(body, "shown"), error);
    });
    post("/api/remove", [this](const nlohmann::json& body, std::string& error) {
        return session_.RemoveFile(NumberMember(body, "file"), error);
    });
    post("/api/options",
         [this](const nlohmann::json& body, std::string& error) { return session_.SetOptions(body, error); });
    post("/api/rate", [this](const nlohmann::json& body, std::string& error) {
        const int64_t rate = NumberMember(body, "hz");
        if (rate < 0 || rate > 1000000) {
            error = "no such sample rate";
            return false;
        }
        return session_.ChooseRate(int32_t(rate), error);
    });
    post("/api/cover/remove", [this](const nlohmann::json& body, std::string& error) {
        return session_.RemoveCover(NumberMember(body, "file"), error);
    });
    // A refused field is named, so that the page shows the reason beside it.
    server_.Post("/api/tag/save", [this](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object()) return Refuse(response, 400, "not a JSON object");
        std::string field, error;
        if (!session_.SaveTag(NumberMember(body, "file"), Part(body, "tag"), field, error)) {
            if (field.empty()) return Refuse(response, 409, error);
            // The state with the refusal, which the page shows beside the field.
            nlohmann::json state = session_.State();
            state["tagRefusal"] = {{"field", field}, {"error", error}};
            return response.set_content(Dump(state), "application/json");
        }
        AnswerState(session_, response);
    });
    post("/api/encoding", [this](const nlohmann::json& body, std::string& error) {
        const auto number = [&body](const char* key) {
            const auto found = body.find(key);
            return found != body.end() && found->is_number() ? found->get<double>() : -1.0;
        };
        const double kbps = number("kbps");
        return session_.SetEncoding(Member(body, "mode"), number("quality"),
                                    kbps >= 0 && kbps <= kHighestAverageKbps ? int32_t(kbps) : -1, error);
    });
}

void PageServer::RouteUploads() {
    // One file a request, its bytes as the body, its name in the address; written to disk as they come.
    server_.Post("/api/files", [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& content) {
        const std::string name = request.get_param_value("name");
        std::string path;
        const int64_t id = session_.ReserveUpload(name, path);
        const int descriptor = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0) return Refuse(response, 500, name + ": cannot keep the file in the work folder");
        int failure = 0;
        const bool received = content(
            [&](const char* data, size_t length) { return WriteFully(descriptor, data, length, failure) == length; });
        if (::close(descriptor) != 0 && failure == 0) failure = errno;
        std::string error;
        if (!received || failure != 0) {
            std::error_code ignored;
            std::filesystem::remove(PathFromUtf8(path), ignored);
            if (failure != 0) return Refuse(response, 507, name + ": cannot keep the file: " + std::strerror(failure));
            return Refuse(response, 400, name + ": the upload broke off");
        }
        if (!session_.AddFile(id, name, path, error)) return Refuse(response, 422, error);
        AnswerState(session_, response);
    });
}

void PageServer::RouteCovers() {
    // The picture's bytes as the body; checked to be a JPEG or PNG picture before it is kept.
    server_.Post(R"(/api/cover/(\d{1,15}))", [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        if (!session_.SetCover(std::stoll(request.matches[1].str()), request.body, error))
            return Refuse(response, 422, error);
        AnswerState(session_, response);
    });
    server_.Get(R"(/api/cover/(\d{1,15}))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto cover = session_.Cover(std::stoll(request.matches[1].str()));
        if (!cover) return Refuse(response, 404, "that file has no cover");
        response.set_content(cover->bytes, cover->mimeType);
    });
}

void PageServer::RouteDownloads() {
    server_.Get(R"(/api/download/(\d{1,15}))", [this](const httplib::Request& request, httplib::Response& response) {
        const auto download = session_.FindDownload(std::stoll(request.matches[1].str()));
        if (!download) return Refuse(response, 404, "no such result");
        SendFile(response, *download, false);
    });
    server_.Get("/api/download/all", [this](const httplib::Request&, httplib::Response& response) {
        std::string error;
        const auto archive = session_.MakeArchive(error);
        if (!archive) return Refuse(response, 404, error);
        SendFile(response, *archive, true);
    });
}

}  // namespace cli
