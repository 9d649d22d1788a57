#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli_test {

// How mp3host ended and what it said.
struct ProgramResult {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

struct ProgramRun {
    std::vector<std::string> args;             // after the program name
    std::optional<long> fileSizeLimitBytes;    // RLIMIT_FSIZE for the child
    std::optional<long> openFileLimit;         // RLIMIT_NOFILE for the child
    bool stderrOnTerminal = false;             // standard error on a pseudo-terminal
    std::optional<std::string> terminalInput;  // standard input on that terminal too, with this typed in
    std::function<void(pid_t)> whileRunning;   // called once the child runs
    std::vector<std::pair<std::string, std::string>> environment;  // set for the child
};

// The files a running process has open, as /proc names them (a file without a
// name as "folder/#inode (deleted)").
std::vector<std::string> OpenFilePaths(pid_t process);

// Whether the process has its handler for the signal in place (the caught mask of /proc/PID/status).
bool CatchesSignal(pid_t process, int signal);

// Whether the child has ended; it stays unreaped for RunProgram to collect.
bool HasEnded(pid_t child);

// Polls the condition until it holds; the deadline is far beyond any load, so that a child that never
// gets there fails its test instead of hanging it. Whether it held.
bool WaitUntil(const std::function<bool()>& condition);

// Runs the built mp3host (MP3HOST_PATH) and waits for it.
ProgramResult RunProgram(const ProgramRun& run);

}  // namespace cli_test
