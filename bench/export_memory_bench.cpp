// Peak memory of an export through the writer beyond that of libmp3lame alone on the same PCM, and how
// much audio the writer takes before its first byte. Each export runs in a child process of its own (the
// PCM made before, shared), so that no run reuses memory an earlier one gave back to the allocator; the
// figure is the child's peak resident set (VmHWM, reset at its start) above its resident set at the start.
#include <benchmark/benchmark.h>
#include <lame/lame.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/host_object.h"
#include "base/ref_ptr.h"
#include "bench/music_pcm.h"
#include "bench/writer_attributes.h"
#include "bench/raw_lame.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "host/host_stream.h"
#include "mp3/mp3_file_writer.h"

namespace {

using benchpcm::kChannels;
using benchpcm::kSampleRate;
constexpr int32_t kBitRate = 128000;
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block
constexpr int32_t kNormalQuality = 5;
constexpr int64_t kLongestMinutes = 30;
constexpr int64_t kNoThreadsKey = -1;
constexpr int64_t kRawLibrary = -2;

const std::vector<float>& Pcm() {
    static const std::vector<float> pcm = benchpcm::Music(kLongestMinutes * 60 * kSampleRate);
    return pcm;
}

// A line "Key:   N kB" of /proc/self/status, in bytes.
int64_t StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return std::atoll(line.c_str() + keyLength + 1) * 1024;
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct Measured {
    int64_t peakByteCount = -1;          // above the resident set at the start
    int64_t framesBeforeFirstByte = -1;  // input frames the writer had taken when the stream got its first byte
};

void EncodeRaw(int64_t frameCount) {
    const std::vector<float>& pcm = Pcm();
    lame_global_flags* lame = benchpcm::OpenRawLame(kBitRate, kNormalQuality);
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * kBlockFrameCount) + 7200);
    for (int64_t frame = 0; frame < frameCount; frame += kBlockFrameCount) {
        const int count = static_cast<int>(std::min<int64_t>(kBlockFrameCount, frameCount - frame));
        if (lame_encode_buffer_interleaved_ieee_float(lame, pcm.data() + frame * kChannels, count, buffer.data(),
                                                      static_cast<int>(buffer.size())) < 0)
            std::abort();
    }
    if (lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size())) < 0) std::abort();
    lame_close(lame);
}

// Takes the writer's bytes and keeps none, so that the output takes no memory in either case.
class CountingStream final : public apphost::HostObject<IHostStream> {
public:
    CountingStream() : HostObject(kIUnknownBaseId) {}
    tresult Read(void*, int32_t, int32_t* bytesRead) override {
        if (bytesRead) *bytesRead = 0;
        return kResultFalse;
    }
    tresult Write(const void*, int32_t byteCount, int32_t* bytesWritten) override {
        position_ += byteCount;
        size_ = std::max(size_, position_);
        if (bytesWritten) *bytesWritten = byteCount;
        return kResultOk;
    }
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override {
        position_ = origin == kFromEnd ? size_ + offset : origin == kFromStart ? offset : position_ + offset;
        if (position) *position = position_;
        return kResultOk;
    }
    tresult Tell(int64_t* position) override {
        *position = position_;
        return kResultOk;
    }
    int64_t Size() const { return size_; }

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
};

int64_t EncodeWithWriter(int64_t frameCount, int64_t threads) {
    const std::vector<float>& pcm = Pcm();
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    benchpcm::WriterAttributes attributes;
    attributes.Set(attribute_keys::kAudioBitRate, MakeFloatAttribute(kBitRate));
    if (threads != kNoThreadsKey) attributes.Set(attribute_keys::kEncoderThreads, MakeIntegerAttribute(threads));
    auto stream = RefPtr<CountingStream>::Adopt(new CountingStream);
    auto writer = RefPtr<MP3FileWriter>::Adopt(new MP3FileWriter(context.get(), nullptr, nullptr));
    if (writer->Open(stream.get(), attributes.list.get()) != 0) std::abort();
    int64_t framesBeforeFirstByte = -1;
    for (int64_t frame = 0; frame < frameCount; frame += kBlockFrameCount) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrameCount, frameCount - frame));
        if (writer->Write(pcm.data() + frame * kChannels, count) != count) std::abort();
        if (framesBeforeFirstByte < 0 && stream->Size() > 0) framesBeforeFirstByte = frame + count;
    }
    if (writer->Close() != 0) std::abort();
    return framesBeforeFirstByte < 0 ? frameCount : framesBeforeFirstByte;
}

Measured MeasureInChild(int64_t frameCount, int64_t threads) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        close(pipeEnds[0]);
        Measured measured;
        if (ResetPeak()) {
            const int64_t start = StatusBytes("VmRSS");
            measured.framesBeforeFirstByte = threads == kRawLibrary ? 0 : EncodeWithWriter(frameCount, threads);
            if (threads == kRawLibrary) EncodeRaw(frameCount);
            measured.peakByteCount = StatusBytes("VmHWM") - start;
        }
        const bool sent = write(pipeEnds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measured measured;
    if (read(pipeEnds[0], &measured, sizeof measured) != static_cast<ssize_t>(sizeof measured)) measured = Measured{};
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return measured;
}

constexpr double kMiB = 1024.0 * 1024.0;

// range(0): minutes; range(1): the threads key (-1 absent).
void BM_WriterPeakMemory(benchmark::State& state) {
    const int64_t frameCount = state.range(0) * 60 * kSampleRate;
    const int64_t threads = state.range(1);
    Pcm();
    Measured raw, writer;
    for (auto _ : state) {
        raw = MeasureInChild(frameCount, kRawLibrary);
        writer = MeasureInChild(frameCount, threads);
    }
    if (raw.peakByteCount < 0 || writer.peakByteCount < 0) state.SkipWithError("no peak resident set from /proc");
    state.counters["raw_peak_MiB"] = static_cast<double>(raw.peakByteCount) / kMiB;
    state.counters["writer_peak_MiB"] = static_cast<double>(writer.peakByteCount) / kMiB;
    state.counters["extra_MiB"] = static_cast<double>(writer.peakByteCount - raw.peakByteCount) / kMiB;
    state.counters["first_byte_after_s"] = static_cast<double>(writer.framesBeforeFirstByte) / kSampleRate;
}

BENCHMARK(BM_WriterPeakMemory)
    ->ArgNames({"minutes", "threads"})
    ->ArgsProduct({{4, 10, kLongestMinutes}, {kNoThreadsKey, 0, 64}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
