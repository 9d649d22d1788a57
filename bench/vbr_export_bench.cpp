// A 10-minute stereo export by quality (-V 2) through the writer on 15 encoder threads, against the lame
// program itself encoding the same PCM with -V 2 on its one thread, in the same run. Wall time: the goal is
// the writer in at most 0.15 of lame's time. The writer runs in normal and in high-quality mode; lame's own
// -V 2 default (-q 3) takes the library's best quality step, as the high-quality mode does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "bench/writer_attributes.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_writer.h"

namespace {

using benchpcm::kChannels;
using benchpcm::kSampleRate;
constexpr int64_t kFrameCount = int64_t{10} * 60 * kSampleRate;
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block
constexpr int32_t kThreadCount = 15;
constexpr double kVbrQuality = 2.0;

// Music-like load, on the 16-bit grid so that lame's WAV input and the writer's floats are the same audio.
const std::vector<int16_t>& Pcm16() {
    static const std::vector<int16_t> pcm = [] {
        std::vector<int16_t> samples(static_cast<size_t>(kFrameCount * kChannels));
        uint32_t noise = 12345;
        for (int64_t frame = 0; frame < kFrameCount; ++frame) {
            const double t = static_cast<double>(frame) / kSampleRate;
            const double burst = std::fmod(t, 7.0) < 1.0 ? 0.2 : 0.01;  // noisy passages vary the frame sizes
            for (int32_t channel = 0; channel < kChannels; ++channel) {
                noise = noise * 1664525u + 1013904223u;
                const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * burst;
                const double base = 220.0 * (1 + channel) * (1 + 0.05 * std::sin(2 * std::numbers::pi * 0.1 * t));
                const double value = 0.3 * std::sin(2 * std::numbers::pi * base * t) +
                                     0.15 * std::sin(2 * std::numbers::pi * 3.01 * base * t) + hiss;
                samples[static_cast<size_t>(frame * kChannels + channel)] =
                    static_cast<int16_t>(std::lround(value * 32767));
            }
        }
        return samples;
    }();
    return pcm;
}

const std::vector<float>& PcmFloat() {
    static const std::vector<float> pcm = [] {
        std::vector<float> samples(Pcm16().size());
        std::transform(Pcm16().begin(), Pcm16().end(), samples.begin(), [](int16_t s) { return s / 32768.0f; });
        return samples;
    }();
    return pcm;
}

void PutLittleEndian(std::ofstream& out, uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) out.put(static_cast<char>(value >> (8 * i)));
}

// The PCM as a 16-bit WAV file for lame, written once.
const std::filesystem::path& WavFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("vbr_bench_" + std::to_string(getpid()) + ".wav");
        std::ofstream out(file, std::ios::binary);
        const uint32_t dataBytes = static_cast<uint32_t>(Pcm16().size() * 2);
        out.write("RIFF", 4);
        PutLittleEndian(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        PutLittleEndian(out, 16, 4);
        PutLittleEndian(out, 1, 2);
        PutLittleEndian(out, kChannels, 2);
        PutLittleEndian(out, kSampleRate, 4);
        PutLittleEndian(out, kSampleRate * kChannels * 2, 4);
        PutLittleEndian(out, kChannels * 2, 2);
        PutLittleEndian(out, 16, 2);
        out.write("data", 4);
        PutLittleEndian(out, dataBytes, 4);
        out.write(reinterpret_cast<const char*>(Pcm16().data()), static_cast<std::streamsize>(dataBytes));
        return file;
    }();
    return path;
}

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() { return Seconds(CLOCK_MONOTONIC); }

// Processor time of the lame processes this one waited for.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Processor time spent while the machine is shared says what the wall time would be on free cores.
struct Times {
    double wall = 0;
    double cpu = 0;      // every thread
    double hostCpu = 0;  // the host's thread, which writes and joins while the workers encode
};

Times EncodeWithLameProgram(size_t& byteCount) {
    const std::filesystem::path mp3 = WavFile().string() + ".mp3";
    const std::string command = "lame --silent -V 2 '" + WavFile().string() + "' '" + mp3.string() + "'";
    const double start = WallSeconds();
    const double cpuStart = ChildCpuSeconds();
    if (std::system(command.c_str()) != 0) std::abort();
    Times times;
    times.wall = WallSeconds() - start;
    times.cpu = times.hostCpu = ChildCpuSeconds() - cpuStart;
    byteCount = static_cast<size_t>(std::filesystem::file_size(mp3));
    std::filesystem::remove(mp3);
    return times;
}

Times EncodeWithWriter(bool highQuality, size_t& byteCount) {
    const std::vector<float>& pcm = PcmFloat();
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    benchpcm::WriterAttributes attributes;
    attributes.Set(attribute_keys::kHighQualityMode, MakeIntegerAttribute(highQuality ? 1 : 0));
    attributes.Set(attribute_keys::kEncoderThreads, MakeIntegerAttribute(kThreadCount));
    attributes.Set(attribute_keys::kEncodingMode, MakeIntegerAttribute(1));
    attributes.Set(attribute_keys::kVbrQuality, MakeFloatAttribute(kVbrQuality));
    const double start = WallSeconds();
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double hostStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    auto writer = RefPtr<MP3FileWriter>::Adopt(new MP3FileWriter(context.get(), nullptr, nullptr));
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    if (writer->Open(stream.get(), attributes.list.get()) != 0) std::abort();
    for (int64_t frame = 0; frame < kFrameCount; frame += kBlockFrameCount) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrameCount, kFrameCount - frame));
        if (writer->Write(pcm.data() + frame * kChannels, count) != count) std::abort();
    }
    writer->Close();
    Times times;
    times.wall = WallSeconds() - start;
    times.cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    times.hostCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - hostStart;
    byteCount = stream->Bytes().size();
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Pairs of runs in alternating order, so both meet the same load on a shared machine.
void BM_VbrWriterAgainstLameProgram(benchmark::State& state) {
    const bool highQuality = state.range(0) != 0;
    WavFile();
    PcmFloat();
    std::vector<double> lameSeconds, writerSeconds, ratios, lameCpu, writerCpu, hostCpu, freeCoreRatios;
    size_t lameBytes = 0, writerBytes = 0;
    for (auto _ : state) {
        Times lame, ours;
        if (ratios.size() % 2 == 0) {
            lame = EncodeWithLameProgram(lameBytes);
            ours = EncodeWithWriter(highQuality, writerBytes);
        } else {
            ours = EncodeWithWriter(highQuality, writerBytes);
            lame = EncodeWithLameProgram(lameBytes);
        }
        state.SetIterationTime(ours.wall);
        lameSeconds.push_back(lame.wall);
        writerSeconds.push_back(ours.wall);
        ratios.push_back(ours.wall / lame.wall);
        lameCpu.push_back(lame.cpu);
        writerCpu.push_back(ours.cpu);
        hostCpu.push_back(ours.hostCpu);
        // The host's thread in series with the workers' share of 15 free cores, against lame's processor time.
        freeCoreRatios.push_back((ours.hostCpu + (ours.cpu - ours.hostCpu) / kThreadCount) / lame.cpu);
    }
    state.counters["lame_wall_s"] = Median(lameSeconds);
    state.counters["writer_wall_s"] = Median(writerSeconds);
    state.counters["time_ratio"] = Median(ratios);  // writer wall time / lame wall time; goal <= 0.15
    state.counters["lame_cpu_s"] = Median(lameCpu);
    state.counters["writer_cpu_s"] = Median(writerCpu);
    state.counters["host_thread_cpu_s"] = Median(hostCpu);
    state.counters["free_core_ratio"] = Median(freeCoreRatios);
    state.counters["lame_mp3_bytes"] = static_cast<double>(lameBytes);
    state.counters["writer_mp3_bytes"] = static_cast<double>(writerBytes);
}

BENCHMARK(BM_VbrWriterAgainstLameProgram)
    ->ArgName("high_quality")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(WavFile());
    return 0;
}
