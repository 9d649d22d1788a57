#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "apphost/ui_service.h"
#include "apphost/view.h"
#include "base/ref_ptr.h"
#include "plugin/audio_file_handler.h"
#include "plugin/audio_file_reader.h"
#include "plugin/audio_file_writer.h"
#include "plugin/encoder_settings.h"

namespace settings_test {

// What the host knows of the source audio when it asks for export settings.
struct Source {
    Source(int64_t channels, double rate, std::optional<double> bitsPerSecond = std::nullopt,
           std::optional<int64_t> mode = std::nullopt)
        : channelCount(channels), sampleRate(rate), bitRate(bitsPerSecond), encodingMode(mode) {}

    int64_t channelCount;
    double sampleRate;
    std::optional<double> bitRate;        // "AudioBitRate" of a previous export, bit/s
    std::optional<int64_t> encodingMode;  // the host's own choice of the writer's mode
};

// The built module loaded as a host loads it, one file handler attached to a
// substitute host context, and the settings objects and views it makes. The
// views come from the templates inside the module file.
class SettingsHost {
public:
    SettingsHost();
    ~SettingsHost();

    bool Ready() const { return static_cast<bool>(handler_); }
    const std::string& Error() const { return error_; }
    apphost::HostContext& Context() { return *context_.get(); }
    apphost::UIService& UI() { return *ui_.get(); }

    RefPtr<IEncoderSettings> NewSettings();
    RefPtr<IAudioFileWriter> NewWriter();
    RefPtr<IAudioFileReader> NewReader();
    // The settings' view, built by the host from "AudioCodecSettings"; null when it could not be made.
    static RefPtr<apphost::View> ViewOf(IEncoderSettings* settings);
    static tresult Load(IEncoderSettings* settings, const Source& source);
    static RefPtr<apphost::AttributeList> Store(IEncoderSettings* settings);
    // A parameter's value text, asked of the settings' controller as the host does.
    static std::string ParameterText(IEncoderSettings* settings, const char* name);

private:
    std::unique_ptr<apphost::LoadedModule> module_;
    RefPtr<apphost::HostContext> context_;
    RefPtr<apphost::UIService> ui_;
    RefPtr<IAudioFileHandler> handler_;
    std::string error_;
};

// A host with the module loaded, and the settings object and view under test.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_.Ready()) << host_.Error(); }

    // A settings object loaded with `source` and its view, with no choices remembered from before.
    void Open(const Source& source) {
        view_.Reset();
        settings_.Reset();
        host_.Context().Preferences().Replace({});
        settings_ = host_.NewSettings();
        ASSERT_TRUE(settings_);
        SettingsHost::Load(settings_.get(), source);
        view_ = SettingsHost::ViewOf(settings_.get());
        ASSERT_TRUE(view_);
    }

    bool MoveBitRateTo(int32_t kilobitsPerSecond) {
        const auto slider = view_->Find("slider", "bitrate");
        if (!slider) return false;
        const auto found = std::find(slider->entries.begin(), slider->entries.end(), std::to_string(kilobitsPerSecond));
        if (found == slider->entries.end()) return false;
        return view_->MoveSlider("bitrate", static_cast<int32_t>(found - slider->entries.begin()));
    }

    std::optional<double> Stored(const char* key) {
        auto list = SettingsHost::Store(settings_.get());
        return list ? list->Float(key) : std::nullopt;
    }

    SettingsHost host_;
    RefPtr<IEncoderSettings> settings_;
    RefPtr<apphost::View> view_;
};

}  // namespace settings_test
