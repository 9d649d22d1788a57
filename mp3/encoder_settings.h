#pragma once
#include <atomic>
#include <span>
#include <cstdint>
#include <memory>

#include "base/ref_ptr.h"
#include "host/host_context.h"
#include "host/parameter.h"
#include "host/ui_service.h"
#include "params/parameter_container.h"
#include "plugin/encoder_settings.h"

class ID3Tag;

// What the user chooses for one MP3 export: bit rate, output sample rate,
// high-quality mode, whether a tag is appended, and the tag. All of it is
// published as named host parameters that the settings view binds to; the
// object keeps them consistent (bit rates by channel count, sample rates by
// bit rate and channel count, high quality forcing the default rate) and
// persists their values in the preference store section "MP3EncoderSettings".
//
// Three interfaces on one count; the base identifier is not answered.
class MP3EncoderSettings final : public IEncoderSettings, public IViewFactory, public IParameterController {
public:
    static constexpr const char* kPreferenceSection = "MP3EncoderSettings";

    // Parameter tags, as ParameterChanged receives them.
    enum Tag : int32_t {
        kBitRateTag = 1,
        kBitRateLabelTag = 2,
        kEditTagTag = 3,
        kAddTagTag = 4,
        kSampleRateTag = 5,
        kInvalidInputTag = 6,
        kHighQualityTag = 7,
        kEncoderVersionTag = 1000,
        kDecoderVersionTag = 1001,
    };

    // `context` is borrowed: the host keeps it alive longer than the object.
    explicit MP3EncoderSettings(IHostContext* context);
    MP3EncoderSettings(const MP3EncoderSettings&) = delete;
    MP3EncoderSettings& operator=(const MP3EncoderSettings&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    // IEncoderSettings
    tresult StoreAttributes(IAttributeList* list) override;
    tresult LoadAttributes(IAttributeList* list) override;
    virtual ~MP3EncoderSettings();

    // IViewFactory
    tresult CreateView(const char* name, void* reserved, IUnknownBase** view) override;

    // IParameterController
    tresult FindParameter(const char* name, IParameter** parameter) override;
    tresult ParameterChanged(IParameter* parameter, int32_t tag) override;

private:
    void Build();
    IParameter* Find(const char* name) const { return parameters_ ? parameters_->FindByName(name) : nullptr; }
    int32_t CurrentKilobitsPerSecond() const;
    bool ChannelsSupported() const;
    // "invalidinput" shows it for the current source.
    void ShowWhetherChannelsAreSupported();
    tresult CheckChannelsAndOfferBitRates();
    void RebuildSampleRates();
    void SampleRateChosen(int32_t index);
    void HighQualityChanged(int32_t value);
    // False by quality or average: then every rate is offered and high quality forces none.
    bool BitRateDecidesRate() const;
    // The rates offered for the current bit rate, channel count and encoding mode.
    std::span<const int32_t> OfferedRates() const;

    std::atomic<int32_t> refCount_{1};
    std::unique_ptr<ParameterContainer> parameters_;
    RefPtr<IUIService> uiService_;  // absent when the host has none
    IHostContext* context_;
    RefPtr<ID3Tag> tag_;
    int32_t channelCount_ = 2;
    float outputSampleRate_ = 44100.0f;
    float sourceSampleRate_ = 44100.0f;
    // The writer's mode as the host's list names it: by quality or average every rate is offered.
    int32_t encodingMode_ = 0;
    static constexpr int32_t kVariableBitRateMode = 1;  // as the writer numbers its modes
    static constexpr int32_t kAverageBitRateMode = 2;
};
