// Export through the writer against libmp3lame alone with the same settings on the same PCM, in the
// same run: 10 minutes (and a 4-minute song) of stereo 44.1 kHz at 128 kbit/s, in normal and in
// high-quality mode.
#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

#include "apphost/attribute_list.h"
#include "bench/music_pcm.h"
#include "bench/writer_attributes.h"
#include "bench/raw_lame.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_writer.h"

namespace {

using benchpcm::kChannels;
using benchpcm::kSampleRate;
constexpr int32_t kBitRate = 128000;
constexpr int64_t kFrameCount = int64_t{10} * 60 * kSampleRate;

const std::vector<float>& Pcm() {
    static const std::vector<float> pcm = benchpcm::Music(kFrameCount);
    return pcm;
}
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block
constexpr int32_t kNormalQuality = 5;       // the settings the writer's encoder uses
constexpr int32_t kHighQuality = 2;

// Longer exports than the PCM made go round it again; a block never crosses its end.
int64_t BlockFrameCount(int64_t frame, int64_t frameCount) {
    return std::min({int64_t{kBlockFrameCount}, frameCount - frame, kFrameCount - frame % kFrameCount});
}
const float* BlockAt(int64_t frame) { return Pcm().data() + frame % kFrameCount * kChannels; }

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The whole process: the writer encodes on worker threads.
double CpuSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double WallSeconds() { return Seconds(CLOCK_MONOTONIC); }

// Seconds of `clock` for one export of the first `frameCount` frames with libmp3lame alone.
double EncodeRaw(bool highQuality, int64_t frameCount, size_t& byteCount, double (*clock)()) {
    const double start = clock();
    lame_global_flags* lame = benchpcm::OpenRawLame(kBitRate, highQuality ? kHighQuality : kNormalQuality);
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * kBlockFrameCount) + 7200);
    std::vector<unsigned char> stream;
    for (int64_t frame = 0; frame < frameCount;) {
        const int count = static_cast<int>(BlockFrameCount(frame, frameCount));
        const int produced = lame_encode_buffer_interleaved_ieee_float(lame, BlockAt(frame), count, buffer.data(),
                                                                       static_cast<int>(buffer.size()));
        frame += count;
        if (produced < 0) std::abort();
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
    }
    const int produced = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (produced < 0) std::abort();
    stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
    lame_close(lame);
    benchmark::DoNotOptimize(stream.data());
    byteCount = stream.size();
    return clock() - start;
}

// The same through the writer, as a host drives it: 4096-frame blocks into a memory stream.
// `threadCount` 0: one per core.
double EncodeWithWriter(bool highQuality, int64_t frameCount, size_t& byteCount, int32_t threadCount,
                        double (*clock)()) {
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    benchpcm::WriterAttributes attributes;
    attributes.Set(attribute_keys::kAudioBitRate, MakeFloatAttribute(kBitRate));
    attributes.Set(attribute_keys::kHighQualityMode, MakeIntegerAttribute(highQuality ? 1 : 0));
    attributes.Set(attribute_keys::kEncoderThreads, MakeIntegerAttribute(threadCount));
    const double start = clock();
    auto writer = RefPtr<MP3FileWriter>::Adopt(new MP3FileWriter(context.get(), nullptr, nullptr));
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    if (writer->Open(stream.get(), attributes.list.get()) != 0) std::abort();
    for (int64_t frame = 0; frame < frameCount;) {
        const int32_t count = static_cast<int32_t>(BlockFrameCount(frame, frameCount));
        if (writer->Write(BlockAt(frame), count) != count) std::abort();
        frame += count;
    }
    writer->Close();
    benchmark::DoNotOptimize(stream->Bytes().data());
    byteCount = stream->Bytes().size();
    return clock() - start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of iterations that each run one pair of 10-minute exports, raw library and writer back to
// back (in alternating order), so both meet the same load on a shared machine.
struct PairedRuns {
    double rawSeconds = 0;
    double writerSeconds = 0;
    double ratio = 0;  // raw seconds / writer seconds
    size_t rawBytes = 0;
    size_t writerBytes = 0;
};

// `threadCount` for the writer (0: one per core), timed by `clock`; the first `frameCount` frames.
PairedRuns RunPairs(benchmark::State& state, int32_t threadCount, int64_t frameCount, double (*clock)()) {
    const bool highQuality = state.range(0) != 0;
    Pcm();  // made before any timing
    std::vector<double> ratios, rawSeconds, writerSeconds;
    PairedRuns runs;
    for (auto _ : state) {
        double raw = 0, ours = 0;
        if (ratios.size() % 2 == 0) {
            raw = EncodeRaw(highQuality, frameCount, runs.rawBytes, clock);
            ours = EncodeWithWriter(highQuality, frameCount, runs.writerBytes, threadCount, clock);
        } else {
            ours = EncodeWithWriter(highQuality, frameCount, runs.writerBytes, threadCount, clock);
            raw = EncodeRaw(highQuality, frameCount, runs.rawBytes, clock);
        }
        state.SetIterationTime(ours);
        rawSeconds.push_back(raw);
        writerSeconds.push_back(ours);
        ratios.push_back(raw / ours);
    }
    runs.rawSeconds = Median(rawSeconds);
    runs.writerSeconds = Median(writerSeconds);
    runs.ratio = Median(ratios);
    return runs;
}

// Processor time, not wall time, so waiting for the processor does not count; the writer on one encoder
// thread, so the figure is the cost of its segments (pre-roll and join window are encoded twice).
void BM_WriterAgainstRawLibrary(benchmark::State& state) {
    const PairedRuns runs = RunPairs(state, 1, kFrameCount, CpuSeconds);
    state.SetItemsProcessed(state.iterations() * kFrameCount);
    state.counters["raw_s"] = runs.rawSeconds;
    state.counters["writer_s"] = runs.writerSeconds;
    state.counters["throughput_ratio"] = runs.ratio;  // writer frames per second / raw frames per second
    state.counters["raw_mp3_bytes"] = static_cast<double>(runs.rawBytes);
    state.counters["writer_mp3_bytes"] = static_cast<double>(runs.writerBytes);  // plus the header frame
}

// Wall time of the writer on every core (threads key 0) against libmp3lame alone on one thread, for
// 10 minutes and for a 4-minute song. The goals: at least 0.6 x the cores for 10 minutes, 8x for the song
// on 15 cores.
void BM_ParallelWriterAgainstRawLibrary(benchmark::State& state) {
    const PairedRuns runs = RunPairs(state, 0, state.range(1) * 60 * kSampleRate, WallSeconds);
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["cores"] = cores;
    state.counters["raw_wall_s"] = runs.rawSeconds;
    state.counters["writer_wall_s"] = runs.writerSeconds;
    state.counters["speedup"] = runs.ratio;
    state.counters["speedup_per_core"] = runs.ratio / cores;
}

// Processor time of the whole process with the writer on every core (threads key 0) against libmp3lame
// alone, for 10 and 60 minutes: what the segments cost on top of one encoder. The goal: at most 1.10x. Unlike
// wall time, this hardly depends on what else the machine runs.
void BM_ParallelWriterProcessorTime(benchmark::State& state) {
    const PairedRuns runs = RunPairs(state, 0, state.range(1) * 60 * kSampleRate, CpuSeconds);
    state.counters["raw_cpu_s"] = runs.rawSeconds;
    state.counters["writer_cpu_s"] = runs.writerSeconds;
    state.counters["cpu_ratio"] = 1 / runs.ratio;  // writer processor time / raw processor time
}

void QualityModes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("high_quality")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

void QualityModesAndLengths(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"high_quality", "minutes"})
        ->ArgsProduct({{0, 1}, {10, 4}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
}

void QualityModesAndLongLengths(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"high_quality", "minutes"})
        ->ArgsProduct({{0, 1}, {10, 60}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

BENCHMARK(BM_WriterAgainstRawLibrary)->Apply(QualityModes);
BENCHMARK(BM_ParallelWriterAgainstRawLibrary)->Apply(QualityModesAndLengths);
BENCHMARK(BM_ParallelWriterProcessorTime)->Apply(QualityModesAndLongLengths);
}  // namespace

BENCHMARK_MAIN();
