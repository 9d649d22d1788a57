/*
 * Runs MP3 exports and imports on memory streams, so a test needs no files or real host. Settings
 * become an attribute list that the writer reads on opening; samples then go through Write, and
 * the stream's bytes are collected once the writer is closed. Those bytes can be fed back through
 * the reader, which returns the samples and the attributes it reported. Both directions borrow a
 * host fixture that holds the context and the attached handler, so it has to outlive the call. A
 * failed open shows up in the result for the caller to check.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "apphost/message_receiver.h"
#include "base/ref_ptr.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_handler.h"
#include "mp3/mp3_file_reader.h"
#include "mp3/mp3_file_writer.h"

// Exports and imports in memory, through the module's own writer and reader.
namespace harness {

// The keys the export settings write, as a host hands them to the writer.
struct ExportSettings {
    // The first three fields start out filled, so default settings describe a 44.1 kHz stereo
    // export at 128 kbit/s. Reset one to test a host that omits its key.
    std::optional<double> sampleRate = 44100.0;
    std::optional<int64_t> channelCount = 2;
    std::optional<double> bitRate = 128000.0;
    std::optional<int64_t> highQuality;
    std::optional<int64_t> addTag;
    std::optional<std::string> title;
    std::optional<int64_t> threads;  // encoder threads
    std::optional<int64_t> encodingMode;
    std::optional<double> vbrQuality;
};

// An export's encoding settings, without a tag.
inline ExportSettings EncodingSettings(double sampleRate, int64_t channelCount, double bitRate, int64_t highQuality) {
    ExportSettings settings;
    settings.sampleRate = sampleRate;
    settings.channelCount = channelCount;
    settings.bitRate = bitRate;
    settings.highQuality = highQuality;
    return settings;
}

// An empty field leaves its key out of the list altogether, which the writer can tell apart from a
// key set to 0.
inline RefPtr<apphost::AttributeList> MakeAttributes(const ExportSettings& s) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    // Binding to a const reference gives the temporary attribute an address to pass on; the
    // temporary is gone once the calling statement ends.
    auto set = [&](const char* key, const AttributeValue& value) { list->SetValue(key, &value, 0); };
    if (s.sampleRate) set("AudioSampleRate", MakeFloatAttribute(*s.sampleRate));
    if (s.channelCount) set("AudioChannels", MakeIntegerAttribute(*s.channelCount));
    if (s.bitRate) set("AudioBitRate", MakeFloatAttribute(*s.bitRate));
    if (s.highQuality) set("Harwendale MP3 HighQuality Mode", MakeIntegerAttribute(*s.highQuality));
    if (s.addTag) set("Add ID3v1 Tag", MakeIntegerAttribute(*s.addTag));
    if (s.title) set("MediaTrackTitle", MakeText8Attribute(s.title->c_str()));
    if (s.threads) set("Harwendale MP3 Encoder Threads", MakeIntegerAttribute(*s.threads));
    if (s.encodingMode) set("Harwendale MP3 Encoding Mode", MakeIntegerAttribute(*s.encodingMode));
    if (s.vbrQuality) set("Harwendale MP3 VBR Quality", MakeFloatAttribute(*s.vbrQuality));
    return list;
}

struct HostFixture {
    RefPtr<apphost::HostContext> context = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext);
    // Declared after the context, so it is released first.
    RefPtr<MP3FileHandler> handler = RefPtr<MP3FileHandler>::Adopt(new MP3FileHandler);

    HostFixture() { handler->Attach(context.get()); }
    ~HostFixture() { handler->Detach(); }  // as a host does before it lets go: the handler keeps the context till then
    // A copy would share the handler and detach it a second time when destroyed.
    HostFixture(const HostFixture&) = delete;
    HostFixture& operator=(const HostFixture&) = delete;

    // The writer gets the refusal note of this same handler. ExportSamples drops its writer before
    // returning, so a test learns of a refusal by asking the handler afterwards through
    // SurroundRefused.
    RefPtr<MP3FileWriter> NewWriter() {
        return RefPtr<MP3FileWriter>::Adopt(
            new MP3FileWriter(context.get(), handler.get(), handler->SurroundRefusalNote()));
    }
    // Whether a writer refused more than two channels; the handler's message is taken.
    bool SurroundRefused() {
        auto receiver = RefPtr<apphost::MessageReceiver>::Adopt(new apphost::MessageReceiver);
        return handler->ReportPendingError(receiver.get()) == kResultOk;
    }
};

// `allWritesTaken` stays true when nothing was written, as after a failed open, so it means
// something only together with `opened`.
struct Export {
    bool opened = false;
    bool allWritesTaken = true;
    std::vector<uint8_t> bytes;
};

// `chunkFrameCount` frames per Write call (0: all at once).
inline Export ExportSamples(HostFixture& host, const ExportSettings& settings, const std::vector<float>& samples,
                            int64_t chunkFrameCount = 0) {
    Export result;
    const int32_t channelCount = static_cast<int32_t>(settings.channelCount.value_or(0));
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    RefPtr<MP3FileWriter> writer = host.NewWriter();
    auto attributes = MakeAttributes(settings);
    result.opened = writer->Open(stream.get(), attributes.get()) == 0;
    if (result.opened && channelCount > 0) {
        // Samples are interleaved; an incomplete last frame is dropped, so 7 stereo samples give 3
        // frames.
        const int64_t frameCount = static_cast<int64_t>(samples.size()) / channelCount;
        const int64_t chunk = chunkFrameCount > 0 ? chunkFrameCount : std::max<int64_t>(frameCount, 1);
        for (int64_t frame = 0; frame < frameCount; frame += chunk) {
            // The last chunk takes what is left: 10000 frames in chunks of 4000 go out as 4000,
            // 4000 and 2000.
            const int32_t count = static_cast<int32_t>(std::min(chunk, frameCount - frame));
            if (writer->Write(samples.data() + frame * channelCount, count) != count) result.allWritesTaken = false;
        }
    }
    // Closing is expected to succeed even when opening failed. The bytes are fetched afterwards so
    // that whatever Close writes is included.
    EXPECT_EQ(writer->Close(), 0);
    result.bytes = stream->Bytes();
    return result;
}

struct Import {
    bool opened = false;
    int64_t reportedFrameCount = -1;  // "MediaFrameCount"
    double sampleRate = 0;
    int64_t channelCount = 0;
    std::string bitRateText;     // "AudioInfo"
    std::vector<float> samples;  // interleaved, everything Read delivered
};

inline Import ImportBytes(HostFixture& host, const std::vector<uint8_t>& bytes) {
    Import result;
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(bytes));
    auto attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    auto reader = RefPtr<MP3FileReader>::Adopt(new MP3FileReader(host.context.get()));
    result.opened = reader->Open(stream.get(), attributes.get()) == 0;
    if (!result.opened) return result;
    // A missing key yields -1, which keeps it distinct from a reported length of 0.
    result.reportedFrameCount = attributes->Integer("MediaFrameCount").value_or(-1);
    result.sampleRate = attributes->Float("AudioSampleRate").value_or(0);
    result.channelCount = attributes->Integer("AudioChannels").value_or(0);
    result.bitRateText = attributes->Text8("AudioInfo").value_or("");
    if (result.channelCount <= 0) return result;
    constexpr int32_t kBlockFrameCount = 4096;
    std::vector<float> block(static_cast<size_t>(kBlockFrameCount * result.channelCount));
    // A short read ends the stream; after it the reader hands out blocks of zeros, which is also all that
    // marks an end falling on a block boundary. The bound keeps a reader that never ends from filling the memory.
    const int64_t frameBound = std::max<int64_t>(result.reportedFrameCount, 0) + 2 * kBlockFrameCount;
    const size_t blockSampleCount = block.size();
    bool endedShort = false;
    // The bound is tested before each read, so the result can pass it by part of a block: with
    // 10000 frames reported it is 18192, and a fifth block still brings the total to 20480.
    while (static_cast<int64_t>(result.samples.size() / result.channelCount) < frameBound) {
        const int32_t got = reader->Read(block.data(), kBlockFrameCount);
        if (got <= 0) break;
        // Read counts frames while the vectors hold single samples, hence the factor.
        result.samples.insert(result.samples.end(), block.begin(), block.begin() + got * result.channelCount);
        if (got < kBlockFrameCount) {
            endedShort = true;
            break;
        }
    }
    // Drops trailing all-zero blocks as long as the reported length stays covered. With 10000
    // frames reported and 20480 read, two zero blocks can go, leaving 12288; a third would leave
    // 8192, so it stays even if silent.
    while (!endedShort && result.samples.size() >= blockSampleCount &&
           static_cast<int64_t>((result.samples.size() - blockSampleCount) / result.channelCount) >=
               result.reportedFrameCount &&
           std::all_of(result.samples.end() - static_cast<std::ptrdiff_t>(blockSampleCount), result.samples.end(),
                       [](float sample) { return sample == 0.0f; }))
        result.samples.resize(result.samples.size() - blockSampleCount);
    reader->Close();
    return result;
}

}  // namespace harness
