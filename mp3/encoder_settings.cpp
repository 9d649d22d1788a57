/*
 * Holds the choices for an MP3 export as named parameters and keeps the bit-rate and sample-rate
 * menus in step with the source. LoadAttributes takes in the channel count, source rate and
 * encoding mode, then refills the bit-rate menu, which in turn refills the sample-rate menu
 * through ParameterChanged. Changes made in the view arrive at ParameterChanged too.
 * StoreAttributes writes the resulting choices back to a list. Parameter values are kept in the
 * preference store between objects: loaded in Build, saved in the destructor.
 */
#include "mp3/encoder_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <span>

#include "base/identifiers.h"
#include "base/platform/platform.h"
#include "base/text_value.h"
#include "codec/codec_versions.h"
#include "codec/encoded_sample_rate.h"
#include "host/attribute_keys.h"
#include "host/attribute_list.h"
#include "id3/id3_editor.h"
#include "id3/id3_tag.h"
#include "id3/media_attributes.h"
#include "mp3/encoder_bit_rates.h"

namespace {

constexpr int32_t kMonoMinimumKilobitsPerSecond = 8;
constexpr int32_t kStereoMinimumKilobitsPerSecond = 16;
constexpr size_t kLastBitRateIndex = encoder_rates::kBitRateCount - 1;

// The first decimal integer in `text`; false when it holds none.
bool ScanFirstInteger(const char16_t* text, int32_t& value) { return TextView(text, -1).ScanInt32(value, 0, true); }

// The first decimal number in `text`, 0.0 when it holds none.
double ScanFirstNumber(const char16_t* text) {
    double value = 0.0;
    TextView(text, -1).ScanFloat(value, 0, true);
    return value;
}

// The table entry a bit-rate value text stands for: the largest not above its first number, a text
// without a number counting as 0 (the lowest entry).
size_t BitRateIndexFor(const char16_t* text) {
    // The loop keeps the last entry that is not above the number, which is the largest one only
    // while the table is in ascending order. With entries 8, 16, 24 the text "20" would give index
    // 1. A number below the first entry also gives index 0.
    int32_t chosen = 0;
    if (!ScanFirstInteger(text, chosen)) chosen = 0;
    size_t index = 0;
    for (size_t i = 0; i < encoder_rates::kBitRateCount; ++i)
        if (encoder_rates::kBitRates[i].kilobitsPerSecond <= chosen) index = i;
    return index;
}

// 44100 becomes "44.100 kHz". Three decimals keep whole hertz, which RebuildSampleRates needs
// because it reads the current rate back from this text.
TextValue KilohertzLabel(float rate) {
    TextValue label;
    label.Format16(u"%.03f kHz", static_cast<double>(rate / 1000.0f));
    return label;
}

TextValue VersionText(const char* caption, const std::string& versionNumber) {
    TextValue text;
    text.Format8("%s%s", caption, versionNumber.c_str());
    text.ToWide(platform::kCodePageAnsi);
    return text;
}

// The value of a present attribute: an integer of another type counts as 0.
int64_t IntegerOrZero(const AttributeValue& value) { return value.Is(AttributeValue::kInteger) ? value.integer : 0; }
// An integer attribute is not converted: it counts as 0.0, just as a float does in IntegerOrZero.
double FloatOrZero(const AttributeValue& value) { return value.Is(AttributeValue::kFloat) ? value.number : 0.0; }

// Drops the upper half instead of clamping: 0x100000002 becomes 2, and 0xFFFFFFFF becomes -1.
int32_t LowBits32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Truncation toward zero, held inside int32 (a NaN gives 0).
int32_t TruncateToInt32(double value) {
    // These tests must precede the cast, since converting a NaN or an out-of-range double to an
    // integer is undefined. NaN needs its own test because it fails both comparisons below. In
    // range, -1.7 gives -1.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// False for a value the list does not deliver; LoadAttributes then leaves the setting as it was.
bool GetAttribute(IAttributeList* list, const char* key, ScopedAttributeValue& value) {
    return list->GetValue(key, value.get()) == kResultOk;
}

}  // namespace

MP3EncoderSettings::MP3EncoderSettings(IHostContext* context) : context_(context) {
    // Out of memory leaves fewer parameters, which every use checks for.
    try {
        // Whatever Build had created before the exception is kept.
        Build();
    } catch (const std::bad_alloc&) {}
}

void MP3EncoderSettings::Build() {
    tag_ = RefPtr<ID3Tag>::Adopt(new (std::nothrow) ID3Tag(context_));
    uiService_ = CreateHostObject<IUIService>(context_, kIUIServiceId);
    // The container receives this object as its controller while construction is still under way,
    // so ParameterChanged has to cope with parameters that do not exist yet.
    parameters_.reset(new (std::nothrow) ParameterContainer(context_, static_cast<IParameterController*>(this)));
    if (!parameters_) return;

    // Starts as invalid; the channel check below sets it to 0, since channelCount_ starts at 2.
    if (IParameter* invalidInput = parameters_->AddToggle(kInvalidInputTag, "invalidinput", false, false))
        invalidInput->SetIntValue(1);
    IParameter* bitRate = parameters_->AddList(kBitRateTag, "bitrate", nullptr, nullptr, false);
    // Fills the stereo bit rates; its rebuild stops at once, as there is no "samplerate" yet.
    CheckChannelsAndOfferBitRates();
    // Filling the menu makes a selection of its own, so the default of 128 has to be set after it.
    if (bitRate) bitRate->SetValueText(u"128");
    parameters_->AddText(kBitRateLabelTag, "bitratelabel", u"", false);
    parameters_->AddToggle(kEditTagTag, "id3tag", false, false);
    parameters_->AddToggle(kAddTagTag, "addtag", false, false);
    parameters_->AddList(kSampleRateTag, "samplerate", nullptr, nullptr, false);
    if (IParameter* highQuality = parameters_->AddToggle(kHighQualityTag, "highquality", false, false))
        highQuality->SetIntValue(0);

    // Comes after the defaults above so that stored values replace them.
    parameters_->LoadValues(kPreferenceSection, false, nullptr);
    // The store holds the last session's "invalidinput" too, but it describes that session's source.
    ShowWhetherChannelsAreSupported();
    // Loading reports nothing, so the menu is disabled here when high quality comes back on.
    if (IParameter* highQuality = Find("highquality")) {
        if (IParameter* sampleRate = Find("samplerate")) sampleRate->SetEnabled(highQuality->GetIntValue() != 1);
    }

    // Created after loading, so their texts never come from the store.
    TextValue encoderVersion = VersionText("Encoder Version : ", codec::EncoderVersionNumber());
    TextValue decoderVersion = VersionText("Decoder Version : ", codec::DecoderVersionNumber());
    parameters_->AddText(kEncoderVersionTag, "encversion", encoderVersion.GetText16(), false);
    parameters_->AddText(kDecoderVersionTag, "decversion", decoderVersion.GetText16(), false);
}

MP3EncoderSettings::~MP3EncoderSettings() {
    // The values are saved while the container still exists. The container goes next, before the
    // tag and the UI service, because it was given this object as its controller.
    if (parameters_) parameters_->SaveValues(kPreferenceSection, nullptr);
    parameters_.reset();
    tag_.Reset();
    uiService_.Reset();
}

tresult MP3EncoderSettings::QueryInterface(const InterfaceId& id, void** object) {
    // Each cast matters: the three interfaces are separate bases at different addresses, so the
    // caller must get the pointer of the one it asked for.
    if (id == kIEncoderSettingsId) return AnswerQuery(static_cast<IEncoderSettings*>(this), object);
    if (id == kIViewFactoryId) return AnswerQuery(static_cast<IViewFactory*>(this), object);
    if (id == kIParameterControllerId) return AnswerQuery(static_cast<IParameterController*>(this), object);
    return RefuseQuery(object);
}

int32_t MP3EncoderSettings::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t MP3EncoderSettings::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

// Works from the parameter's text rather than its index, because the menu may start further down
// the table than entry 0. If the parameter is missing, the text stays empty and the lowest table
// entry is returned.
int32_t MP3EncoderSettings::CurrentKilobitsPerSecond() const {
    char16_t text[IParameter::kValueTextCapacity] = {};
    if (IParameter* bitRate = Find("bitrate")) bitRate->GetValueText(text);
    return encoder_rates::kBitRates[BitRateIndexFor(text)].kilobitsPerSecond;
}

bool MP3EncoderSettings::ChannelsSupported() const { return channelCount_ == 1 || channelCount_ == 2; }

void MP3EncoderSettings::ShowWhetherChannelsAreSupported() {
    if (IParameter* invalidInput = Find("invalidinput")) invalidInput->SetIntValue(ChannelsSupported() ? 0 : 1);
}

// Refills the bit-rate menu for the current channel count. Any count other than 1 or 2 returns
// kResultFalse and leaves the menu untouched; a missing "bitrate" parameter still returns
// kResultOk, as the result speaks only of the channels.
tresult MP3EncoderSettings::CheckChannelsAndOfferBitRates() {
    ShowWhetherChannelsAreSupported();
    if (!ChannelsSupported()) return kResultFalse;
    const int32_t minimum = channelCount_ == 1 ? kMonoMinimumKilobitsPerSecond : kStereoMinimumKilobitsPerSecond;

    IParameter* bitRate = Find("bitrate");
    if (!bitRate) return kResultOk;
    char16_t chosen[IParameter::kValueTextCapacity] = {};
    // Read before the entries are cleared, since the choice is needed again once the menu is
    // refilled.
    bitRate->GetValueText(chosen);

    size_t first = 0;
    // Advances while the next entry is still within the minimum, so for stereo it ends on the
    // largest entry not above 16. Looking one ahead needs the bound on first + 1 to stay inside
    // the table.
    while (first + 1 < encoder_rates::kBitRateCount && encoder_rates::kBitRates[first + 1].kilobitsPerSecond <= minimum)
        ++first;
    size_t last = kLastBitRateIndex;
    while (last > 0 && encoder_rates::kBitRates[last].kilobitsPerSecond > encoder_rates::kMaximumKilobitsPerSecond)
        --last;

    if (auto entries = RefPtr<IParameterEntries>::Query(bitRate, kIParameterEntriesId)) {
        entries->ClearEntries();
        for (size_t i = first; i <= last; ++i) entries->AppendEntry(encoder_rates::kBitRates[i].label);
    }
    // The previous choice stays selected when it is still offered; otherwise (a choice made for another
    // channel count, or a text that is no bit rate) the nearest offered entry takes its place.
    bitRate->SetValueText(encoder_rates::kBitRates[std::clamp(BitRateIndexFor(chosen), first, last)].label);
    // Called unconditionally, because the sample rates depend on the channel count as well and
    // must be refilled even when the bit rate kept its value.
    ParameterChanged(bitRate, kBitRateTag);
    return kResultOk;
}

// Refills the sample-rate menu and picks its selection. The rate shown so far is kept if it is
// still offered, except when high quality is on and the bit rate decides the rate; then, or when
// the rate has gone, the codec's default is selected.
void MP3EncoderSettings::RebuildSampleRates() {
    IParameter* sampleRate = Find("samplerate");
    if (!sampleRate) return;
    char16_t shown[IParameter::kValueTextCapacity] = {};
    sampleRate->GetValueText(shown);
    // The label is in kHz: "44.100 kHz" scans as 44.1 and becomes 44100. Multiplying in double and
    // then rounding to float restores the whole number, which the exact comparison below depends
    // on. A text without a number gives 0, and the source rate stands in.
    float currentRate = static_cast<float>(ScanFirstNumber(shown) * 1000.0);
    if (currentRate == 0.0f) currentRate = sourceSampleRate_;

    auto entries = RefPtr<IParameterEntries>::Query(sampleRate, kIParameterEntriesId);
    if (!entries) return;
    // From here on, an early return for a missing bit rate or an empty rate list leaves the menu
    // empty.
    entries->ClearEntries();
    if (!Find("bitrate")) return;
    const int32_t bitsPerSecond = CurrentKilobitsPerSecond() * 1000;
    const std::span<const int32_t> rates = OfferedRates();
    if (rates.empty()) return;

    bool currentOffered = false;
    for (size_t i = 0; i < rates.size(); ++i) {
        const float rate = static_cast<float>(rates[i]);
        TextValue label = KilohertzLabel(rate);
        entries->AppendEntry(label.GetText16());
        if (rate == currentRate) {
            // The menu index equals the index in OfferedRates because the entries are appended in
            // that order to an empty menu. SampleRateChosen relies on this to turn an index back
            // into a rate.
            sampleRate->SetIntValue(static_cast<int32_t>(i));
            currentOffered = true;
        }
    }
    if (currentOffered) {
        if (!BitRateDecidesRate()) return;  // high quality forces no rate when the bit rate does not decide it
        IParameter* highQuality = Find("highquality");
        if (!highQuality || highQuality->GetIntValue() != 1) return;  // the user's choice stays
    }
    const int32_t fallback = !BitRateDecidesRate()
                                 ? codec::VariableModeSampleRate(sourceSampleRate_)
                                 : codec::DefaultSampleRate(bitsPerSecond, channelCount_, sourceSampleRate_);
    // If the fallback is not among the offered rates, no selection is made here.
    for (size_t i = 0; i < rates.size(); ++i) {
        if (rates[i] == fallback) {
            sampleRate->SetIntValue(static_cast<int32_t>(i));
            return;
        }
    }
}

bool MP3EncoderSettings::BitRateDecidesRate() const {
    // Any mode other than these two, including the initial 0, counts as one where the bit rate
    // decides.
    return encodingMode_ != kVariableBitRateMode && encodingMode_ != kAverageBitRateMode;
}

std::span<const int32_t> MP3EncoderSettings::OfferedRates() const {
    if (BitRateDecidesRate()) return codec::OfferedSampleRates(CurrentKilobitsPerSecond() * 1000, channelCount_);
    if (!ChannelsSupported()) return {};
    return codec::EveryEncodedSampleRate();
}

// Reads the index against the rates offered now, so the menu must have been filled for the same
// bit rate, channel count and mode. An index outside the list leaves outputSampleRate_ alone. This
// is the one place that changes outputSampleRate_, so a new selection reaches StoreAttributes only
// after it is reported with kSampleRateTag.
void MP3EncoderSettings::SampleRateChosen(int32_t index) {
    const std::span<const int32_t> rates = OfferedRates();
    if (index < 0 || static_cast<size_t>(index) >= rates.size()) return;
    outputSampleRate_ = static_cast<float>(rates[static_cast<size_t>(index)]);
}

void MP3EncoderSettings::HighQualityChanged(int32_t value) {
    // The menu is locked only when the value is exactly 1 and the bit rate decides the rate;
    // otherwise the user may still choose.
    if (IParameter* sampleRate = Find("samplerate")) sampleRate->SetEnabled(value != 1 || !BitRateDecidesRate());
    // Switching it on selects the default rate.
    if (value != 0) RebuildSampleRates();
}

tresult MP3EncoderSettings::ParameterChanged(IParameter* parameter, int32_t tag) {
    // For the sample-rate menu this value is the index of the chosen entry. A null parameter
    // counts as 0, which opens no editor but does select the first rate under kSampleRateTag.
    const int32_t value = parameter ? parameter->GetIntValue() : 0;
    switch (tag) {
        case kBitRateTag: RebuildSampleRates(); break;
        case kEditTagTag:
            // The toggle works as a button: the editor opens when it goes to 1, and 0 does
            // nothing.
            if (value == 1 && tag_) OpenEditor(*tag_.get());
            break;
        case kSampleRateTag: SampleRateChosen(value); break;
        case kHighQualityTag: HighQualityChanged(value); break;
        default: break;
    }
    return kResultOk;
}

tresult MP3EncoderSettings::FindParameter(const char* name, IParameter** parameter) {
    return FindParameterIn(parameters_.get(), name, parameter);
}

tresult MP3EncoderSettings::StoreAttributes(IAttributeList* list) {
    if (!list) return kInvalidArgument;
    const auto setInteger = [list](const char* key, int64_t value) {
        const AttributeValue attribute = MakeIntegerAttribute(value);
        list->SetValue(key, &attribute, 0);
    };
    const auto setFloat = [list](const char* key, double value) {
        const AttributeValue attribute = MakeFloatAttribute(value);
        list->SetValue(key, &attribute, 0);
    };
    const auto intValueOf = [this](const char* name) {
        IParameter* parameter = Find(name);
        return parameter ? parameter->GetIntValue() : 0;
    };

    setFloat(attribute_keys::kAudioSampleRate, outputSampleRate_);
    setInteger(attribute_keys::kAudioChannels, channelCount_);
    setInteger(attribute_keys::kAudioByteOrder, 0);
    setInteger(attribute_keys::kAudioFrameFormat, 0);
    setInteger(attribute_keys::kAudioSampleFormat, 2);                        // 32-bit float
    // Four bytes per 32-bit sample, so stereo gives 8. The product is formed in 64 bits, so no
    // channel count can overflow it.
    setInteger(attribute_keys::kAudioFrameSize, int64_t{channelCount_} * 4);  // bytes of one interleaved frame
    setInteger(attribute_keys::kAudioSampleSize, 32);
    // The format attributes above have already been written at this point; only the encoder
    // choices below are left out.
    if (!Find("bitrate")) return kResultFalse;
    // Written in bits per second, 128 as 128000.0; LoadAttributes divides by 1000 to get the menu
    // text back.
    setFloat(attribute_keys::kAudioBitRate, static_cast<float>(CurrentKilobitsPerSecond()) * 1000.0f);
    setInteger(attribute_keys::kAddID3v1Tag, intValueOf("addtag"));
    if (tag_) ToMediaAttributes(*tag_.get(), list);
    setInteger(attribute_keys::kHighQualityMode, intValueOf("highquality"));
    setInteger(attribute_keys::kMP3Export, 1);
    return kResultOk;
}

// The order matters: channel count, source rate and mode are read before the menus are refilled,
// because the offered rates and the default depend on them. Attributes that are absent keep their
// earlier values.
tresult MP3EncoderSettings::LoadAttributes(IAttributeList* list) {
    if (!list) return kResultFalse;
    {
        ScopedAttributeValue value;
        // A channel attribute of another type sets the count to 0, which marks the input as
        // invalid and makes this method return kResultFalse.
        if (GetAttribute(list, attribute_keys::kAudioChannels, value)) channelCount_ = LowBits32(IntegerOrZero(*value));
    }
    {
        ScopedAttributeValue value;
        if (GetAttribute(list, attribute_keys::kAudioSampleRate, value))
            sourceSampleRate_ = static_cast<float>(FloatOrZero(*value));
    }
    if (IParameter* addTag = Find("addtag")) {
        ScopedAttributeValue value;
        if (GetAttribute(list, attribute_keys::kAddID3v1Tag, value))
            addTag->SetIntValue(LowBits32(IntegerOrZero(*value)));
    }
    if (IParameter* highQuality = Find("highquality")) {
        ScopedAttributeValue value;
        if (GetAttribute(list, attribute_keys::kHighQualityMode, value))
            highQuality->SetIntValue(LowBits32(IntegerOrZero(*value)));
    }
    {
        ScopedAttributeValue value;
        if (GetAttribute(list, attribute_keys::kEncodingMode, value)) {
            encodingMode_ = LowBits32(IntegerOrZero(*value));
            // The mode decides whether high quality locks the sample-rate menu, so the current
            // setting is applied again under the new mode.
            if (IParameter* highQuality = Find("highquality")) HighQualityChanged(highQuality->GetIntValue());
        }
    }
    if (tag_) FromMediaAttributes(*tag_.get(), list);
    {
        ScopedAttributeValue value;
        IParameter* bitRate = Find("bitrate");
        if (bitRate && GetAttribute(list, attribute_keys::kAudioBitRate, value)) {
            // The menu is refilled for the loaded channel count before the stored rate is selected
            // in it. A value of 128000.0 becomes the text "128".
            CheckChannelsAndOfferBitRates();
            TextValue text;
            text.Format16(u"%d", TruncateToInt32(FloatOrZero(*value)) / 1000);
            bitRate->SetValueText(text.GetText16());
        }
    }
    // Runs even when the list held no bit rate, so that both menus follow the new channel count.
    // It also brings a loaded rate outside the offered range to the nearest end: 8 for a stereo
    // source moves up to the first offered entry.
    return CheckChannelsAndOfferBitRates();
}

tresult MP3EncoderSettings::CreateView(const char* name, void* reserved, IUnknownBase** view) {
    if (!uiService_ || !view || !name || std::strcmp(name, "Settings") != 0) return kResultFalse;
    if (uiService_->LoadSkin(platform::ModuleHandle(), u"skin.xml") != kResultOk) return kResultFalse;
    // The new view goes into a local first, so *view is written only on success and keeps its old
    // value on failure.
    IUnknownBase* created = nullptr;
    if (uiService_->CreateViewFromTemplate("AudioCodecSettings", static_cast<IParameterController*>(this), &created) !=
            kResultOk ||
        !created)
        return kResultFalse;
    *view = created;
    return kResultOk;
}
