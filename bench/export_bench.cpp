// Export through the writer against libmp3lame alone with the same settings on the same PCM, in the
// same run: 10 minutes of stereo 44.1 kHz at 128 kbit/s, in normal and in high-quality mode.
#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_writer.h"

namespace {

constexpr int32_t kSampleRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int32_t kBitRate = 128000;
constexpr int64_t kFrameCount = int64_t{10} * 60 * kSampleRate;
constexpr int32_t kBlockFrameCount = 4096;  // a typical host block
constexpr int32_t kNormalQuality = 5;       // the settings the writer's encoder uses
constexpr int32_t kHighQuality = 2;

// Music-like load for the encoder: a few drifting tones over quiet noise, different per channel.
const std::vector<float>& Pcm() {
    static const std::vector<float> pcm = [] {
        std::vector<float> samples(static_cast<size_t>(kFrameCount * kChannels));
        uint32_t noise = 12345;
        for (int64_t frame = 0; frame < kFrameCount; ++frame) {
            const double t = static_cast<double>(frame) / kSampleRate;
            for (int32_t channel = 0; channel < kChannels; ++channel) {
                noise = noise * 1664525u + 1013904223u;
                const double hiss = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
                const double base = 220.0 * (1 + channel) * (1 + 0.05 * std::sin(2 * std::numbers::pi * 0.1 * t));
                const double value = 0.3 * std::sin(2 * std::numbers::pi * base * t) +
                                     0.15 * std::sin(2 * std::numbers::pi * 3.01 * base * t) + hiss;
                samples[static_cast<size_t>(frame * kChannels + channel)] = static_cast<float>(value);
            }
        }
        return samples;
    }();
    return pcm;
}

void Report(benchmark::State& state, size_t byteCount) {
    state.SetItemsProcessed(state.iterations() * kFrameCount);
    state.SetBytesProcessed(state.iterations() * kFrameCount * kChannels * int64_t{sizeof(float)});
    state.counters["mp3_bytes"] = static_cast<double>(byteCount);
}

void BM_RawLame(benchmark::State& state) {
    const int32_t quality = state.range(0) ? kHighQuality : kNormalQuality;
    const std::vector<float>& pcm = Pcm();
    size_t byteCount = 0;
    for (auto _ : state) {
        lame_global_flags* lame = lame_init();
        lame_set_num_channels(lame, kChannels);
        lame_set_in_samplerate(lame, kSampleRate);
        lame_set_out_samplerate(lame, kSampleRate);
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, kBitRate / 1000);
        lame_set_mode(lame, JOINT_STEREO);
        lame_set_quality(lame, quality);
        lame_set_bWriteVbrTag(lame, 0);
        lame_set_write_id3tag_automatic(lame, 0);
        if (lame_init_params(lame) < 0) std::abort();
        std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * kBlockFrameCount) + 7200);
        std::vector<unsigned char> stream;
        stream.reserve(12u << 20);
        for (int64_t frame = 0; frame < kFrameCount; frame += kBlockFrameCount) {
            const int count = static_cast<int>(std::min<int64_t>(kBlockFrameCount, kFrameCount - frame));
            const int produced = lame_encode_buffer_interleaved_ieee_float(
                lame, pcm.data() + frame * kChannels, count, buffer.data(), static_cast<int>(buffer.size()));
            if (produced < 0) std::abort();
            stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
        }
        const int produced = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
        if (produced < 0) std::abort();
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + produced);
        lame_close(lame);
        byteCount = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    Report(state, byteCount);
}

void BM_Writer(benchmark::State& state) {
    const std::vector<float>& pcm = Pcm();
    auto context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    auto set = [&](const char* key, const AttributeValue& value) { attributes->SetValue(key, &value, 0); };
    set("AudioSampleRate", MakeFloatAttribute(kSampleRate));
    set("AudioChannels", MakeIntegerAttribute(kChannels));
    set("AudioBitRate", MakeFloatAttribute(kBitRate));
    set("Harwendale MP3 HighQuality Mode", MakeIntegerAttribute(state.range(0) ? 1 : 0));
    size_t byteCount = 0;
    for (auto _ : state) {
        int32_t surroundRefused = 0;
        auto writer = RefPtr<MP3FileWriter>::Adopt(new MP3FileWriter(context.get(), &surroundRefused, 0));
        auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
        if (writer->Open(stream.get(), attributes.get()) != 0) std::abort();
        for (int64_t frame = 0; frame < kFrameCount; frame += kBlockFrameCount) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(kBlockFrameCount, kFrameCount - frame));
            if (writer->Write(pcm.data() + frame * kChannels, count) != count) std::abort();
        }
        writer->Close();
        byteCount = stream->Bytes().size();
        benchmark::DoNotOptimize(stream->Bytes().data());
    }
    Report(state, byteCount);
}

// One iteration is a whole 10-minute export. The fastest of the repetitions is the figure least disturbed
// by other work on the machine; run with --benchmark_enable_random_interleaving=true so that the raw library
// and the writer share the machine's ups and downs.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void Configure(benchmark::internal::Benchmark* b) {
    b->ArgName("high_quality")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    b->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_RawLame)->Apply(Configure);
BENCHMARK(BM_Writer)->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
