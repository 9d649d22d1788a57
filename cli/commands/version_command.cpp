/*
 * Reports the program's version, the name and version of each class in the module's factory, and
 * the two codec library versions found in the module's settings. The JSON and text forms walk the
 * same factory records but print them separately. Both prefer the extended class record and fall
 * back to the plain one, which gives a name without a version. The library versions come from a
 * settings object created for each lookup under the session's lock.
 */
#include "cli/commands/version_command.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/console/json_lines.h"
#include "cli/console/run_options.h"
#include "cli/console/standard_streams.h"
#include "cli/console/text_convert.h"
#include "host/parameter.h"
#include "plugin/encoder_settings.h"

namespace cli {
namespace {

// The settings show the codec libraries' versions in two information texts.
std::string SettingsText(HostSession& session, const char* name) {
    // Taken here for each lookup, so the callers do not hold it while they print.
    auto lock = session.Lock();
    auto settings = RefPtr<IEncoderSettings>::Adopt(session.Handler()->CreateSettings());
    auto controller = RefPtr<IParameterController>::Query(settings.get(), kIParameterControllerId);
    IParameter* parameter = nullptr;
    // A missing controller or parameter gives "unknown" and not an error, so the rest of the
    // report still appears.
    if (!controller || controller->FindParameter(name, &parameter) != kResultOk || !parameter) return "unknown";
    char16_t text[IParameter::kValueTextCapacity] = {};
    if (parameter->GetValueText(text) != kResultOk) return "unknown";
    std::string value = Utf8FromUtf16(text);
    // "Encoder Version : 3.100": the number after the colon.
    const auto colon = value.find(": ");
    // In the example the colon is at index 16, so the text from index 18 is kept, past the colon
    // and its space. A text without that separator is returned whole.
    return colon == std::string::npos ? value : value.substr(colon + 2);
}

}  // namespace

int RunVersionReport(HostSession& session, const std::string& modulePath, bool asJson) {
    if (asJson) {
        nlohmann::ordered_json modules = nlohmann::ordered_json::array();
        IPluginFactory* factory = session.Factory();
        // Empty when the factory does not offer the second interface; each class then takes the
        // plain branch.
        auto factory2 = RefPtr<IPluginFactory2>::Query(factory, kIPluginFactory2Id);
        for (int32_t i = 0; i < factory->GetClassCount(); ++i) {
            ClassRecordEx record{};
            if (factory2 && factory2->GetClassRecordEx(i, &record) == kResultOk) {
                // The length is bounded by the array's size, because a text that fills its array
                // has no terminator to stop at.
                modules.push_back(
                    {{"name", std::string(record.name, strnlen(record.name, sizeof record.name))},
                     {"version", std::string(record.version, strnlen(record.version, sizeof record.version))}});
            } else {
                ClassRecord plain{};
                factory->GetClassRecord(i, &plain);
                modules.push_back({{"name", std::string(plain.name, strnlen(plain.name, sizeof plain.name))}});
            }
        }
        PrintJsonLine({{"mp3host", MP3HOST_VERSION},
                       {"module", modulePath},
                       {"classes", modules},
                       {"libmp3lame", SettingsText(session, "encversion")},
                       {"libmpg123", SettingsText(session, "decversion")}});
        return kExitSuccess;
    }
    PrintText(stdout, "mp3host %s\n", MP3HOST_VERSION);
    IPluginFactory* factory = session.Factory();
    auto factory2 = RefPtr<IPluginFactory2>::Query(factory, kIPluginFactory2Id);
    for (int32_t i = 0; i < factory->GetClassCount(); ++i) {
        ClassRecordEx record{};
        if (factory2 && factory2->GetClassRecordEx(i, &record) == kResultOk) {
            // The precision stops the reading at 64 characters, so a text of that length needs no
            // terminator.
            PrintText(stdout, "module %.64s, version %.64s (%s)\n", record.name, record.version, modulePath.c_str());
        } else {
            ClassRecord plain{};
            factory->GetClassRecord(i, &plain);
            PrintText(stdout, "module %.64s (%s)\n", plain.name, modulePath.c_str());
        }
    }
    // Each call returns a temporary string, which lives until the print call is done, so the
    // pointers stay valid.
    PrintText(stdout, "libmp3lame %s\nlibmpg123 %s\n", SettingsText(session, "encversion").c_str(),
              SettingsText(session, "decversion").c_str());
    return kExitSuccess;
}

}  // namespace cli
