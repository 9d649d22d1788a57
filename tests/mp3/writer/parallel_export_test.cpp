#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "apphost/faulty_stream.h"
#include "apphost/memory_stream.h"
#include "mp3/segment_plan.h"
#include "mp3/segmented_encoding.h"
#include "tests/support/mpg123_decode.h"
#include "tests/support/test_signal.h"
#include "tests/support/writer_harness.h"

// Exports long enough for several segments, encoded on worker threads and joined.
namespace {

using harness::ExportSettings;

// Threads of this process where the system tells them; -1 elsewhere.
int64_t ThreadCount() {
#ifdef __linux__
    std::error_code error;
    int64_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
#else
    return -1;
#endif
}

struct Format {
    const char* name;
    double sampleRate;
    int64_t channelCount;
    double bitRate;
    int64_t frameCount;  // a little over three segments
};

// Cheap formats first: the thread sanitizer runs these too.
const Format kMono22050{"mono 22050 Hz 32 kbit/s", 22050, 1, 32000, 3 * 512 * 576 + 40000};
const Format kStereo44100{"stereo 44100 Hz 128 kbit/s", 44100, 2, 128000, 3 * 512 * 1152 + 70001};

ExportSettings SettingsFor(const Format& format, std::optional<int64_t> threads) {
    ExportSettings settings;
    settings.sampleRate = format.sampleRate;
    settings.channelCount = format.channelCount;
    settings.bitRate = format.bitRate;
    settings.threads = threads;
    return settings;
}

std::vector<float> SignalFor(const Format& format) {
    return testsignal::Make(format.frameCount, static_cast<int32_t>(format.channelCount),
                            static_cast<int32_t>(format.sampleRate));
}

TEST(ParallelExportTest, NeitherTheThreadCountNorTheHostsBlocksChangeTheBytes) {
    struct Run {
        int64_t threads;
        int64_t chunkFrameCount;
    };
    for (const Format& format : {kMono22050, kStereo44100}) {
        SCOPED_TRACE(format.name);
        const std::vector<float> samples = SignalFor(format);
        harness::HostFixture host;
        const harness::Export reference = harness::ExportSamples(host, SettingsFor(format, 1), samples, 4096);
        ASSERT_TRUE(reference.opened && reference.allWritesTaken);
        const std::vector<Run> runs =
            format.channelCount == 1 ? std::vector<Run>{{2, 1000}, {3, 0}, {7, 65536}, {64, 4096}, {0, 4096}, {1, 333}}
                                     : std::vector<Run>{{64, 4096}, {0, 0}};
        for (const Run& run : runs) {
            SCOPED_TRACE("threads " + std::to_string(run.threads) + ", blocks of " +
                         std::to_string(run.chunkFrameCount));
            const harness::Export exported =
                harness::ExportSamples(host, SettingsFor(format, run.threads), samples, run.chunkFrameCount);
            ASSERT_TRUE(exported.opened && exported.allWritesTaken);
            EXPECT_TRUE(exported.bytes == reference.bytes);
        }
        // Exactly the frames back, and a plain decoder reads every frame.
        const harness::Import imported = harness::ImportBytes(host, reference.bytes);
        EXPECT_EQ(imported.reportedFrameCount, format.frameCount);
        EXPECT_EQ(static_cast<int64_t>(imported.samples.size()) / format.channelCount, format.frameCount);
        EXPECT_TRUE(testdecode::DecodeWithMpg123(reference.bytes).ok);
    }
}

// A host may end the stream with a Write of 0 frames before it closes: the same file.
TEST(ParallelExportTest, AnEmptyWriteBeforeCloseEndsTheStreamOnce) {
    const std::vector<float> samples = SignalFor(kMono22050);
    harness::HostFixture host;
    const harness::Export reference = harness::ExportSamples(host, SettingsFor(kMono22050, 3), samples);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    RefPtr<MP3FileWriter> writer = host.NewWriter();
    ASSERT_EQ(writer->Open(stream.get(), harness::MakeAttributes(SettingsFor(kMono22050, 3)).get()), 0);
    ASSERT_EQ(writer->Write(samples.data(), static_cast<int32_t>(kMono22050.frameCount)), kMono22050.frameCount);
    EXPECT_EQ(writer->Write(nullptr, 0), 0);
    EXPECT_EQ(writer->Write(nullptr, 0), 0);
    EXPECT_EQ(writer->Close(), 0);
    EXPECT_TRUE(stream->Bytes() == reference.bytes);
}

// A stream that fails in the middle of an export, while segments are in flight: the Write that meets it
// fails, so does every later one, Close reports the broken file, and nothing is written after the failure.
TEST(ParallelExportTest, AStreamFailureWithSegmentsInFlightStopsTheExportCleanly) {
    const std::vector<float> samples = SignalFor(kMono22050);
    constexpr int64_t kChunkFrameCount = 50000;
    for (const int failedWrite : {1, 2, 3}) {
        SCOPED_TRACE("write " + std::to_string(failedWrite) + " fails");
        harness::HostFixture host;
        auto memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        auto faulty =
            RefPtr<apphost::FaultyStream>::Adopt(new apphost::FaultyStream(RefPtr<IHostStream>::Retain(memory.get())));
        faulty->FailWrite(failedWrite);
        RefPtr<MP3FileWriter> writer = host.NewWriter();
        ASSERT_EQ(writer->Open(faulty.get(), harness::MakeAttributes(SettingsFor(kMono22050, 4)).get()), 0);
        bool failed = false;
        for (int64_t frame = 0; frame < kMono22050.frameCount; frame += kChunkFrameCount) {
            const int32_t count = static_cast<int32_t>(std::min(kChunkFrameCount, kMono22050.frameCount - frame));
            const int32_t result = writer->Write(samples.data() + frame, count);
            if (failed) {
                EXPECT_EQ(result, -1) << "every Write after the failure";
            }
            failed = failed || result == -1;
        }
        EXPECT_EQ(writer->Close(), 1);
        EXPECT_EQ(faulty->WriteCalls(), failedWrite) << "nothing written after the failure";
        EXPECT_EQ(faulty->RefCount(), 1);
    }
}

// Threads only when the host asks for them, as many as it asks (1: the host's own thread), and none
// outlives the writer, also when the host releases it in the middle of an export (the sanitizer builds
// check the memory and the threads).
TEST(ParallelExportTest, AWriterStartsTheThreadsTheKeyAsksForAndReleasingItStopsThem) {
    const std::vector<float> samples = SignalFor(kMono22050);
    const int64_t threadsBefore = ThreadCount();
    const int64_t cores = std::thread::hardware_concurrency();
    struct Case {
        std::optional<int64_t> threads;
        int64_t workerCount;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{1, 0}, Case{8, 8}, Case{0, cores > 1 ? cores : 0}}) {
        SCOPED_TRACE("threads key " + (c.threads ? std::to_string(*c.threads) : "absent"));
        for (const int64_t frameCount : {int64_t{1000}, int64_t{700000}, kMono22050.frameCount}) {
            harness::HostFixture host;
            auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
            {
                RefPtr<MP3FileWriter> writer = host.NewWriter();
                ASSERT_EQ(writer->Open(stream.get(), harness::MakeAttributes(SettingsFor(kMono22050, c.threads)).get()),
                          0);
                if (threadsBefore >= 0) {
                    EXPECT_EQ(ThreadCount(), threadsBefore + c.workerCount) << "the writer's own threads";
                }
                ASSERT_EQ(writer->Write(samples.data(), static_cast<int32_t>(frameCount)), frameCount);
                if (threadsBefore >= 0) {
                    EXPECT_EQ(ThreadCount(), threadsBefore + c.workerCount) << "while it encodes";
                }
            }
            EXPECT_EQ(stream->RefCount(), 1);
            EXPECT_EQ(ThreadCount(), threadsBefore) << "none outlives the writer";
        }
    }
}

// A process out of threads still exports: threads the system refuses, the first or a later one, leave the
// segments to the owner's thread, with the same bytes and no thread left behind.
TEST(SegmentedEncodingTest, ThreadsTheSystemRefusesLeaveTheSameBytesOnTheOwnersThread) {
    const SegmentPlan plan(22050, 22050, 576);
    const SegmentEncoderSettings settings{22050, 32000, 1, 0};
    const std::vector<float> samples = SignalFor(kMono22050);
    auto encode = [&](int32_t workerCount, const ThreadStarter& starter, int32_t& workersRunning) {
        std::vector<uint8_t> bytes;
        auto encoding = SegmentedEncoding::Create(
            settings, plan, workerCount,
            [&](const uint8_t* data, size_t byteCount) {
                bytes.insert(bytes.end(), data, data + byteCount);
                return true;
            },
            starter);
        if (!encoding) return std::vector<uint8_t>{};
        workersRunning = encoding->WorkerCount();
        for (int64_t frame = 0; frame < kMono22050.frameCount; frame += 100000)
            if (!encoding->Push(samples.data() + frame, std::min<int64_t>(100000, kMono22050.frameCount - frame)))
                return std::vector<uint8_t>{};
        if (!encoding->Finish()) return std::vector<uint8_t>{};
        return bytes;
    };
    int32_t workersRunning = -1;
    const std::vector<uint8_t> reference = encode(3, StartThread, workersRunning);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(workersRunning, 3);
    const int64_t threadsBefore = ThreadCount();
    for (const int refusedThread : {0, 2}) {
        SCOPED_TRACE("thread " + std::to_string(refusedThread) + " refused");
        int started = 0;
        const ThreadStarter refusing = [&](std::function<void()> body) {
            if (started++ == refusedThread)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::jthread(std::move(body));
        };
        workersRunning = -1;
        EXPECT_TRUE(encode(3, refusing, workersRunning) == reference);
        EXPECT_EQ(workersRunning, 0);
        EXPECT_EQ(ThreadCount(), threadsBefore) << "the threads that started are gone";
    }
    workersRunning = -1;
    EXPECT_TRUE(encode(0, StartThread, workersRunning) == reference) << "no workers asked for";
    EXPECT_EQ(workersRunning, 0);
}

// An encoder that cannot be had fails the encoding before a byte is written: each segment's encoder is
// opened on the owner's thread, the first one when the encoding starts.
TEST(SegmentedEncodingTest, AnEncoderThatCannotBeOpenedFailsTheEncodingBeforeAnyByte) {
    const SegmentPlan plan(22050, 22050, 576);
    int sinkCalls = 0;
    for (const int32_t workerCount : {0, 3}) {
        // No encoder opens with bit rate 0.
        EXPECT_FALSE(SegmentedEncoding::Create({22050, 0, 1, 0}, plan, workerCount, [&](const uint8_t*, size_t) {
            ++sinkCalls;
            return true;
        }));
    }
    EXPECT_EQ(sinkCalls, 0);
}

}  // namespace
