// The writer on hostile input: random sequences of Open, Write, Close and UpdateTag, with export settings near
// and beyond what the encoder takes (one encoder over the stream, or segments on one thread or several), PCM that
// holds NaN, infinities and huge values, frame counts of every sign, and a stream that fails or shortens chosen
// writes and seeks. A refused Open writes nothing; a session that Close reports complete must have written MPEG
// audio.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/faulty_stream.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "codec/frame_header.h"
#include "fuzz/fuzz_input.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_handler.h"
#include "plugin/audio_file_writer.h"

namespace {

constexpr int kMaxCallCount = 24;
constexpr int32_t kMaxFramesPerWrite = 6000;  // bounds the encoder's work per run
constexpr double kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000, 7999, 1};
constexpr double kBitRates[] = {8000,   16000,  32000,  64000, 96000, 128000, 192000,
                                256000, 320000, 321000, 18000, 20000, 0,      -128000};
const std::vector<const char*> kListKeys = {
    attribute_keys::kAudioSampleRate,  attribute_keys::kAudioChannels,    attribute_keys::kAudioBitRate,
    attribute_keys::kHighQualityMode,  attribute_keys::kAddID3v1Tag,      attribute_keys::kMP3Export,
    attribute_keys::kMediaTrackTitle,  attribute_keys::kMediaArtist,      attribute_keys::kMediaGenre,
    attribute_keys::kMediaReleaseDate, attribute_keys::kMediaTrackNumber, attribute_keys::kEncoderThreads,
    attribute_keys::kEncodingMode,     attribute_keys::kVbrQuality};

// Mostly settings the encoder can take, so that sessions start; sometimes anything at all.
RefPtr<apphost::AttributeList> ExportSettings(fuzz::FuzzInput& input, int32_t& channelCount) {
    if (input.TakeIndex(8) == 0) {
        auto list = fuzz::HostileAttributes(input, kListKeys, 10);
        channelCount = static_cast<int32_t>(list->Integer(attribute_keys::kAudioChannels).value_or(0));
        return list;
    }
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    auto set = [&](const char* key, const AttributeValue& value) { list->SetValue(key, &value, 0); };
    channelCount = static_cast<int32_t>(input.TakeIndex(7));
    set(attribute_keys::kAudioSampleRate, MakeFloatAttribute(kSampleRates[input.TakeIndex(std::size(kSampleRates))]));
    set(attribute_keys::kAudioChannels, MakeIntegerAttribute(channelCount));
    set(attribute_keys::kAudioBitRate, MakeFloatAttribute(kBitRates[input.TakeIndex(std::size(kBitRates))]));
    set(attribute_keys::kHighQualityMode, MakeIntegerAttribute(input.TakeIndex(3)));
    set(attribute_keys::kAddID3v1Tag, MakeIntegerAttribute(input.TakeIndex(3)));
    // Mostly one encoder over the whole stream (no key), often segments on the host's thread (1), sometimes on
    // a few threads; never 0, which starts one a core for every session.
    const uint32_t threads = input.TakeIndex(8);
    if (threads >= 3) set(attribute_keys::kEncoderThreads, MakeIntegerAttribute(threads > 5 ? threads - 4 : 1));
    set(attribute_keys::kMediaTrackTitle, MakeText8Attribute("Fuzz"));
    return list;
}

std::vector<float> Samples(fuzz::FuzzInput& input, size_t count) {
    std::vector<float> samples(count);
    const uint8_t kind = input.Take<uint8_t>();
    for (size_t i = 0; i < count; ++i) {
        // Mostly a cheap pattern with wild values sprinkled in, so that long blocks cost few bytes.
        if (input.Empty() || (kind & 1)) {
            samples[i] = static_cast<float>(static_cast<int>(i * 7919u % 2001u) - 1000) / 1000.0f * (kind >> 4);
        } else {
            samples[i] = static_cast<float>(input.TakeDouble());
        }
    }
    return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static apphost::HostContext* context = new apphost::HostContext();
    context->Preferences().Replace({});
    fuzz::FuzzInput input(data, size);

    auto handler = RefPtr<MP3FileHandler>::Adopt(new MP3FileHandler);
    handler->Attach(context);
    auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
    if (!writer) std::abort();

    auto memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    auto stream =
        RefPtr<apphost::FaultyStream>::Adopt(new apphost::FaultyStream(RefPtr<IHostStream>::Retain(memory.get())));
    bool faultsPlanned = false;
    int32_t channelCount = 0;
    bool opened = false;
    for (int call = 0; call < kMaxCallCount && !input.Empty(); ++call) {
        switch (input.TakeIndex(8)) {
            case 0:
            case 1: {
                if (!opened) {
                    memory = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
                    stream = RefPtr<apphost::FaultyStream>::Adopt(
                        new apphost::FaultyStream(RefPtr<IHostStream>::Retain(memory.get())));
                    faultsPlanned = false;
                    if (input.TakeIndex(4) == 0) {
                        faultsPlanned = true;
                        const int n = static_cast<int>(input.TakeIndex(12)) + 1;
                        switch (input.TakeIndex(3)) {
                            case 0: stream->FailWrite(n); break;
                            case 1: stream->ShortenWrite(n); break;
                            default: stream->FailSeek(n); break;
                        }
                    }
                }
                int32_t asked = 0;
                auto settings = ExportSettings(input, asked);
                const int32_t result = writer->Open(input.TakeIndex(16) ? stream.get() : nullptr, settings.get());
                // A refused session writes nothing into the fresh stream.
                if (result != kResultOk && !opened && !memory->Bytes().empty()) std::abort();
                if (result == kResultOk) {
                    if (opened) std::abort();  // a second session while one is open
                    opened = true;
                    channelCount = asked;  // the frames of this session have this many samples
                }
                break;
            }
            case 2:
            case 3:
            case 4: {
                int32_t frameCount = static_cast<int32_t>(input.TakeIndex(kMaxFramesPerWrite + 1));
                if (input.TakeIndex(16) == 0) frameCount = -frameCount - 1;
                const size_t sampleCount = frameCount > 0 && channelCount > 0 && channelCount <= 8
                                               ? size_t(frameCount) * size_t(channelCount)
                                               : 0;
                const std::vector<float> samples = Samples(input, sampleCount);
                const int32_t result = writer->Write(sampleCount ? samples.data() : nullptr, frameCount);
                if (result != -1 && result != frameCount) std::abort();
                break;
            }
            case 5:
            case 6: {
                const int32_t result = writer->Close();
                if (result != kResultOk && result != kResultFalse) std::abort();
                // A complete session wrote a file that starts with a frame.
                if (opened && result == kResultOk && !faultsPlanned) {
                    const std::vector<uint8_t>& bytes = memory->Bytes();
                    if (!codec::ParseFrameHeader(bytes.data(), bytes.size())) std::abort();
                }
                opened = false;
                break;
            }
            default: {
                // On a copy of what was written so far: a host updates the tag of a finished file.
                auto copy = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream(memory->Bytes()));
                auto attributes = fuzz::HostileAttributes(input, kListKeys, 8);
                writer->UpdateTag(copy.get(), attributes.get());
                break;
            }
        }
    }
    writer->Close();
    writer.Reset();
    handler->Detach();
    return 0;
}
