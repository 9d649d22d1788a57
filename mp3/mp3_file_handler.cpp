/*
 * Answers the host's queries for the MP3 plug-in and makes its readers, writers and encoder
 * settings, handing each the host context that Attach obtained. A refused surround export travels
 * back through a shared note: CreateWriter clears it, the writer's Open sets it, and
 * ReportPendingError turns it into a message.
 */
#include "mp3/mp3_file_handler.h"

#include <new>
#include <utility>

#include "base/identifiers.h"
#include "host/host_text.h"
#include "mp3/encoder_settings.h"
#include "mp3/format_description.h"
#include "mp3/mp3_file_reader.h"
#include "mp3/mp3_file_writer.h"

namespace {
constexpr const char* kSurroundMessage = "Export Surround MP3 file is not supported!";
}  // namespace

tresult MP3FileHandler::QueryInterface(const InterfaceId& id, void** object) {
    // These ids share one cast, so a caller gets the same pointer whichever of them it asks for.
    if (id == kIUnknownBaseId || id == kIComponentBaseId || id == kIAudioFileHandlerId)
        return AnswerQuery(static_cast<IAudioFileHandler*>(this), object);
    if (id == kIHandlerExtrasId) return AnswerQuery(static_cast<IHandlerExtras*>(this), object);
    return RefuseQuery(object);
}

int32_t MP3FileHandler::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t MP3FileHandler::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

tresult MP3FileHandler::Attach(IUnknownBase* context) {
    // Runs before the null check, so even a refused Attach gives up the earlier context.
    Detach();
    if (!context) return kInvalidArgument;
    void* answer = nullptr;
    const tresult result = context->QueryInterface(kIHostContextId, &answer);
    if (result == kResultOk && answer) context_ = static_cast<IHostContext*>(answer);
    return result;
}

tresult MP3FileHandler::Detach() {
    if (IHostContext* kept = std::exchange(context_, nullptr)) kept->Release();
    return kResultOk;
}

tresult MP3FileHandler::GetFormatDescription(FormatDescription* description) {
    if (description) *description = MP3FormatDescription();
    return kResultOk;
}

IAudioFileWriter* MP3FileHandler::CreateWriter() {
    surroundRefusal_.Clear();
    // The writer retains this handler, which keeps the note it points to alive.
    return new (std::nothrow) MP3FileWriter(context_, this, &surroundRefusal_);
}

IAudioFileReader* MP3FileHandler::CreateReader() {
    MP3FileReader* reader = new (std::nothrow) MP3FileReader(context_);
    // A new reader holds one reference, so this Release deletes it; the host sees null, as when
    // allocation fails.
    if (reader && !reader->CanDecode()) {
        reader->Release();
        return nullptr;
    }
    return reader;
}

IEncoderSettings* MP3FileHandler::CreateSettings() { return new (std::nothrow) MP3EncoderSettings(context_); }

int32_t MP3FileHandler::GetHandlerFlags() { return kHandlerFlags; }

// Nothing in this module depends on the flag, so it is not kept.
void MP3FileHandler::SetWriterFlag(uint8_t) {}

int32_t MP3FileHandler::IsEnabled() { return 1; }

tresult MP3FileHandler::ReportPendingError(IMessageReceiver* receiver) {
    // Without a receiver the note stays set for a later call.
    if (!surroundRefusal_.IsNoted() || !receiver) return kResultFalse;
    tresult result = kResultFalse;
    if (RefPtr<IHostText> text = CreateHostObject<IHostText>(context_, kIHostTextId)) {
        receiver->ReceiveMessage(text->AssignText8(kSurroundMessage));
        result = kResultOk;
    }
    // Cleared even when no text could be made, so a refusal is reported at most once.
    surroundRefusal_.Clear();
    return result;
}
