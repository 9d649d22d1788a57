// An export without the threads key, driven through the loaded module's slots as a host drives it, against
// libmp3lame alone with the same settings on the same PCM, in the same run: a 4-minute song of stereo
// 44.1 kHz at 128 kbit/s, in normal and in high-quality mode. Processor time of the whole process, so a thread
// the writer started would count; the goal is the library's own cost.
#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "bench/music_pcm.h"
#include "bench/raw_lame.h"
#include "bench/writer_attributes.h"
#include "codec/frame_header.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "plugin/audio_file_handler.h"
#include "plugin/audio_file_writer.h"

namespace {

using benchpcm::kChannels;
using benchpcm::kSampleRate;
constexpr int32_t kBitRate = 128000;
constexpr int64_t kFrameCount = int64_t{4} * 60 * kSampleRate;
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block
constexpr int32_t kNormalQuality = 5;       // the library's settings for the writer's two modes
constexpr int32_t kHighQuality = 2;

const std::vector<float>& Pcm() {
    static const std::vector<float> pcm = benchpcm::Music(kFrameCount);
    return pcm;
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Encoded {
    double seconds = 0;
    std::vector<uint8_t> bytes;
    int64_t framesBeforeFirstAudio = -1;  // frames the host had pushed when the first audio frame was written
};

Encoded EncodeRaw(bool highQuality) {
    const std::vector<float>& pcm = Pcm();
    Encoded result;
    const double start = CpuSeconds();
    lame_global_flags* lame = benchpcm::OpenRawLame(kBitRate, highQuality ? kHighQuality : kNormalQuality);
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * kBlockFrameCount) + 7200);
    for (int64_t frame = 0; frame < kFrameCount; frame += kBlockFrameCount) {
        const int count = static_cast<int>(std::min<int64_t>(kBlockFrameCount, kFrameCount - frame));
        const int produced = lame_encode_buffer_interleaved_ieee_float(lame, pcm.data() + frame * kChannels, count,
                                                                       buffer.data(), static_cast<int>(buffer.size()));
        if (produced < 0) std::abort();
        result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + produced);
    }
    const int produced = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    if (produced < 0) std::abort();
    result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + produced);
    lame_close(lame);
    result.seconds = CpuSeconds() - start;
    return result;
}

// Only what a host has: the handler's slots, no threads key, 4096-frame blocks into a memory stream.
Encoded EncodeThroughModule(IAudioFileHandler* handler, bool highQuality) {
    const std::vector<float>& pcm = Pcm();
    benchpcm::WriterAttributes attributes;
    attributes.Set(attribute_keys::kAudioBitRate, MakeFloatAttribute(kBitRate));
    attributes.Set(attribute_keys::kHighQualityMode, MakeIntegerAttribute(highQuality ? 1 : 0));
    Encoded result;
    const double start = CpuSeconds();
    auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    if (!writer || writer->Open(stream.get(), attributes.list.get()) != 0) std::abort();
    const size_t openedSize = stream->Bytes().size();
    for (int64_t frame = 0; frame < kFrameCount; frame += kBlockFrameCount) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrameCount, kFrameCount - frame));
        if (writer->Write(pcm.data() + frame * kChannels, count) != count) std::abort();
        if (result.framesBeforeFirstAudio < 0 && stream->Bytes().size() > openedSize)
            result.framesBeforeFirstAudio = frame + count;
    }
    if (writer->Close() != 0) std::abort();
    writer.Reset();
    result.seconds = CpuSeconds() - start;
    result.bytes = stream->Bytes();
    return result;
}

// The module's audio frames are the library's when the bytes after its header frame are the raw stream.
bool SameAudioFrames(const std::vector<uint8_t>& exported, const std::vector<uint8_t>& raw) {
    const auto header = codec::ParseFrameHeader(exported.data(), exported.size());
    if (!header) return false;
    const auto audio = exported.begin() + header->FrameByteCount();
    return static_cast<size_t>(exported.end() - audio) == raw.size() && std::equal(audio, exported.end(), raw.begin());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class LoadedHandler {
public:
    LoadedHandler() {
        std::string error;
        module_ = apphost::LoadedModule::Load(MP3_MODULE_PATH, error);
        if (module_) handler_ = module_->CreateHandler("AudioFileHandler", error);
        if (!handler_ || handler_->Attach(context_.get()) != 0) {
            std::fprintf(stderr, "%s: %s\n", MP3_MODULE_PATH, error.c_str());
            std::abort();
        }
    }
    ~LoadedHandler() {
        handler_->Detach();
        handler_.Reset();
    }
    IAudioFileHandler* Get() const { return handler_.get(); }

private:
    RefPtr<apphost::HostContext> context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    std::unique_ptr<apphost::LoadedModule> module_;
    RefPtr<IAudioFileHandler> handler_;
};

// Pairs run back to back in alternating order, so both meet the same load on a shared machine; the figure is
// the median of the pairs' ratios.
void BM_ModuleWriterAgainstRawLibrary(benchmark::State& state) {
    const bool highQuality = state.range(0) != 0;
    Pcm();  // made before any timing
    const LoadedHandler handler;
    std::vector<double> ratios, rawSeconds, moduleSeconds;
    bool sameFrames = true;
    int64_t framesBeforeFirstAudio = 0;
    for (auto _ : state) {
        Encoded raw, exported;
        if (ratios.size() % 2 == 0) {
            raw = EncodeRaw(highQuality);
            exported = EncodeThroughModule(handler.Get(), highQuality);
        } else {
            exported = EncodeThroughModule(handler.Get(), highQuality);
            raw = EncodeRaw(highQuality);
        }
        state.SetIterationTime(exported.seconds);
        sameFrames = sameFrames && SameAudioFrames(exported.bytes, raw.bytes);
        framesBeforeFirstAudio = exported.framesBeforeFirstAudio;
        rawSeconds.push_back(raw.seconds);
        moduleSeconds.push_back(exported.seconds);
        ratios.push_back(exported.seconds / raw.seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFrameCount);
    state.counters["raw_cpu_s"] = Median(rawSeconds);
    state.counters["module_cpu_s"] = Median(moduleSeconds);
    state.counters["cost_ratio"] = Median(ratios);  // module processor time / the library's
    state.counters["same_audio_frames"] = sameFrames ? 1 : 0;
    state.counters["frames_before_first_audio"] = static_cast<double>(framesBeforeFirstAudio);
}

BENCHMARK(BM_ModuleWriterAgainstRawLibrary)
    ->ArgName("high_quality")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
