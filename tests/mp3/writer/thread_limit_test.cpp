#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <vector>

#include "apphost/memory_stream.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// A writer asked for threads in a process that may start none (the user's process limit reached, as
// `ulimit -u` sets it) exports on the host's thread: Open succeeds and the file is the same.
namespace {

constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kThreadsNotLimited = 2;
constexpr uid_t kNobody = 65534;

harness::ExportSettings Settings() {
    harness::ExportSettings settings;
    settings.sampleRate = 22050;
    settings.channelCount = 1;
    settings.bitRate = 32000;
    settings.threads = 4;
    return settings;
}

bool ThreadsCanStart() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// In the child: the limit holds for the user's processes, so root (whom it does not bind) becomes nobody.
int ExportUnderThreadLimit(const std::vector<float>& samples, const std::vector<uint8_t>& expected) {
    const rlimit none{1, 1};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return kThreadsNotLimited;
    if (geteuid() == 0 && setuid(kNobody) != 0) return kThreadsNotLimited;
    if (ThreadsCanStart()) return kThreadsNotLimited;
    harness::HostFixture host;
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    RefPtr<MP3FileWriter> writer = host.NewWriter();
    if (writer->Open(stream.get(), harness::MakeAttributes(Settings()).get()) != 0) return kDifferent;
    const int32_t frameCount = static_cast<int32_t>(samples.size());
    if (writer->Write(samples.data(), frameCount) != frameCount || writer->Close() != 0) return kDifferent;
    return stream->Bytes() == expected ? kSame : kDifferent;
}

TEST(WriterThreadLimitTest, AProcessThatMayStartNoThreadStillExportsTheSameFile) {
    const std::vector<float> samples = testsignal::Make(3 * 512 * 576 + 40000, 1, 22050);
    harness::HostFixture host;
    const harness::Export expected = harness::ExportSamples(host, Settings(), samples, 0);
    ASSERT_TRUE(expected.opened && expected.allWritesTaken);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ExportUnderThreadLimit(samples, expected.bytes));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kThreadsNotLimited) GTEST_SKIP() << "this system let the child start threads";
    EXPECT_EQ(WEXITSTATUS(status), kSame);
}

}  // namespace
