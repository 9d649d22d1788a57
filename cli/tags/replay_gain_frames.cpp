#include "cli/tags/replay_gain_frames.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>

#include "cli/tags/descriptor_tag_stream.h"

namespace cli {
namespace {

constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";
// Written by loudgain's extended mode; stale once the gains are measured again.
constexpr std::array<const char*, 7> kReplayGainNames = {kTrackGain, kTrackPeak, kAlbumGain, kAlbumPeak,
                                                         "REPLAYGAIN_REFERENCE_LOUDNESS", "REPLAYGAIN_TRACK_RANGE",
                                                         "REPLAYGAIN_ALBUM_RANGE"};

using UserTextFrame = TagLib::ID3v2::UserTextIdentificationFrame;

// The frame's name in upper case when it is one of the ReplayGain frames; empty otherwise.
std::string ReplayGainName(const UserTextFrame& frame) {
    const std::string name = frame.description().upper().to8Bit(true);
    for (const char* known : kReplayGainNames)
        if (name == known) return name;
    return {};
}

std::optional<std::string> FirstValue(const UserTextFrame& frame) {
    const TagLib::StringList fields = frame.fieldList();  // the description, then the values
    if (fields.size() < 2) return std::nullopt;
    return fields[1].to8Bit(true);
}

ReplayGainTexts TextsOf(TagLib::ID3v2::Tag& tag) {
    ReplayGainTexts texts;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* userText = dynamic_cast<const UserTextFrame*>(frame);
        if (!userText) continue;
        const std::string name = ReplayGainName(*userText);
        std::optional<std::string>* slot = name == kTrackGain   ? &texts.trackGain
                                           : name == kTrackPeak ? &texts.trackPeak
                                           : name == kAlbumGain ? &texts.albumGain
                                           : name == kAlbumPeak ? &texts.albumPeak
                                                                : nullptr;
        // The first of duplicates, as players take it.
        if (slot && !*slot) *slot = FirstValue(*userText);
    }
    return texts;
}

bool ReadWhole(int descriptor, TagLib::ByteVector& bytes, std::string& error) {
    if (lseek(descriptor, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const auto got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        bytes.append(TagLib::ByteVector(buffer, static_cast<unsigned>(got)));
    }
}

void AddFrame(TagLib::ID3v2::Tag& tag, const char* name, const std::optional<std::string>& value) {
    if (!value) return;
    auto* frame = new UserTextFrame(TagLib::String::Latin1);  // the values are ASCII
    frame->setDescription(name);
    frame->setText(TagLib::String(*value, TagLib::String::UTF8));
    tag.addFrame(frame);  // the tag owns it
}

}  // namespace

ReplayGainTexts ReadReplayGainFrames(int descriptor, const std::string& name) {
    try {
        DescriptorTagStream stream(descriptor, name);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid() || !file.hasID3v2Tag()) return {};
        return TextsOf(*file.ID3v2Tag());
    } catch (const std::exception&) {
        return {};
    }
}

bool RewriteReplayGainFrames(int descriptor, const std::string& name, const ReplayGainTexts& values,
                             TagRewrite& rewrite, std::string& error) {
    rewrite = TagRewrite();
    try {
        TagLib::ByteVector original;
        if (!ReadWhole(descriptor, original, error)) {
            error = "cannot read " + name + ": " + error;
            return false;
        }
        TagLib::ByteVectorStream stream(original);  // edits its own copy
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) {
            error = name + ": TagLib cannot read it as an MP3 file";
            return false;
        }
        const bool had = file.hasID3v2Tag();
        if (!had && !values.Any()) {
            rewrite.fileBytes.assign(original.data(), original.size());
            return true;
        }
        TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
        const auto version = had && tag.header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        // A copy of the list: removing a frame changes the tag's own.
        const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
        for (TagLib::ID3v2::Frame* frame : frames) {
            const auto* userText = dynamic_cast<const UserTextFrame*>(frame);
            if (userText && !ReplayGainName(*userText).empty()) tag.removeFrame(frame);  // deletes it
        }
        AddFrame(tag, kTrackGain, values.trackGain);
        AddFrame(tag, kTrackPeak, values.trackPeak);
        AddFrame(tag, kAlbumGain, values.albumGain);
        AddFrame(tag, kAlbumPeak, values.albumPeak);
        // Only the ID3v2 tag: an ID3v1 or APE tag at the end stays as it is.
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate)) {
            error = "cannot write the ID3v2 tag of " + name;
            return false;
        }
        const TagLib::ByteVector& result = *stream.data();
        rewrite.changed = result != original;
        rewrite.fileBytes.assign(result.data(), result.size());
        return true;
    } catch (const std::exception& failure) {
        error = "cannot write the ID3v2 tag of " + name + ": " + failure.what();
        return false;
    }
}

}  // namespace cli
