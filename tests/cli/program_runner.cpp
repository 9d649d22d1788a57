/*
 * Starts mp3host as a child process, gathers both of its output streams and reports how it ended,
 * with helpers that look at the child while it runs. RunProgram sets up the pipes or a
 * pseudo-terminal, forks, and reads each stream on its own thread. The whileRunning callback runs
 * between the start of those threads and the reaping of the child, which is where the /proc
 * helpers, HasEnded and WaitUntil fit in. Setup that fails early gives a default result, with exit
 * code -1 and signal 0.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace cli_test {
namespace {

// Takes over the descriptor and closes it at the end, so the caller must not close it again.
std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // end, or EIO once the terminal's last writer is gone
    }
    close(descriptor);
    return text;
}

}  // namespace

std::vector<std::string> OpenFilePaths(pid_t process) {
    std::vector<std::string> paths;
    std::error_code code;
    const std::filesystem::path folder = "/proc/" + std::to_string(process) + "/fd";
    // With the error code passed in, a process that is gone gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        const auto target = std::filesystem::read_symlink(entry.path(), code);
        // A descriptor closed since the folder was listed has no link to read any more and is left
        // out.
        if (!code) paths.push_back(target.string());
    }
    return paths;
}

// The mask is hexadecimal with signal n at bit n - 1: SIGINT is 2, so a mask of 2 shifted right by
// 1 gives 1. Without a status file to read the answer is false.
bool CatchesSignal(pid_t process, int signal) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

bool HasEnded(pid_t child) {
    siginfo_t info{};
    // While the child runs, WNOHANG returns 0 and si_pid stays 0, which is why info starts zeroed.
    // WNOWAIT leaves the exit status for waitpid in RunProgram. A failing call, as for a child
    // already reaped, counts as ended.
    return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == child;
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ProgramResult RunProgram(const ProgramRun& run) {
    int outPipe[2], errPipe[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of mp3host; the copies dup2 makes in the
    // child don't carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return {};
    int errRead = -1, errWrite = -1;
    if (run.stderrOnTerminal || run.terminalInput) {
        errRead = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The terminal's other side can be opened only after grantpt and unlockpt.
        grantpt(errRead);
        unlockpt(errRead);
        errWrite = open(ptsname(errRead), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
        if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
        errRead = errPipe[0];
        errWrite = errPipe[1];
    }
    std::vector<std::string> args = run.args;
    args.insert(args.begin(), MP3HOST_PATH);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until execv.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errWrite, STDERR_FILENO);
        const int input = run.terminalInput ? errWrite : open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
        // The limits come after the descriptors are in place, since a low limit on open files
        // could make open or dup2 fail.
        if (run.openFileLimit) {
            rlimit limit{rlim_t(*run.openFileLimit), rlim_t(*run.openFileLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (run.fileSizeLimitBytes) {
            rlimit limit{rlim_t(*run.fileSizeLimitBytes), rlim_t(*run.fileSizeLimitBytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output the
        // child copied from the test process.
        _exit(127);
    }
    // The parent must drop its own write ends, or the readers would never see the end of the
    // output.
    close(outPipe[1]);
    close(errWrite);
    if (run.terminalInput && write(errRead, run.terminalInput->data(), run.terminalInput->size()) < 0) return {};
    ProgramResult result;
    // Both streams are drained while the child runs; otherwise it could block on a full pipe and
    // waitpid would not return.
    std::thread outReader([&] { result.out = ReadAll(outPipe[0]); });
    std::thread errReader([&] { result.err = ReadAll(errRead); });
    if (run.whileRunning) run.whileRunning(child);
    int status = 0;
    // Reaps the child only after whileRunning has returned, so the process number stays valid
    // throughout the callback.
    waitpid(child, &status, 0);
    outReader.join();
    errReader.join();
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace cli_test
