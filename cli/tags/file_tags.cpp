#include "cli/tags/file_tags.h"

#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cli/tags/descriptor_tag_stream.h"
#include "cli/text_convert.h"
#include "cli/files/write_fully.h"

namespace cli {
namespace {

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }
TagLib::String FromUtf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// A leading number ("2019-05-04", "4/10"); none when the text does not start with one.
std::optional<int32_t> LeadingNumber(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0 || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// An ID3v1 text as TagLib gives it, Latin-1, holds the field's bytes; the module writes UTF-8 there.
std::string ID3v1Utf8(const TagLib::String& text) {
    const std::string bytes = text.to8Bit(false);
    return !Utf16FromUtf8(bytes).empty() ? bytes : Utf8(text);
}

// Fields of TagLib's common tag interface, those that are set.
TagFields FieldsOf(const TagLib::Tag& tag, std::string (*utf8)(const TagLib::String&)) {
    TagFields fields;
    auto text = [utf8](const TagLib::String& value) {
        return value.isEmpty() ? std::nullopt : std::optional<std::string>(utf8(value));
    };
    fields.title = text(tag.title());
    fields.artist = text(tag.artist());
    fields.album = text(tag.album());
    fields.comment = text(tag.comment());
    fields.genre = text(tag.genre());
    if (tag.year() > 0) fields.year = static_cast<int32_t>(tag.year());
    if (tag.track() > 0) fields.track = static_cast<int32_t>(tag.track());
    return fields;
}

// The comment that readers take first: the one without a description. TagLib's own setComment
// changes the first comment, whatever its description.
void SetComment(TagLib::ID3v2::Tag& tag, const std::string& comment) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM")) {
        auto* existing = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (existing && existing->description().isEmpty()) {
            if (comment.empty()) tag.removeFrame(existing);
            else existing->setText(FromUtf8(comment));
            return;
        }
    }
    if (comment.empty()) return;
    auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    frame->setLanguage("eng");
    frame->setText(FromUtf8(comment));
    tag.addFrame(frame);  // the tag owns it
}

// The whole file at `descriptor`.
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

// Written over the old bytes, then cut to the new length, so the file is never shorter than it was meant to be.
bool ReplaceWhole(int descriptor, const TagLib::ByteVector& bytes, std::string& error) {
    int failure = 0;
    if (lseek(descriptor, 0, SEEK_SET) != 0) failure = errno;
    if (failure == 0 && WriteFully(descriptor, bytes.data(), bytes.size(), failure) == bytes.size() &&
        ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0)
        return true;
    error = std::strerror(failure != 0 ? failure : errno);
    return false;
}

}  // namespace

TagFields ReadSourceTags(int descriptor, const std::string& name) {
    TagFields fields;
    try {
        DescriptorTagStream stream(descriptor, name);
        TagLib::FileRef file(&stream, false);
        if (file.isNull() || !file.tag()) return fields;
        // The property map gives a whole date ("DATE") and a "4/10" track in every format.
        const TagLib::PropertyMap properties = file.file()->properties();
        auto first = [&](const char* key) -> std::optional<std::string> {
            const auto found = properties.find(key);
            if (found == properties.end() || found->second.isEmpty() || found->second.front().isEmpty())
                return std::nullopt;
            return Utf8(found->second.front());
        };
        fields.title = first("TITLE");
        fields.artist = first("ARTIST");
        fields.album = first("ALBUM");
        // FFmpeg and others keep a FLAC or Ogg file's comment as its description.
        fields.comment = first("COMMENT");
        if (!fields.comment) fields.comment = first("DESCRIPTION");
        fields.genre = first("GENRE");
        if (auto date = first("DATE")) fields.year = LeadingNumber(*date);
        if (auto track = first("TRACKNUMBER")) fields.track = LeadingNumber(*track);
    } catch (const std::exception&) {
        return TagFields();  // a file TagLib cannot read carries no tags
    }
    return fields;
}

Mp3Tags ReadMp3Tags(int descriptor, const std::string& name) {
    Mp3Tags tags;
    try {
        DescriptorTagStream stream(descriptor, name);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) return tags;
        if (file.hasID3v1Tag()) tags.id3v1 = FieldsOf(*file.ID3v1Tag(), ID3v1Utf8);
        if (file.hasID3v2Tag()) {
            tags.id3v2 = FieldsOf(*file.ID3v2Tag(), Utf8);
            tags.id3v2Version = static_cast<int>(file.ID3v2Tag()->header()->majorVersion());
        }
    } catch (const std::exception&) {
        return Mp3Tags();
    }
    return tags;
}

bool WriteID3v2Fields(int descriptor, const std::string& name, const TagFields& changes,
                      const TagFields* newTagFields, bool& written, std::string& error) {
    written = false;
    try {
        TagLib::ByteVector bytes;
        if (!ReadWhole(descriptor, bytes, error)) {
            error = "cannot read " + name + ": " + error;
            return false;
        }
        TagLib::ByteVectorStream stream(bytes);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) {
            error = name + ": TagLib cannot read it as an MP3 file";
            return false;
        }
        const bool had = file.hasID3v2Tag();
        if (!had && !newTagFields) return true;
        const TagFields& fields = had ? changes : *newTagFields;
        TagLib::ID3v2::Tag& tag = *file.ID3v2Tag(true);
        const auto version = had && tag.header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        if (fields.title) tag.setTitle(FromUtf8(*fields.title));
        if (fields.artist) tag.setArtist(FromUtf8(*fields.artist));
        if (fields.album) tag.setAlbum(FromUtf8(*fields.album));
        if (fields.genre) tag.setGenre(FromUtf8(*fields.genre));
        if (fields.year) tag.setYear(static_cast<unsigned>(*fields.year));
        if (fields.track) tag.setTrack(static_cast<unsigned>(*fields.track));
        if (fields.comment) SetComment(tag, *fields.comment);
        // Only the ID3v2 tag: the module wrote the ID3v1 tag, and nothing is copied between the two.
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate)) {
            error = "cannot write the ID3v2 tag of " + name;
            return false;
        }
        if (!ReplaceWhole(descriptor, *stream.data(), error)) {
            error = "cannot write the ID3v2 tag of " + name + ": " + error;
            return false;
        }
        written = true;
        return true;
    } catch (const std::exception& failure) {
        error = "cannot write the ID3v2 tag of " + name + ": " + failure.what();
        return false;
    }
}

}  // namespace cli
