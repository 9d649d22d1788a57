/*
 * Applies a set of changes to a TagLib ID3v2 tag in memory; nothing here writes a file.
 * ApplyTagChanges hands each change to a helper that removes or edits the old frames and adds the
 * new one. An absent value leaves its frames alone, while an empty text or a number 0 removes
 * them. Frames are made with new and pass to the tag through addFrame.
 */
#include "cli/tags/id3v2_tag_changes.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/textidentificationframe.h>

#include <vector>

namespace cli {
namespace {

TagLib::String FromUtf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// Removes every frame of the ID before adding one, so duplicates end up as a single frame.
void SetText(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& text) {
    if (!text) return;
    tag.removeFrames(id);
    if (text->empty()) return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(FromUtf8(*text));
    tag.addFrame(frame);  // the tag owns it
}

// "3/12": the total given, else the one the frame has.
void SetNumber(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<NumberOfTotal>& change) {
    if (!change) return;
    std::string total = change->total ? std::to_string(*change->total) : std::string();
    // The old total has to be read before SetText removes the frame. With "3/12" in the tag,
    // number 5 without a total gives "5/12"; number 0 gives an empty text, which drops the frame
    // and its total.
    const auto frames = tag.frameList(id);
    if (!change->total && !frames.isEmpty()) {
        const std::string old = frames.front()->toString().to8Bit(true);
        const auto slash = old.find('/');
        if (slash != std::string::npos) total = old.substr(slash + 1);
    }
    const std::string text =
        change->number == 0 ? std::string() : std::to_string(change->number) + (total.empty() ? "" : "/" + total);
    SetText(tag, id, text);
}

}  // namespace

void SetComment(TagLib::ID3v2::Tag& tag, const std::string& comment) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM")) {
        auto* existing = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        if (existing && existing->description().isEmpty()) {
            if (comment.empty()) tag.removeFrame(existing);
            else existing->setText(FromUtf8(comment));
            // Returning at once also matters after a removal, which changes the list being walked.
            // An edited frame keeps its language.
            return;
        }
    }
    if (comment.empty()) return;
    auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    frame->setLanguage("eng");
    frame->setText(FromUtf8(comment));
    tag.addFrame(frame);
}

void SetPicture(TagLib::ID3v2::Tag& tag, const Picture& picture) {
    // Collected first: removing a frame changes the list being walked.
    std::vector<TagLib::ID3v2::Frame*> sameType;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("APIC")) {
        auto* existing = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (existing && int(existing->type()) == picture.type) sameType.push_back(frame);
    }
    for (TagLib::ID3v2::Frame* frame : sameType) tag.removeFrame(frame);
    // Two pictures may not share a description: the first has none, others are described by their type.
    bool undescribedTaken = false;
    // Looked up after the removals, so a replaced picture's empty description is free again: a new
    // front cover in place of the only picture stays undescribed.
    for (TagLib::ID3v2::Frame* frame : tag.frameList("APIC")) {
        auto* existing = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        undescribedTaken = undescribedTaken || (existing && existing->description().isEmpty());
    }
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setTextEncoding(TagLib::String::Latin1);
    if (undescribedTaken) frame->setDescription(PictureTypeName(picture.type));
    frame->setMimeType(picture.mimeType);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(picture.type));
    frame->setPicture(TagLib::ByteVector(picture.bytes.data(), unsigned(picture.bytes.size())));
    tag.addFrame(frame);
}

void ApplyTagChanges(TagLib::ID3v2::Tag& tag, const TagChanges& changes) {
    SetText(tag, "TIT2", changes.texts.title);
    SetText(tag, "TPE1", changes.texts.artist);
    SetText(tag, "TALB", changes.texts.album);
    SetText(tag, "TCON", changes.texts.genre);
    if (changes.texts.comment) SetComment(tag, *changes.texts.comment);
    // The older date frames go even when the new date is empty, so none of them outlives a
    // removal.
    if (changes.date) {
        // A 2.3 tag read holds its year and date as one TDRC frame; rendered as 2.3 it becomes TYER and TDAT.
        for (const char* id : {"TYER", "TDAT", "TIME", "TRDA"}) tag.removeFrames(id);
        SetText(tag, "TDRC", changes.date);
    }
    SetNumber(tag, "TRCK", changes.track);
    SetNumber(tag, "TPOS", changes.disc);
    // Removal comes before the additions, so asking for both leaves just the new pictures. Of two
    // new pictures with one type, the later replaces the earlier.
    if (changes.removePictures) tag.removeFrames("APIC");
    for (const Picture& picture : changes.pictures) SetPicture(tag, picture);
}

}  // namespace cli
