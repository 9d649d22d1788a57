/*
 * Starts the desktop's opener as a child process without waiting for it, and hands back an object
 * whose Failure can be polled for how the child ended. A failure to start is reported by Start
 * itself, a later one by Failure, once.
 */
#include "cli/gui/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

extern char** environ;

namespace cli {
namespace {

constexpr const char* kOpener = "xdg-open";

// xdg-open may stay until the browser ends; it is asked whether it has ended, never waited for.
class XdgOpening final : public BrowserOpening {
public:
    explicit XdgOpening(pid_t child) : child_(child) {}
    std::optional<std::string> Failure() override {
        if (child_ <= 0) return std::nullopt;
        int status = 0;
        const pid_t ended = waitpid(child_, &status, WNOHANG);
        if (ended == 0) return std::nullopt;
        // The child has been reaped, so its number may go to another process; zero makes later
        // calls return at once.
        child_ = 0;
        if (ended < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return std::nullopt;
        if (WIFEXITED(status))
            return std::string(kOpener) + " found no browser to open (it ended with status " +
                   std::to_string(WEXITSTATUS(status)) + ")";
        return std::string(kOpener) + " ended by signal " + std::to_string(WTERMSIG(status));
    }

private:
    pid_t child_;
};

}  // namespace

std::unique_ptr<BrowserOpening> BrowserOpening::Start(const std::string& path, std::string& error) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        error = std::string("cannot start ") + kOpener;
        return nullptr;
    }
    // The child gets /dev/null for its three standard streams, so it neither reads from nor prints
    // to this program's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = kOpener;
    std::string argument = path;
    // No shell is involved: the path stays one argument, spaces included.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        error = std::string("cannot start ") + kOpener + ": " + std::strerror(spawned);
        return nullptr;
    }
    return std::make_unique<XdgOpening>(child);
}

}  // namespace cli
