/*
 * Turns a request's tag options and export choices into prepared settings and prints them, as text
 * or as one JSON object. The tag options are parsed first, and their ID3v1 fields are put into a
 * copy of the choices. That copy is then checked and prepared under the session's lock. Options or
 * choices that do not pass end with the usage status. A refused channel count is reported only
 * after the settings are printed, so the output appears in that case too.
 */
#include "cli/commands/settings_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/console/json_lines.h"
#include "cli/console/run_options.h"
#include "cli/console/standard_streams.h"
#include "host/attribute_keys.h"

namespace cli {
namespace {

void PrintView(const PreparedSettings& prepared, const SettingsRequest& request) {
    PrintText(stdout, "%s", prepared.renderedView.c_str());
    // The empty test must come first, because back() on an empty string is undefined.
    if (!prepared.renderedView.empty() && prepared.renderedView.back() != '\n') PrintText(stdout, "\n");
    if (!prepared.renderedEditor.empty()) PrintText(stdout, "\n%s", prepared.renderedEditor.c_str());
    // The mode is the program's own control, shown beside the module's view.
    PrintText(stdout, "\nEncoding mode: %s\n", EncodingModeText(request.choices.encoding).c_str());
}

}  // namespace

int RunSettings(HostSession& session, const SettingsRequest& request, bool asJson) {
    std::string error;
    TagChanges given;
    if (!ParseTagChanges(request.tag, given, error)) {
        PrintError(error);
        return kExitUsage;
    }
    ExportChoices choices = request.choices;
    choices.tag = ID3v1FieldsOf(given);
    PreparedSettings prepared;
    {
        // One hold of the lock covers both the check and the preparation, so no other holder can
        // come between them. It is released before the settings are printed.
        auto lock = session.Lock();
        if (!CheckChoicesAnySourceTakes(session, choices, error)) {
            PrintError(error);
            return kExitUsage;
        }
        prepared = PrepareExportSettings(session, request.source, choices, request.editTag, error);
    }
    if (!prepared.description) {
        PrintError(error);
        return kExitFailure;
    }
    if (asJson) {
        // What the writer would be given, and the view's text as it is shown.
        const auto& d = *prepared.description.get();
        // An attribute the description lacks is shown as 0 or false. The bit rate is divided by
        // 1000, so 128000 is shown as 128.0, and a flag is true only when its value is exactly 1.
        nlohmann::ordered_json description = {
            {"channels", d.Integer(attribute_keys::kAudioChannels).value_or(0)},
            {"sample_rate", d.Float(attribute_keys::kAudioSampleRate).value_or(0.0)},
            {"bit_rate_kbps", d.Float(attribute_keys::kAudioBitRate).value_or(0.0) / 1000.0},
            {"high_quality", d.Integer(attribute_keys::kHighQualityMode).value_or(0) == 1},
            {"id3v1", d.Integer(attribute_keys::kAddID3v1Tag).value_or(0) == 1}};
        PrintJsonLine(
            {{"source", {{"channels", request.source.channelCount}, {"sample_rate", request.source.sampleRate}}},
             {"settings", description},
             {"encoding_mode", EncodingModeText(request.choices.encoding)},
             {"view", prepared.renderedView},
             {"editor", prepared.renderedEditor.empty() ? nlohmann::ordered_json(nullptr)
                                                        : nlohmann::ordered_json(prepared.renderedEditor)},
             {"status", prepared.channelsRefused ? "failed" : "done"}});
    } else {
        PrintView(prepared, request);
    }
    if (prepared.channelsRefused) {
        PrintError(std::to_string(request.source.channelCount) +
                   " channels cannot be exported to MP3 (mono or stereo only)");
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace cli
