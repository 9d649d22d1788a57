/*
 * Reads the tags of sound files through TagLib and puts a new ID3v2 tag in front of an MP3 file.
 * The readers open a DescriptorTagStream on the caller's descriptor, hand it to a TagLib file
 * object and copy what they need into plain structs, so no TagLib type reaches the callers. Tags
 * meant for another file pass through TakeProperties and PicturesOf into SourceTags, and
 * CarriedProperties turns them back into a property map when PrependID3v2Tag builds the new tag.
 * ReadMp3Tags instead keeps an MP3's two tags apart. A TagLib exception gives the readers' callers
 * an empty result, the writer's caller a message.
 */
#include "cli/tags/file_tags.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "cli/console/text_convert.h"
#include "cli/tags/genre_choice.h"
#include "cli/tags/id3v1_block_edit.h"
#include "id3/id3v1_layout.h"
#include "cli/files/write_fully.h"
#include "cli/tags/descriptor_tag_stream.h"
#include "cli/tags/id3v2_tag_changes.h"
#include "cli/tags/picture_file.h"

namespace cli {
namespace {

std::string Utf8(const TagLib::String& text) { return text.to8Bit(true); }
TagLib::String FromUtf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// A leading number ("2019-05-04", "4/10"); none when the text does not start with one.
std::optional<int32_t> LeadingNumber(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Without digits strtol leaves end at the start and returns 0, which must not pass for a
    // number. "4/10" gives 4, since parsing stops at the slash; a negative value or one above
    // INT32_MAX gives none.
    if (end == text.c_str() || value < 0 || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

// An ID3v1 text as TagLib gives it, Latin-1, holds the field's bytes; the module writes UTF-8 there.
std::string ID3v1Utf8(const TagLib::String& text) {
    // The bytes are tried as UTF-8 first. When Utf16FromUtf8 gives nothing for them, they are
    // taken as Latin-1 and converted.
    const std::string bytes = text.to8Bit(false);
    return !Utf16FromUtf8(bytes).empty() ? bytes : Utf8(text);
}

// Fields of TagLib's common tag interface, those that are set.
TagFields FieldsOf(const TagLib::Tag& tag, std::string (*utf8)(const TagLib::String&)) {
    TagFields fields;
    // The caller picks the converter by the kind of tag: ID3v1Utf8 where the bytes' encoding is
    // unknown, Utf8 for ID3v2 text, which TagLib has already decoded by the encoding its frame
    // states.
    auto text = [utf8](const TagLib::String& value) {
        return value.isEmpty() ? std::nullopt : std::optional<std::string>(utf8(value));
    };
    fields.title = text(tag.title());
    fields.artist = text(tag.artist());
    fields.album = text(tag.album());
    fields.comment = text(tag.comment());
    fields.genre = text(tag.genre());
    // TagLib gives 0 for a missing year or track, so 0 becomes an unset field.
    if (tag.year() > 0) fields.year = static_cast<int32_t>(tag.year());
    if (tag.track() > 0) fields.track = static_cast<int32_t>(tag.track());
    return fields;
}

// The whole file at `descriptor`.
bool ReadWhole(int descriptor, TagLib::ByteVector& bytes, std::string& error) {
    // Reading starts at byte 0 wherever the caller left the position. The data is appended to
    // `bytes`, which should come in empty; after a failure it can hold part of the file.
    if (lseek(descriptor, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const auto got = read(descriptor, buffer, sizeof buffer);
        // A signal can interrupt read before it delivers data; that is no error, and the read is
        // tried again.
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
    // A failed ftruncate leaves failure at 0 and its reason in errno. The seek's reason was saved
    // in failure, because later calls could overwrite errno.
    error = std::strerror(failure != 0 ? failure : errno);
    return false;
}

// The frames the fields stand for are shown as fields; the rest as they are.
ID3v2Extras ExtrasOf(const TagLib::ID3v2::Tag& tag) {
    ID3v2Extras extras;
    // Set once the first comment without a description is met. That frame stands for the comment
    // field and is left out; a second one like it falls through to the rows at the end of the
    // chain.
    bool fieldComment = false;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList()) {
        const std::string id(frame->frameID().data(), frame->frameID().size());
        if (id == "TIT2" || id == "TPE1" || id == "TALB" || id == "TCON") continue;
        if (id == "TDRC") {
            extras.date = Utf8(frame->toString());
        } else if (id == "TRCK") {
            extras.track = Utf8(frame->toString());
        } else if (id == "TPOS") {
            extras.disc = Utf8(frame->toString());
        } else if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            PictureFacts facts;
            facts.typeName = PictureTypeName(int(picture->type()));
            facts.mimeType = Utf8(picture->mimeType());
            facts.description = Utf8(picture->description());
            const TagLib::ByteVector bytes = picture->picture();
            facts.byteCount = bytes.size();
            if (auto image = ImageFactsOf(std::string(bytes.data(), bytes.size()))) {
                facts.width = image->width;
                facts.height = image->height;
            }
            extras.pictures.push_back(std::move(facts));
        } else if (const auto* lyrics = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
                   lyrics && !extras.lyrics) {
            const std::string text = Utf8(lyrics->text());
            // Without a line break find_first_of gives npos, and substr then takes the whole text.
            // Later lyrics frames fail the test above and end up in otherFrames.
            extras.lyrics = text.substr(0, text.find_first_of("\r\n"));
        } else if (const auto* comment = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(frame);
                   comment && comment->description().isEmpty() && !fieldComment) {
            fieldComment = true;  // the comment field
        } else {
            FrameRow row{id, {}, Utf8(frame->toString())};
            if (const auto* user = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
                row.description = Utf8(user->description());
                const TagLib::StringList fields = user->fieldList();
                row.text.clear();
                // TagLib keeps the description of a TXXX frame as the first entry of its field
                // list, so the values start at 1: {"MOOD", "calm", "slow"} gives the description
                // "MOOD" and the text "calm / slow".
                for (unsigned i = 1; i < fields.size(); ++i) row.text += (i > 1 ? " / " : "") + Utf8(fields[i]);
            } else if (comment) {
                // `comment` is still in scope from the test that failed above. It is set here for
                // a comment with a description, or for a further one without.
                row.description = Utf8(comment->description());
                row.text = Utf8(comment->text());
            } else if (const auto* link = dynamic_cast<const TagLib::ID3v2::UserUrlLinkFrame*>(frame)) {
                row.description = Utf8(link->description());
                row.text = Utf8(link->url());
            }
            extras.otherFrames.push_back(std::move(row));
        }
    }
    return extras;
}

// Names of the program that made the source, not facts about the recording: the MP3 gets its own encoder.
bool IsSoftwareStamp(const std::string& key) { return key == "ENCODER" || key == "ENCODING" || key == "ENCODEDBY"; }

// The type found in the picture's own bytes wins over the one the tag declares, which is the
// fallback when ImageFactsOf does not recognise the data.
Picture PictureOf(int type, const TagLib::String& mimeType, const TagLib::ByteVector& data) {
    Picture picture;
    picture.type = type;
    picture.bytes.assign(data.data(), data.size());
    const auto facts = ImageFactsOf(picture.bytes);
    picture.mimeType = facts ? facts->mimeType : mimeType.to8Bit(false);
    return picture;
}

// FLAC picture blocks, Ogg METADATA_BLOCK_PICTURE comments, APIC frames of WAV and AIFF ID3v2 chunks.
std::vector<Picture> PicturesOf(TagLib::File& file) {
    std::vector<Picture> pictures;
    auto add = [&](const TagLib::List<TagLib::FLAC::Picture*>& list) {
        for (const TagLib::FLAC::Picture* picture : list)
            pictures.push_back(PictureOf(int(picture->type()), picture->mimeType(), picture->data()));
    };
    auto addFrames = [&](const TagLib::ID3v2::Tag* tag) {
        if (!tag) return;
        // A frame with the ID APIC need not be of TagLib's picture class, for instance when TagLib
        // could not parse it, so one that fails the cast is passed over.
        for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
            if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
                pictures.push_back(PictureOf(int(picture->type()), picture->mimeType(), picture->picture()));
    };
    // A FLAC file can hold pictures in its own blocks and in its Xiph comment as well. Both are
    // taken, the blocks first, and a picture present in both appears twice.
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
        add(flac->pictureList());
        if (flac->hasXiphComment()) add(flac->xiphComment()->pictureList());
    } else if (auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag())) {
        // The Ogg formats share this comment class, so asking for the tag's type covers them
        // without a case for each codec.
        add(comment->pictureList());
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(&file)) {
        if (wav->hasID3v2Tag()) addFrames(wav->ID3v2Tag());
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file)) {
        if (aiff->hasID3v2Tag()) addFrames(aiff->tag());
    } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        if (mpeg->hasID3v2Tag()) addFrames(mpeg->ID3v2Tag());
    }
    return pictures;
}

// The source's properties under the names TagLib maps to ID3v2 frames: totals joined to their numbers
// ("4/10"), a description that stands for the comment as the comment.
TagLib::PropertyMap CarriedProperties(const SourceTags& source) {
    TagLib::PropertyMap map;
    // Totals wait here until the loop is done, since a total may come before the number it belongs
    // to. They are keyed by the property they will be joined to.
    std::map<std::string, std::string> totals;
    for (const auto& [key, values] : source.properties) {
        if (IsSoftwareStamp(key)) continue;
        if (key == "TRACKTOTAL" || key == "TOTALTRACKS" || key == "DISCTOTAL" || key == "TOTALDISCS") {
            if (!values.empty())
                totals[key.find("TRACK") != std::string::npos ? "TRACKNUMBER" : "DISCNUMBER"] = values.front();
            continue;
        }
        TagLib::StringList list;
        for (const std::string& value : values) list.append(FromUtf8(value));
        map.insert(FromUtf8(key), list);
    }
    for (const auto& [key, total] : totals) {
        const auto found = map.find(key);
        // "4" with a total of "10" becomes "4/10"; "4/12" already has its total and stays. A total
        // without a number is dropped. TagLib's find gives a negative value when there is no
        // slash.
        if (found != map.end() && !found->second.isEmpty() && found->second.front().find("/") < 0)
            found->second[0] = found->second.front() + "/" + FromUtf8(total);
    }
    // With both keys present the two stay separate, so a real comment is not replaced by the
    // description.
    if (!map.contains("COMMENT") && map.contains("DESCRIPTION")) {
        map.insert("COMMENT", map["DESCRIPTION"]);
        map.erase("DESCRIPTION");
    }
    return map;
}

// The fields and properties of a sound file's tags from TagLib's property map (UTF-8).
void TakeProperties(const TagLib::PropertyMap& properties, SourceTags& tags) {
    // The property map gives a whole date ("DATE") and a "4/10" track in every format.
    auto first = [&](const char* key) -> std::optional<std::string> {
        // An empty first value counts as unset, so the step from COMMENT to DESCRIPTION also works
        // for a file whose comment is there but empty.
        const auto found = properties.find(key);
        if (found == properties.end() || found->second.isEmpty() || found->second.front().isEmpty())
            return std::nullopt;
        return Utf8(found->second.front());
    };
    TagFields& fields = tags.fields;
    fields.title = first("TITLE");
    fields.artist = first("ARTIST");
    fields.album = first("ALBUM");
    // FFmpeg and others keep a FLAC or Ogg file's comment as its description.
    fields.comment = first("COMMENT");
    if (!fields.comment) fields.comment = first("DESCRIPTION");
    fields.genre = first("GENRE");
    if (auto date = first("DATE")) fields.year = LeadingNumber(*date);
    if (auto track = first("TRACKNUMBER")) fields.track = LeadingNumber(*track);
    for (const auto& [key, values] : properties) {
        std::vector<std::string> texts;
        // TagLib spells each "(N)" of a genre frame out as the list's name: a repeated one says nothing more.
        const bool genre = key == "GENRE";
        std::set<std::string> seen;
        for (const TagLib::String& value : values) {
            std::string text = Utf8(value);
            // The short circuit keeps other keys out of the set: two equal artists both stay,
            // while a second equal genre is dropped.
            if (!genre || seen.insert(text).second) texts.push_back(std::move(text));
        }
        tags.properties.emplace_back(Utf8(key), std::move(texts));
    }
}

}  // namespace

SourceTags ReadSourceTags(int descriptor, const std::string& name) {
    SourceTags tags;
    try {
        // Declared before the FileRef so that it outlives it: TagLib reads through the pointer
        // without owning the stream. The stream's end is also what puts the descriptor's position
        // back.
        DescriptorTagStream stream(descriptor, name);
        // The false leaves out TagLib's reading of the audio properties, which the tags do not
        // need.
        TagLib::FileRef file(&stream, false);
        if (file.isNull() || !file.tag()) return tags;
        TakeProperties(file.file()->properties(), tags);
        tags.pictures = PicturesOf(*file.file());
    } catch (const std::exception&) {
        // A new object is returned because the exception can come after `tags` was partly filled.
        return SourceTags();  // a file TagLib cannot read carries no tags
    }
    return tags;
}

SourceTags ReadMp3TagsToCarry(int descriptor, const std::string& name) {
    SourceTags tags;
    try {
        DescriptorTagStream stream(descriptor, name);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) return tags;
        // TagLib's own map of an MP3 is its ID3v1 tag's alone where the ID3v2 tag lacks a title, artist, ...
        TagLib::PropertyMap properties;
        if (file.hasID3v2Tag()) properties = file.ID3v2Tag()->properties();
        if (file.hasID3v1Tag()) {
            const TagFields v1 = FieldsOf(*file.ID3v1Tag(), ID3v1Utf8);
            auto add = [&](const char* key, const std::optional<std::string>& value) {
                // A key the ID3v2 tag has is left alone, as ID3v1 texts are cut to a fixed length.
                // With a title in both tags and an artist in ID3v1 alone, the title comes from
                // ID3v2 and the artist from ID3v1.
                if (value && !value->empty() && !properties.contains(key)) properties.insert(key, FromUtf8(*value));
            };
            add("TITLE", v1.title);
            add("ARTIST", v1.artist);
            add("ALBUM", v1.album);
            add("COMMENT", v1.comment);
            add("GENRE", v1.genre);
            // Year and track go in as text, because TakeProperties parses them back out of DATE
            // and TRACKNUMBER.
            if (v1.year) add("DATE", std::to_string(*v1.year));
            if (v1.track) add("TRACKNUMBER", std::to_string(*v1.track));
        }
        TakeProperties(properties, tags);
        if (file.hasID3v2Tag()) tags.pictures = PicturesOf(file);
    } catch (const std::exception&) {
        return SourceTags();
    }
    return tags;
}

// Stops at the first property that would not fit. A key with no rule below, such as ALBUMARTIST,
// fits nowhere and so gives true; values that are skipped or fit do not count. `fields` must
// belong to the same tags as `properties`, since the comment and the track decide what fits.
bool SourceTags::HoldMoreThanID3v1(const std::vector<std::string>& id3v1Genres) const {
    if (!pictures.empty()) return true;
    for (const auto& [key, values] : properties) {
        if (IsSoftwareStamp(key) || values.empty()) continue;
        if (values.size() > 1) return true;
        const std::string& value = values.front();
        // A description may take the comment's place when there is no comment or when it is the
        // comment, as TakeProperties sets it. Beside a different comment it has no field of its
        // own.
        const bool text = key == "TITLE" || key == "ARTIST" || key == "ALBUM" || key == "COMMENT" ||
                          (key == "DESCRIPTION" && !fields.comment.has_value()) ||
                          (key == "DESCRIPTION" && fields.comment == value);
        // ID3v1.1 keeps the track in the last two bytes of the comment field, so a comment beside
        // a track has less room.
        const size_t fieldBytes = (key == "COMMENT" || key == "DESCRIPTION") && fields.track ? id3v1::kShortCommentBytes
                                                                                             : id3v1::kTextFieldBytes;
        // "2019" fits but "2019-05-04" does not; track "4" fits, "4/10" and "256" do not, since
        // one byte holds the number. Genres compare without regard to case.
        const bool fits =
            (text && FitsID3v1Field(value, fieldBytes)) ||
            (key == "DATE" && value.size() <= 4 && LeadingNumber(value)) ||
            (key == "TRACKNUMBER" && value.find('/') == std::string::npos && LeadingNumber(value) &&
             *LeadingNumber(value) <= 255) ||
            (key == "GENRE" && std::any_of(id3v1Genres.begin(), id3v1Genres.end(), [&](const std::string& g) {
                 return strcasecmp(g.c_str(), value.c_str()) == 0;
             }));
        if (!fits) return true;
    }
    return false;
}

Mp3Tags ReadMp3Tags(int descriptor, const std::string& name) {
    Mp3Tags tags;
    try {
        DescriptorTagStream stream(descriptor, name);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) return tags;
        // Nothing is merged here: a tag the file lacks leaves its optional empty, which differs
        // from a tag that is present with no fields set.
        if (file.hasID3v1Tag()) tags.id3v1 = FieldsOf(*file.ID3v1Tag(), ID3v1Utf8);
        if (file.hasID3v2Tag()) {
            tags.id3v2 = FieldsOf(*file.ID3v2Tag(), Utf8);
            tags.id3v2Version = static_cast<int>(file.ID3v2Tag()->header()->majorVersion());
            tags.id3v2Extras = ExtrasOf(*file.ID3v2Tag());
        }
    } catch (const std::exception&) {
        return Mp3Tags();
    }
    return tags;
}

// The steps build on one another: the source's properties first, then pictures and the genre's
// spelling, and the given changes last so that they win. The tag is rendered before the file is
// touched.
bool PrependID3v2Tag(int descriptor, const std::string& name, const NewID3v2Tag& content, std::string& error) {
    try {
        TagLib::ID3v2::Tag tag;
        tag.setProperties(CarriedProperties(content.source));
        // TagLib describes lyrics by their property name; readers look for undescribed ones.
        for (TagLib::ID3v2::Frame* frame : tag.frameList("USLT"))
            if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
                lyrics && lyrics->description() == "LYRICS")
                lyrics->setDescription(TagLib::String());
        for (const Picture& picture : content.source.pictures) SetPicture(tag, picture);
        // A name of ID3v1's list in the list's spelling, as the ID3v1 tag has it.
        if (const auto genres = tag.frameList("TCON"); genres.size() == 1) {
            const auto genre = ChooseGenre(genres.front()->toString().to8Bit(true));
            // "jazz" becomes "Jazz" and "8" does too; a genre outside the list has no byte and
            // keeps its text. Tags with several genre frames are left as they are.
            if (genre && genre->id3v1Byte) genres.front()->setText(TagLib::String(genre->text, TagLib::String::UTF8));
        }
        ApplyTagChanges(tag, content.given);
        // With no frames there is nothing to write: the file stays as it is, and that counts as
        // success.
        if (tag.frameList().isEmpty()) return true;
        const TagLib::ByteVector rendered = tag.render(content.version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
        TagLib::ByteVector bytes;
        // The file has no room in front, so its content is held in memory and written back behind
        // the tag. The helpers give just the system's reason; the file's name is added here.
        if (!ReadWhole(descriptor, bytes, error)) {
            error = "cannot read " + name + ": " + error;
            return false;
        }
        if (!ReplaceWhole(descriptor, rendered + bytes, error)) {
            error = "cannot write the ID3v2 tag of " + name + ": " + error;
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        error = "cannot write the ID3v2 tag of " + name + ": " + failure.what();
        return false;
    }
}

}  // namespace cli
