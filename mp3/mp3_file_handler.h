#pragma once
#include <atomic>
#include <cstdint>

#include "base/ref_ptr.h"
#include "host/host_context.h"
#include "mp3/surround_refusal.h"
#include "plugin/audio_file_handler.h"

// The module's plug-in class: makes readers, writers and encoder settings, and
// reports an export refused for having more than two channels.
class MP3FileHandler final : public IAudioFileHandler, public IHandlerExtras {
public:
    static constexpr int32_t kHandlerFlags = 30;  // the same value as the class flags

    MP3FileHandler() = default;
    // Leaves a context still kept alone: the host detaches first, and may have ended its context already.
    virtual ~MP3FileHandler() = default;
    MP3FileHandler(const MP3FileHandler&) = delete;
    MP3FileHandler& operator=(const MP3FileHandler&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    // IComponentBase / IAudioFileHandler
    tresult Attach(IUnknownBase* context) override;
    tresult Detach() override;
    tresult GetFormatDescription(FormatDescription* description) override;
    IAudioFileWriter* CreateWriter() override;
    IAudioFileReader* CreateReader() override;
    IEncoderSettings* CreateSettings() override;
    int32_t GetHandlerFlags() override;

    // IHandlerExtras
    void SetWriterFlag(uint8_t flag) override;
    int32_t IsEnabled() override;
    tresult ReportPendingError(IMessageReceiver* receiver) override;

    // Where this handler's writers note that they refused more than two channels.
    SurroundRefusal* SurroundRefusalNote() { return &surroundRefusal_; }

private:
    std::atomic<int32_t> refCount_{1};
    IHostContext* context_ = nullptr;  // the answer of Attach's query; its reference goes at Detach
    SurroundRefusal surroundRefusal_;  // set by a writer, cleared by CreateWriter and ReportPendingError
};
