#include "cli/commands/settings_command.h"

#include <cstdio>

#include "cli/run_options.h"

namespace cli {

int RunSettings(HostSession& session, const SettingsRequest& request) {
    std::string error;
    if (!CheckTagFields(request.choices.tag, error)) {
        PrintError(error);
        return kExitUsage;
    }
    PreparedSettings prepared;
    {
        auto lock = session.Lock();
        prepared = PrepareExportSettings(session, request.source, request.choices, request.editTag, error);
    }
    if (!prepared.description) {
        PrintError(error);
        return kExitFailure;
    }
    std::printf("%s", prepared.renderedView.c_str());
    if (!prepared.renderedView.empty() && prepared.renderedView.back() != '\n') std::printf("\n");
    if (!prepared.renderedEditor.empty()) std::printf("\n%s", prepared.renderedEditor.c_str());
    // The mode is the program's own control, shown beside the module's view.
    std::printf("\nEncoding mode: %s\n", EncodingModeText(request.choices.encoding).c_str());
    if (prepared.channelsRefused) {
        PrintError(std::to_string(request.source.channelCount) + " channels cannot be exported to MP3 (mono or stereo only)");
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace cli
