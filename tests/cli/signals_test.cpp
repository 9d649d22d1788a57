// Ctrl-C and SIGTERM end every command at once with 128 + the signal, whatever it waits for or copies,
// and an input that would never end is bounded when it is kept in a temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"

namespace cli_test {
namespace {

struct SignalCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    int signal;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Signals : public CliTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(mkdir(PathOf("tmp").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(PathOf("fifo.mp3").c_str(), 0644), 0);
    }
    // Reading its input: waiting on the FIFO, or copying into the temporary file that keeps it.
    bool ReadsItsInput(pid_t child) const {
        for (const std::string& path : OpenFilePaths(child))
            if (path.rfind(folder_ + "/", 0) == 0) return true;
        return false;
    }
    std::vector<std::string> Args(const std::vector<std::string>& args) const {
        std::vector<std::string> made;
        for (const std::string& arg : args) made.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
        return made;
    }
};

TEST_P(Signals, EndTheCommandAtOnce) {
    const SignalCase& c = GetParam();
    const std::vector<std::string> before = FolderNames(folder_);
    ProgramRun run;
    run.args = Args(c.args);
    // The spooled input goes here, where it can be seen not to stay.
    run.environment = {{"TMPDIR", PathOf("tmp")}};
    run.whileRunning = [&](pid_t child) {
        EXPECT_TRUE(WaitUntil([&] {
            return HasEnded(child) || (CatchesSignal(child, c.signal) && ReadsItsInput(child));
        })) << "never got to its wait or its copy";
        kill(child, c.signal);
    };
    const ProgramResult result = Run(run);
    EXPECT_EQ(result.exitCode, 128 + c.signal) << result.err;
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(FolderNames(folder_), before);
    EXPECT_TRUE(FolderNames(PathOf("tmp")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Signals,
    ::testing::Values(SignalCase{"InfoOfRandomBytes", {"info", "/dev/urandom"}, SIGINT},
                      SignalCase{"ImportOfZeros", {"import", "/dev/zero", "@out.wav"}, SIGTERM},
                      SignalCase{"ExportOfRandomBytes", {"export", "/dev/urandom", "@out.mp3"}, SIGINT},
                      SignalCase{"InfoWaitingForAFifo", {"info", "@fifo.mp3"}, SIGINT},
                      SignalCase{"ImportWaitingForAFifo", {"import", "@fifo.mp3", "@out.wav"}, SIGTERM}),
    CaseName());

struct SpoolCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const SpoolCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class SpoolLimit : public CliTest, public ::testing::WithParamInterface<SpoolCase> {};

// An endless input is refused at the limit, with nothing left in the temporary folder.
TEST_P(SpoolLimit, EndsAnEndlessInput) {
    const SpoolCase& c = GetParam();
    ASSERT_EQ(mkdir(PathOf("tmp").c_str(), 0755), 0);
    ProgramRun run;
    for (const std::string& arg : c.args) run.args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    run.environment = {{"TMPDIR", PathOf("tmp")}};
    const ProgramResult result = Run(run);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_FALSE(FileExists(PathOf("out.mp3")));
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(FolderNames(PathOf("tmp")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, SpoolLimit,
    ::testing::Values(SpoolCase{"GivenLimit",
                                {"--spool-limit", "1M", "info", "/dev/zero"},
                                "/dev/zero: longer than can be kept in a temporary file for reading: 1048576 bytes"},
                      SpoolCase{"LimitAfterTheCommand",
                                {"export", "/dev/zero", "@out.mp3", "--spool-limit", "64k"},
                                "65536 bytes (--spool-limit)"},
                      SpoolCase{"LimitOfAnImport",
                                {"import", "/dev/urandom", "-", "--spool-limit", "200k"},
                                "204800 bytes (--spool-limit)"}),
    CaseName());

// Without a limit given, a temporary folder on a small disk bounds the input by its free space.
TEST_F(CliTest, SpoolingStopsShortOfAFullDisk) {
    const std::string disk = PathOf("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no right to mount a file system";
    ProgramRun run;
    run.args = {"info", "/dev/zero"};
    run.environment = {{"TMPDIR", disk}};
    const ProgramResult result = Run(run);
    const std::vector<std::string> left = FolderNames(disk);
    umount(disk.c_str());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("the free space of the temporary folder less"), std::string::npos) << result.err;
    EXPECT_TRUE(left.empty());
}

using Interrupted = CliTest;

// However late the signal comes (while encoding, while the writer's threads drain, while the file is
// flushed), an export leaves either no output or the whole one, and an early signal leaves none.
TEST_F(Interrupted, ExportNeverCommitsItsOutput) {
    const std::string tone = MakeTone("long.wav", 2, 44100, 60.0);
    RunOk({"export", tone, PathOf("whole.mp3"), "--threads", "8"});
    const std::string whole = ReadFileBytes(PathOf("whole.mp3"));
    int interruptedCount = 0;
    for (int delayMs : {0, 100, 200, 300, 400, 500, 650, 800}) {
        const std::string out = PathOf("out" + std::to_string(delayMs) + ".mp3");
        ProgramRun run;
        run.args = {"export", tone, out, "--threads", "8"};
        run.whileRunning = [&](pid_t child) {
            // From the moment the output is open, with the handler in place whatever the load.
            auto writing = [&] {
                if (!CatchesSignal(child, SIGINT)) return false;
                for (const std::string& path : OpenFilePaths(child))
                    if (path.rfind(folder_ + "/", 0) == 0 && path != tone) return true;
                return false;
            };
            EXPECT_TRUE(WaitUntil([&] { return HasEnded(child) || writing(); })) << delayMs << " ms: never wrote";
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            kill(child, SIGINT);
        };
        const ProgramResult result = Run(run);
        if (result.exitCode != 0) {
            EXPECT_EQ(result.exitCode, 128 + SIGINT) << delayMs << " ms: " << result.err;
        }
        // A signal that meets the export while it puts its output in place may leave it there: whole, never cut.
        if (FileExists(out)) {
            EXPECT_TRUE(ReadFileBytes(out) == whole) << delayMs << " ms: not the whole export, told " << result.err;
        } else {
            EXPECT_NE(result.exitCode, 0) << delayMs << " ms: done, and no output";
            ++interruptedCount;
        }
    }
    EXPECT_GT(interruptedCount, 0) << "every export ended before its signal";
}

}  // namespace
}  // namespace cli_test
