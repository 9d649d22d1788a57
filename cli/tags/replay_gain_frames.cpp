/*
 * Reads, compares and replaces the ReplayGain values that sit in TXXX frames of an ID3v2 tag. Both
 * sides are brought into one form, an ordered list of names and first values: FramesOf draws it
 * from a tag, WantedFrames from a ReplayGainTexts. Comparing the two lists tells whether a tag
 * already holds what is wanted, and SetReplayGainFrames changes the tag only when they differ.
 * Names are recognised in any capitals but listed as they stand, so a lower-case name counts as a
 * difference and is rewritten.
 */
#include "cli/tags/replay_gain_frames.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "cli/tags/descriptor_tag_stream.h"

namespace cli {
namespace {

// The names must be in upper case: a frame's description is upper-cased before it is compared with
// them, so a small letter here would never match.
constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";
// loudgain's extended mode; stale once the gains are measured again without it.
constexpr const char* kReference = "REPLAYGAIN_REFERENCE_LOUDNESS";
constexpr const char* kTrackRange = "REPLAYGAIN_TRACK_RANGE";
constexpr const char* kAlbumRange = "REPLAYGAIN_ALBUM_RANGE";
// A name that WantedFrames writes must be in this list too. Otherwise FramesOf would not see the
// written frame, the lists would never be equal, and each run would add it again.
constexpr std::array<const char*, 7> kReplayGainNames = {kTrackGain, kTrackPeak,  kAlbumGain, kAlbumPeak,
                                                         kReference, kTrackRange, kAlbumRange};

using UserTextFrame = TagLib::ID3v2::UserTextIdentificationFrame;

// Expects the name already in upper case; the comparison is exact.
bool IsReplayGainName(const std::string& upperName) {
    for (const char* known : kReplayGainNames)
        if (upperName == known) return true;
    return false;
}

// A frame with a description but no value gives nullopt. The entries of WantedFrames always have a
// value, so such a frame makes the lists differ and is replaced.
std::optional<std::string> FirstValue(const UserTextFrame& frame) {
    const TagLib::StringList fields = frame.fieldList();  // the description, then the values
    if (fields.size() < 2) return std::nullopt;
    return fields[1].to8Bit(true);
}

// The tag's ReplayGain frames in their order: the name as it stands, and the first value.
std::vector<std::pair<std::string, std::optional<std::string>>> FramesOf(const TagLib::ID3v2::Tag& tag) {
    std::vector<std::pair<std::string, std::optional<std::string>>> frames;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* userText = dynamic_cast<const UserTextFrame*>(frame);
        if (userText && IsReplayGainName(userText->description().upper().to8Bit(true)))
            frames.emplace_back(userText->description().to8Bit(true), FirstValue(*userText));
    }
    return frames;
}

// The frames `values` gives, in the order they are written.
std::vector<std::pair<std::string, std::optional<std::string>>> WantedFrames(const ReplayGainTexts& values) {
    std::vector<std::pair<std::string, std::optional<std::string>>> frames;
    // The order matters, because the lists are compared entry by entry: a tag with the track peak
    // before the track gain does not equal this list.
    for (const auto& [name, value] :
         {std::pair{kTrackGain, &values.trackGain}, std::pair{kTrackPeak, &values.trackPeak},
          std::pair{kAlbumGain, &values.albumGain}, std::pair{kAlbumPeak, &values.albumPeak},
          std::pair{kReference, &values.referenceLoudness}, std::pair{kTrackRange, &values.trackRange},
          std::pair{kAlbumRange, &values.albumRange}})
        if (*value) frames.emplace_back(name, *value);
    return frames;
}

ReplayGainTexts TextsOf(const TagLib::ID3v2::Tag& tag) {
    ReplayGainTexts texts;
    for (const auto& [name, value] : FramesOf(tag)) {
        const std::string upper = TagLib::String(name, TagLib::String::UTF8).upper().to8Bit(true);
        // For example "replaygain_track_gain" becomes "REPLAYGAIN_TRACK_GAIN" and selects
        // trackGain. A first duplicate without a value leaves its slot empty, so a later one can
        // still fill it.
        std::optional<std::string>* slot = upper == kTrackGain    ? &texts.trackGain
                                           : upper == kTrackPeak  ? &texts.trackPeak
                                           : upper == kAlbumGain  ? &texts.albumGain
                                           : upper == kAlbumPeak  ? &texts.albumPeak
                                           : upper == kReference  ? &texts.referenceLoudness
                                           : upper == kTrackRange ? &texts.trackRange
                                           : upper == kAlbumRange ? &texts.albumRange
                                                                  : nullptr;
        // The first of duplicates, as players take it.
        if (slot && !*slot) *slot = value;
    }
    return texts;
}

}  // namespace

namespace {

// The ReplayGain frames of the file's ID3v2 tag; none without one.
std::vector<std::pair<std::string, std::optional<std::string>>> ReadFrames(int descriptor, const std::string& name,
                                                                           ReplayGainTexts* texts) {
    // A file without an ID3v2 tag and one whose reading throws give the same empty list, so the
    // caller cannot tell them apart.
    try {
        // Declared before the file, so that it outlives the file, which works on it by pointer.
        // The `false` below skips reading the audio properties, which the tag does not need.
        DescriptorTagStream stream(descriptor, name);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid() || !file.hasID3v2Tag()) return {};
        if (texts) *texts = TextsOf(*file.ID3v2Tag());
        return FramesOf(*file.ID3v2Tag());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

ReplayGainTexts ReadReplayGainFrames(int descriptor, const std::string& name) {
    ReplayGainTexts texts;
    ReadFrames(descriptor, name, &texts);
    return texts;
}

bool HoldsReplayGainFrames(int descriptor, const std::string& name, const ReplayGainTexts& values) {
    // A duplicate makes the file's list longer, so the answer is then false. With no values given,
    // a file without a tag gives true.
    return ReadFrames(descriptor, name, nullptr) == WantedFrames(values);
}

bool SetReplayGainFrames(Mp3TagEdit& edit, const ReplayGainTexts& values) {
    const auto wanted = WantedFrames(values);
    const TagLib::ID3v2::Tag* existing = edit.ID3v2();
    // A missing tag counts as an empty list. ChangeID3v2 is called only after this test, so equal
    // frames never lead to a change.
    if (existing ? FramesOf(*existing) == wanted : wanted.empty()) return false;
    TagLib::ID3v2::Tag& tag = edit.ChangeID3v2();
    // A copy of the list: removing a frame changes the tag's own.
    const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
    // Duplicates and names in other capitals go as well; TXXX frames with other descriptions stay.
    for (TagLib::ID3v2::Frame* frame : frames) {
        const auto* userText = dynamic_cast<const UserTextFrame*>(frame);
        if (userText && IsReplayGainName(userText->description().upper().to8Bit(true)))
            tag.removeFrame(frame);  // deletes it
    }
    // Adding in the order of WantedFrames makes the next FramesOf give an equal list. Each entry
    // has a value, so it is dereferenced without a test.
    for (const auto& [name, value] : wanted) {
        auto* frame = new UserTextFrame(TagLib::String::Latin1);  // the values are ASCII
        frame->setDescription(TagLib::String(name, TagLib::String::UTF8));
        frame->setText(TagLib::String(*value, TagLib::String::UTF8));
        tag.addFrame(frame);  // the tag owns it
    }
    return true;
}

}  // namespace cli
