#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/view.h"
#include "base/ref_ptr.h"
#include "cli/session/encoding_mode.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_fields.h"
#include "plugin/encoder_settings.h"

namespace cli {

// What the user asks for on the command line; absent choices keep the module's
// defaults (or, with a preference file, what the settings remember).
struct ExportChoices {
    std::optional<int32_t> bitRateKbps;
    std::optional<int32_t> sampleRateHz;
    std::optional<bool> highQuality;
    std::optional<bool> addTag;
    TagFields tag;                      // typed into the tag editor when any is given
    EncodingChoice encoding;            // this host's own control beside the view
    bool rememberedGenreCounts = true;  // a genre the preferences remember is written when none is given
    // lame's habits, for users of the command line: without a bit rate (and none remembered) the constant
    // bit rate lame picks for the source, and by quality or average the output rate lame picks; otherwise
    // the module's default bit rate and the rate nearest the source's.
    bool ratesAsLame = false;
};

struct SourceAudio {
    int32_t channelCount = 0;
    int32_t sampleRate = 0;
};

// The handler's settings object, loaded with the source's format, and the view the host built for it.
// Call with the session's lock held.
struct OpenedSettings {
    RefPtr<IEncoderSettings> settings;  // null on failure
    RefPtr<apphost::View> view;
    bool channelsTaken = false;  // false: the view shows the module's refusal of the channel count
};
OpenedSettings OpenSettingsView(HostSession& session, const SourceAudio& source, std::string& error,
                                const EncodingChoice& encoding = {});
// Gives the settings the source's channel count and rate, as a host does for each source, and the encoding
// mode; the settings refill their lists and any view of them shows that at once. False when the channel
// count is refused.
bool LoadSourceFormat(IEncoderSettings* settings, const SourceAudio& source, const EncodingChoice& encoding = {});

// One export's settings, made as a host makes them: the handler's settings
// object loads the source's format, the user's choices are made in its view
// (the slider, the menu, the boxes, the editor dialog behind the button), and
// StoreAttributes writes the export description, the only thing the writer gets.
// Each export starts from the preferences the run started with. Unless asked
// otherwise the MP3 keeps the source's sample rate, or the nearest one offered;
// a tag holds only the fields given (no year, no genre).
// Call with the session's lock held.
struct PreparedSettings {
    RefPtr<apphost::AttributeList> description;  // null on failure
    std::string renderedView;                    // the view after the choices
    std::string renderedEditor;                  // the editor dialog as it closed, when it ran
    bool channelsRefused = false;                // the view shows that MP3 cannot take the source's channels
};
PreparedSettings PrepareExportSettings(HostSession& session, const SourceAudio& source, const ExportChoices& choices,
                                       bool openEditor, std::string& error);

// The bit rates (kbit/s, as the slider labels them) the settings offer for a channel count, in their order.
// Call with the session's lock held.
std::vector<std::string> OfferedBitRates(HostSession& session, int32_t channelCount);

// False, with a one-line reason, for a choice no source can take: a bit rate the settings offer neither for
// mono nor for stereo. Call with the session's lock held.
bool CheckChoicesAnySourceTakes(HostSession& session, const ExportChoices& choices, std::string& error);

// The genre names the module's tag editor offers (from its dialog), in its order.
// Call with the session's lock held.
std::vector<std::string> OfferedGenreNames(HostSession& session);

// "44.100 kHz", as the settings label a rate.
std::string SampleRateLabel(int32_t sampleRateHz);

}  // namespace cli
