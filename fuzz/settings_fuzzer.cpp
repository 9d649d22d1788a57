// The encoder settings on hostile input: a preference store holding anything under the settings'
// and the tag's sections (LoadValues at construction), then LoadAttributes with attribute lists a
// careless host could hand over, changes to the parameters as a view makes them, and
// StoreAttributes. Whenever the source is mono or stereo and the bit rate was left to the settings,
// the description they store must be one the writer accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "fuzz/fuzz_input.h"
#include "host/attribute_keys.h"
#include "host/attribute_value.h"
#include "host/parameter.h"
#include "mp3/mp3_file_handler.h"
#include "plugin/audio_file_writer.h"
#include "plugin/encoder_settings.h"

namespace {

const std::vector<const char*> kParameterNames = {"invalidinput", "bitrate",     "bitratelabel", "id3tag",    "addtag",
                                                  "samplerate",   "highquality", "encversion",   "decversion"};
const std::vector<const char*> kTagKeys = {"ID3 Album", "ID3 Comment", "ID3 Artist", "ID3 Title",
                                           "ID3 Genre", "ID3 Track",   "ID3 Year"};
const std::vector<const char*> kListKeys = {
    attribute_keys::kAudioChannels,   attribute_keys::kAudioSampleRate, attribute_keys::kAddID3v1Tag,
    attribute_keys::kHighQualityMode, attribute_keys::kAudioBitRate,    attribute_keys::kMP3Export,
    attribute_keys::kMediaTrackTitle, attribute_keys::kMediaArtist,     attribute_keys::kMediaAlbum,
    attribute_keys::kMediaComment,    attribute_keys::kMediaGenre,      attribute_keys::kMediaReleaseDate,
    attribute_keys::kMediaTrackNumber};
// What a view may change; "id3tag" opens the editor dialog and stays out.
const std::vector<const char*> kChangeable = {"bitrate", "addtag", "samplerate", "highquality"};

// A change as the view makes it: an entry index, a toggle, or a typed text.
bool ChangeParameter(fuzz::FuzzInput& input, IParameterController* controller) {
    const char* name = kChangeable[input.TakeIndex(static_cast<uint32_t>(kChangeable.size()))];
    IParameter* parameter = nullptr;
    if (controller->FindParameter(name, &parameter) != kResultOk || !parameter) return false;
    if (input.TakeBool()) {
        parameter->SetIntValue(input.Take<int32_t>() % 24);
    } else {
        const std::u16string text = input.TakeText16(IParameter::kValueTextCapacity + 8);
        parameter->SetValueText(text.c_str());
    }
    return std::string(name) == "bitrate";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static apphost::HostContext* context = new apphost::HostContext();
    fuzz::FuzzInput input(data, size);

    auto entries = fuzz::HostilePreferences(input, "MP3EncoderSettings", kParameterNames, 12);
    for (auto& entry : fuzz::HostilePreferences(input, "AudioFileHandler ID3Tag", kTagKeys, 8))
        entries.push_back(std::move(entry));
    context->Preferences().Replace(std::move(entries));

    auto handler = RefPtr<MP3FileHandler>::Adopt(new MP3FileHandler);
    handler->Attach(context);
    auto settings = RefPtr<IEncoderSettings>::Adopt(handler->CreateSettings());
    auto controller = RefPtr<IParameterController>::Query(settings.get(), kIParameterControllerId);
    if (!settings || !controller) std::abort();

    bool bitRateTyped = false;
    for (int round = 0; round < 3 && !input.Empty(); ++round) {
        auto list = fuzz::HostileAttributes(input, kListKeys, 10);
        const bool valid = settings->LoadAttributes(list.get()) == kResultOk;
        const int changeCount = static_cast<int>(input.TakeIndex(4));
        for (int i = 0; i < changeCount; ++i) bitRateTyped = ChangeParameter(input, controller.get()) || bitRateTyped;

        auto stored = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
        if (settings->StoreAttributes(stored.get()) != kResultOk) std::abort();
        if (valid && !bitRateTyped) {
            // The settings store no threads key, so the writer starts no thread.
            auto writer = RefPtr<IAudioFileWriter>::Adopt(handler->CreateWriter());
            auto stream = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
            if (writer->Open(stream.get(), stored.get()) != kResultOk) std::abort();
            writer->Close();
        }
    }
    controller.Reset();
    settings.Reset();  // saves the values through the context
    handler->Detach();
    return 0;
}
