#pragma once
#include "cli/session/export_settings.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_changes.h"

namespace cli {

struct SettingsRequest {
    SourceAudio source{2, 44100};
    ExportChoices choices;  // made in the view before it is shown, and remembered as an export's are
    TagOptions tag;         // typed into the tag editor, as far as ID3v1 holds them
    bool editTag = false;   // press "Edit ID3 Tag" and show the editor dialog too
};

// Shows the module's settings view, as text, for a source of that format.
int RunSettings(HostSession& session, const SettingsRequest& request, bool asJson);

}  // namespace cli
