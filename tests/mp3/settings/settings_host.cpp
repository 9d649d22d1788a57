/*
 * Plays the host's part for the tests: it loads the built module, attaches one file handler to a
 * host context and has that handler make settings, writers and readers. If a step of the
 * construction fails, no handler is kept, the error text says why and the New functions return
 * null. The static functions need only a settings object: they fill it from a described source,
 * ask it for its view, read a parameter's text, or collect what it stores for an export.
 */
#include "settings_host.h"

#include "base/platform/platform.h"
#include "host/parameter.h"

namespace settings_test {

SettingsHost::SettingsHost() {
    module_ = apphost::LoadedModule::Load(MP3_MODULE_PATH, error_);
    if (!module_) return;
    context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    ui_ = apphost::SharedUIService(context_.get());
    RefPtr<IAudioFileHandler> handler = module_->CreateHandler("AudioFileHandler", error_);
    if (!handler || handler->Attach(static_cast<IHostContext*>(context_.get())) != kResultOk) {
        error_ = "the module's handler could not be made and attached: " + error_;
        return;
    }
    // Kept only after Attach has succeeded, so the destructor never detaches a handler that was
    // not attached.
    handler_ = handler;
}

SettingsHost::~SettingsHost() {
    // Detached and released while the context and the module are still there; the handler's code
    // lives in the module.
    if (handler_) handler_->Detach();
    handler_.Reset();
}

RefPtr<IEncoderSettings> SettingsHost::NewSettings() {
    if (!handler_) return {};
    // The Create functions hand over a reference, which Adopt takes without adding another.
    return RefPtr<IEncoderSettings>::Adopt(handler_->CreateSettings());
}

RefPtr<IAudioFileWriter> SettingsHost::NewWriter() {
    if (!handler_) return {};
    return RefPtr<IAudioFileWriter>::Adopt(handler_->CreateWriter());
}

RefPtr<IAudioFileReader> SettingsHost::NewReader() {
    if (!handler_) return {};
    return RefPtr<IAudioFileReader>::Adopt(handler_->CreateReader());
}

RefPtr<apphost::View> SettingsHost::ViewOf(IEncoderSettings* settings) {
    auto factory = RefPtr<IViewFactory>::Query(settings, kIViewFactoryId);
    if (!factory) return {};
    IUnknownBase* view = nullptr;
    if (factory->CreateView("Settings", nullptr, &view) != kResultOk || !view) return {};
    auto held = RefPtr<IUnknownBase>::Adopt(view);
    // Retain takes a reference of its own before the adopted one is released at the end of the
    // function.
    return RefPtr<apphost::View>::Retain(apphost::View::From(held.get()));
}

tresult SettingsHost::Load(IEncoderSettings* settings, const Source& source) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    const AttributeValue channels = MakeIntegerAttribute(source.channelCount);
    const AttributeValue rate = MakeFloatAttribute(source.sampleRate);
    list->SetValue("AudioChannels", &channels, 0);
    list->SetValue("AudioSampleRate", &rate, 0);
    // An absent value leaves its key out of the list altogether, so the settings see "not given"
    // and not a zero.
    if (source.bitRate) {
        const AttributeValue bitRate = MakeFloatAttribute(*source.bitRate);
        list->SetValue("AudioBitRate", &bitRate, 0);
    }
    if (source.encodingMode) {
        const AttributeValue mode = MakeIntegerAttribute(*source.encodingMode);
        list->SetValue("Harwendale MP3 Encoding Mode", &mode, 0);
    }
    return settings->LoadAttributes(list.get());
}

RefPtr<apphost::AttributeList> SettingsHost::Store(IEncoderSettings* settings) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    // A partial success such as kResultFalse also gives null; a test that wants the incomplete
    // list has to call StoreAttributes itself.
    if (settings->StoreAttributes(list.get()) != kResultOk) return {};
    return list;
}

std::string SettingsHost::ParameterText(IEncoderSettings* settings, const char* name) {
    auto controller = RefPtr<IParameterController>::Query(settings, kIParameterControllerId);
    IParameter* parameter = nullptr;
    // A marker of its own, so that a missing parameter is not mistaken for one with an empty text.
    if (!controller || controller->FindParameter(name, &parameter) != kResultOk || !parameter) return "(none)";
    char16_t text[IParameter::kValueTextCapacity] = {};
    parameter->GetValueText(text);
    std::string out;
    const std::u16string wide(text);
    platform::WideToMultiByte(platform::kCodePageUtf8, wide.data(), wide.size(), out);
    return out;
}

}  // namespace settings_test
