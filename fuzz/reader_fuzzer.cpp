// Drives a reader made by the handler through its interface on arbitrary bytes: Open, Read in
// blocks of changing size, Seek into the middle, to the end and back to the start, with or without workers.
#include <cstdint>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "mp3/mp3_file_handler.h"
#include "plugin/audio_file_reader.h"

namespace {

constexpr int64_t kMaxFramesPerPass = 1 << 17;  // bounds a run on a long stream, not the reader

void ReadPass(IAudioFileReader* reader, std::vector<float>& buffer, int32_t blockFrameCount) {
    for (int64_t delivered = 0; delivered < kMaxFramesPerPass;) {
        const int32_t got = reader->Read(buffer.data(), blockFrameCount);
        if (got <= 0 || got < blockFrameCount) return;
        delivered += got;
        // A full block of silence after the end repeats forever.
        bool silent = true;
        for (int32_t i = 0; i < got && silent; ++i) silent = buffer[static_cast<size_t>(i)] == 0.0f;
        if (silent) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static apphost::HostContext* context = new apphost::HostContext();
    RefPtr<MP3FileHandler> handler = RefPtr<MP3FileHandler>::Adopt(new MP3FileHandler());
    handler->Attach(context);
    RefPtr<IAudioFileReader> reader = RefPtr<IAudioFileReader>::Adopt(handler->CreateReader());
    if (!reader) return 0;
    RefPtr<IHostStream> stream =
        RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(std::vector<uint8_t>(data, data + size)));
    RefPtr<apphost::AttributeList> attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // Both imports: as decoded, and trimmed by another encoder's LAME tag as the host may ask.
    if (size % 2 == 1) {
        const AttributeValue request = MakeIntegerAttribute(1);
        attributes->SetValue(attribute_keys::kGaplessImport, &request, 0);
    }
    // The last byte asks for workers or not; a stream long enough for two stretches decodes ahead on them.
    constexpr int64_t kThreadChoices[] = {-1, 1, 2, 4};
    if (const int64_t threads = size > 0 ? kThreadChoices[data[size - 1] % 4] : -1; threads > 0) {
        const AttributeValue request = MakeIntegerAttribute(threads);
        attributes->SetValue(attribute_keys::kDecoderThreads, &request, 0);
    }
    if (reader->Open(stream.get(), attributes.get()) == 0) {
        const int64_t frameCount = attributes->Integer(attribute_keys::kMediaFrameCount).value_or(0);
        std::vector<float> buffer(2 * 5000);
        const int32_t blockFrameCount = 1 + static_cast<int32_t>(size % 4000);
        ReadPass(reader.get(), buffer, blockFrameCount);
        reader->Seek(frameCount / 2);
        ReadPass(reader.get(), buffer, 4096);
        reader->Seek(frameCount);
        ReadPass(reader.get(), buffer, 1000);
        reader->Seek(0);
        ReadPass(reader.get(), buffer, 5000);
    }
    reader->Close();
    handler->Detach();
    return 0;
}
