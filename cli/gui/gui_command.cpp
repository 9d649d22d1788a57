#include "cli/gui/gui_command.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/console/interruption.h"
#include "cli/console/json_lines.h"
#include "cli/gui/access_token.h"
#include "cli/gui/browser.h"
#include "cli/gui/forwarding_page.h"
#include "cli/gui/gui_session.h"
#include "cli/gui/page_server.h"
#include "cli/gui/work_folder.h"

namespace cli {

int RunGui(HostSession& host, const GuiRequest& request, const RunOptions& options) {
    std::string error;
    const auto token = AccessToken::Generate();
    if (!token) {
        PrintError("the system gave no random bytes for the page's token");
        return kExitFailure;
    }
    // Folders of runs that were killed hold their uploads; nothing else removes them.
    WorkFolder::RemoveAbandoned();
    auto folder = WorkFolder::Create(error);
    if (!folder) {
        PrintError(error);
        return kExitFailure;
    }
    GuiSession session(host, *folder, options.threadCount);
    PageServer server(session, *token);
    if (!server.Bind(request.port, error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::thread serving([&] { server.Serve(); });
    if (!server.WaitUntilServing()) {
        serving.join();
        PrintError("the page server did not start");
        return kExitFailure;
    }
    // The address is printed once requests are answered.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/?token=" + token->Text();
    if (options.json) PrintJsonLine({{"url", url}, {"folder", folder->Path()}});
    else std::printf("%s\n", url.c_str());
    std::fflush(stdout);
    if (!options.quiet)
        std::fprintf(stderr, "mp3host: serving the page until Ctrl-C; files go to %s\n", folder->Path().c_str());
    // Whatever keeps a browser from opening, the user is told, with the address to open by hand.
    const auto unopened = [&url](const std::string& reason) {
        PrintError(reason + "; open this address in a browser: " + url);
    };
    std::unique_ptr<BrowserOpening> opening;
    if (!request.noBrowser) {
        // The browser's command line is anyone's to read; the token goes through a file only the user reads.
        const std::string forwarding = "open.html";
        if (!folder->WritePrivateFile(forwarding, ForwardingPage(url), error)) unopened(error);
        else if (!(opening = BrowserOpening::Start(folder->FilePath(forwarding), error))) unopened(error);
    }
    while (!Interrupted()) {
        if (opening)
            if (const auto failure = opening->Failure()) unopened(*failure);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.Stop();
    serving.join();
    // Serving ends only by a signal, and ends as a signal ends a program.
    return 128 + InterruptingSignal();
}

}  // namespace cli
