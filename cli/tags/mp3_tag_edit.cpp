#include "cli/tags/mp3_tag_edit.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "cli/tags/bounded_id3v2.h"
#include "cli/tags/id3v1_block_edit.h"
#include "cli/tags/id3v2_frame_splice.h"
#include "cli/tags/id3v2_tag_changes.h"

namespace cli {
namespace {

constexpr size_t kHeaderBytes = 10;

// Seven bits count in each byte, the highest first: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t Synchsafe(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 21) | (uint32_t(bytes[1]) << 14) | (uint32_t(bytes[2]) << 7) | bytes[3];
}

// The reverse of Synchsafe, filled from the last byte: 257 becomes 00 00 02 01. Four bytes hold 28
// bits, so the value must stay below 2^28.
void PutSynchsafe(uint32_t value, char* bytes) {
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7F);
        value >>= 7;
    }
}

// The whole size of the ID3v2 tag whose header the bytes start with; 0 without one, -1 for a header
// no reader can take.
int64_t TagByteCount(const std::string& header) {
    if (header.size() < kHeaderBytes || header.compare(0, 3, "ID3") != 0) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    if (bytes[3] < 2 || bytes[3] > 4 || bytes[4] == 0xFF) return -1;
    for (int i = 6; i < 10; ++i)
        if (bytes[i] & 0x80) return -1;
    // The size field counts neither the header nor the footer, which only 2.4 has: a field of 257
    // means 267 bytes, or 277 with a footer.
    const bool footer = bytes[3] == 4 && (bytes[5] & 0x10) != 0;
    return int64_t(kHeaderBytes) + Synchsafe(bytes + 6) + (footer ? int64_t(kHeaderBytes) : 0);
}

constexpr size_t kBroken = ~size_t(0);

// Where the frames of the tag end and its padding starts, when they lie within it one after the other;
// kBroken otherwise: TagLib stops at the first frame that does not, and writing its reading back would
// lose the frames behind it. The tag's own size for an unsynchronised 2.2 or 2.3 tag, whose frames TagLib
// finds only after decoding.
size_t FramesEnd(const std::string& tag) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(tag.data());
    const int version = bytes[3];
    const unsigned flags = bytes[5];
    // An unsynchronised 2.2 or 2.3 tag has its frames only after decoding, which TagLib does.
    size_t end = kHeaderBytes + Synchsafe(bytes + 6);
    if (version < 4 && (flags & 0x80)) return end;
    size_t at = kHeaderBytes;
    if (version >= 3 && (flags & 0x40)) {
        if (end < at + 4) return kBroken;
        at += version == 3 ? 4 + ((size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                                  (size_t(bytes[at + 2]) << 8) | bytes[at + 3])
                           : Synchsafe(bytes + at);
    }
    const size_t idBytes = version == 2 ? 3 : 4, headerBytes = version == 2 ? 6 : 10;
    while (at < end && bytes[at] != 0) {
        if (at + headerBytes > end) return kBroken;
        for (size_t i = 0; i < idBytes; ++i) {
            const unsigned char c = bytes[at + i];
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return kBroken;
        }
        const unsigned char* size = bytes + at + idBytes;
        const size_t frameBytes =
            version == 2   ? (size_t(size[0]) << 16) | (size_t(size[1]) << 8) | size[2]
            : version == 3 ? (size_t(size[0]) << 24) | (size_t(size[1]) << 16) | (size_t(size[2]) << 8) | size[3]
                           : Synchsafe(size);
        if (frameBytes > end - at - headerBytes) return kBroken;
        at += headerBytes + frameBytes;
    }
    return at <= end ? at : kBroken;
}

// TagLib's rendering of the tag as the file holds it, unchanged; empty when it cannot be made.
std::string RenderedAsRead(const std::string& tagBytes, TagLib::ID3v2::Version version) {
    try {
        TagLib::ByteVector bytes(tagBytes.data(), unsigned(tagBytes.size()));
        TagLib::ByteVectorStream stream(bytes);
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.hasID3v2Tag()) return {};
        const TagLib::ByteVector rendered = file.ID3v2Tag()->render(version);
        return std::string(rendered.data(), rendered.size());
    } catch (const std::exception&) {
        return {};
    }
}

// TagLib's rendering of the contents of the tag's frames of one ID, to tell whether a change touched them (a
// rendering in another version gives the frames other headers).
std::string RenderedFrames(const TagLib::ID3v2::Tag& tag, const std::string& id) {
    std::string rendered;
    for (const TagLib::ID3v2::Frame* frame : tag.frameList(TagLib::ByteVector(id.data(), unsigned(id.size())))) {
        const TagLib::ByteVector bytes = frame->render();
        // render() sets the frame's size to its content's.
        const unsigned contentBytes = std::min(bytes.size(), frame->size());
        rendered.append(bytes.data() + bytes.size() - contentBytes, contentBytes);
        rendered += '\0';
    }
    return rendered;
}

}  // namespace

std::unique_ptr<Mp3TagEdit> Mp3TagEdit::Open(const std::string& path, std::string& error) {
    auto file = RewritableFile::Open(path, error);
    if (!file) return nullptr;
    std::unique_ptr<Mp3TagEdit> edit(new Mp3TagEdit(std::move(file)));
    if (!edit->Read(error)) return nullptr;
    return edit;
}

bool Mp3TagEdit::Read(std::string& error) {
    std::string header;
    if (!file_->ReadAt(0, kHeaderBytes, header, error)) return false;
    const int64_t tagByteCount = TagByteCount(header);
    const std::string unreadable = file_->Path() + ": its ID3v2 tag cannot be read whole; left as it is";
    if (tagByteCount < 0 || tagByteCount > file_->ByteCount()) {
        error = unreadable;
        return false;
    }
    if (tagByteCount > 0) {
        if (!file_->ReadAt(0, size_t(tagByteCount), id3v2Bytes_, error)) return false;
        if (FramesEnd(id3v2Bytes_) == kBroken) {
            error = unreadable;
            return false;
        }
    }
    auto bounded = BoundedID3v2Tag(id3v2Bytes_);
    if (bounded) cutFrames_ = std::move(bounded->cutFrames);
    const std::string& parsed = bounded ? bounded->bytes : id3v2Bytes_;
    try {
        tagBytes_ = TagLib::ByteVector(parsed.data(), unsigned(parsed.size()));
        tagStream_ = std::make_unique<TagLib::ByteVectorStream>(tagBytes_);
        tagFile_ =
            std::make_unique<TagLib::MPEG::File>(tagStream_.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        hasID3v2_ = tagByteCount > 0 && tagFile_->hasID3v2Tag();
        if (tagByteCount > 0 && !hasID3v2_) {
            error = unreadable;
            return false;
        }
        if (hasID3v2_) id3v2Version_ = int(tagFile_->ID3v2Tag()->header()->majorVersion());
        // A 2.2 frame's ID is not TagLib's: none is found, and the frame counts as unchanged.
        for (const auto& cut : cutFrames_)
            if (hasID3v2_ && !cutRenderings_.count(cut.id))
                cutRenderings_[cut.id] = RenderedFrames(*tagFile_->ID3v2Tag(), cut.id);
    } catch (const std::exception&) {
        error = unreadable;
        return false;
    }
    if (file_->ByteCount() - tagByteCount >= int64_t(sizeof(ID3v1Block))) {
        std::string last;
        if (!file_->ReadAt(file_->ByteCount() - int64_t(sizeof(ID3v1Block)), sizeof(ID3v1Block), last, error))
            return false;
        if (last.size() == sizeof(ID3v1Block) && last.compare(0, 3, "TAG") == 0) {
            id3v1_.emplace();
            std::memcpy(id3v1_->data(), last.data(), last.size());
            hadID3v1_ = true;
            oldID3v1_ = *id3v1_;
        }
    }
    return true;
}

TagLib::ID3v2::Tag& Mp3TagEdit::ChangeID3v2() {
    TagLib::ID3v2::Tag& tag = *tagFile_->ID3v2Tag(true);
    // id3v2, mid3v2 and kid3 start a new tag from what the ID3v1 tag says: players that read ID3v2 first
    // would otherwise show a tag that lacks the title and artist the file has.
    if (!hasID3v2_ && id3v2Bytes_.empty() && hadID3v1_ && tag.frameList().isEmpty())
        ApplyTagChanges(tag, ChangesSetting(FieldsOfID3v1Block(oldID3v1_)));
    hasID3v2_ = true;
    id3v2Changed_ = true;
    return tag;
}

void Mp3TagEdit::RemoveID3v2() {
    // The tag object itself stays in the TagLib file, so it is emptied: a later ChangeID3v2 would
    // otherwise bring the old frames back.
    if (TagLib::ID3v2::Tag* tag = tagFile_->ID3v2Tag(false)) {
        while (!tag->frameList().isEmpty()) tag->removeFrame(tag->frameList().front());
    }
    hasID3v2_ = false;
    id3v2Changed_ = true;
}

void Mp3TagEdit::SetID3v1(const ID3v1Block& block) {
    id3v1_ = block;
    id3v1Changed_ = true;
}

void Mp3TagEdit::RemoveID3v1() {
    id3v1_.reset();
    id3v1Changed_ = true;
}

bool Mp3TagEdit::KeepsCutFrames(const std::string& head, std::string& error) const {
    const TagLib::ID3v2::Tag* tag = hasID3v2_ ? tagFile_->ID3v2Tag(false) : nullptr;
    if (!tag || head.empty()) return true;  // the tag goes, as asked
    for (const auto& cut : cutFrames_) {
        const auto before = cutRenderings_.find(cut.id);
        if (before == cutRenderings_.end() || RenderedFrames(*tag, cut.id) != before->second) continue;  // changed
        if (head.find(cut.bytes) != std::string::npos) continue;
        error =
            Path() + ": its " + cut.id + " frame of " + std::to_string(cut.bytes.size()) +
            " bytes is longer than any real tag needs, so mp3host keeps it only byte for byte as it stands, and "
            "this change would write it anew (another version, a 2.2 tag, or one unsynchronised as a whole); left as it is";
        return false;
    }
    return true;
}

bool Mp3TagEdit::Save(const SaveOptions& options, std::string& error) {
    wrote_ = false;
    const bool newVersion = hasID3v2_ && options.id3v2Version != 0 && options.id3v2Version != id3v2Version_;
    std::string head;
    int64_t oldHeadByteCount = 0;
    if (id3v2Changed_ || newVersion) {
        oldHeadByteCount = int64_t(id3v2Bytes_.size());
        TagLib::ID3v2::Tag* tag = hasID3v2_ ? tagFile_->ID3v2Tag(false) : nullptr;
        if (tag && !tag->frameList().isEmpty()) {
            const int version = options.id3v2Version != 0 ? options.id3v2Version : id3v2Version_ == 3 ? 3 : 4;
            try {
                const auto taglibVersion = version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
                const TagLib::ByteVector rendered = tag->render(taglibVersion);
                head.assign(rendered.data(), rendered.size());
                if (version == id3v2Version_)
                    head = KeepUntouchedFrames(id3v2Bytes_, RenderedAsRead(ParsedBytes(), taglibVersion), head);
            } catch (const std::exception& failure) {
                error = "cannot make the ID3v2 tag of " + Path() + ": " + failure.what();
                return false;
            }
            const bool footer = (head[5] & 0x10) != 0;
            const size_t framesEnd = FramesEnd(head);
            // Frames that fit the old tag's room take all of it, the rest as padding, and are written in place.
            if (!footer && framesEnd != kBroken && framesEnd <= id3v2Bytes_.size()) {
                head.resize(framesEnd);
                head.resize(id3v2Bytes_.size(), '\0');
                PutSynchsafe(uint32_t(head.size() - kHeaderBytes), head.data() + 6);
            }
        }
    }
    if (!KeepsCutFrames(head, error)) return false;
    std::string tail;
    int64_t oldTailByteCount = 0;
    if (id3v1Changed_) {
        if (id3v1_) tail.assign(id3v1_->data(), id3v1_->size());
        oldTailByteCount = hadID3v1_ ? int64_t(sizeof(ID3v1Block)) : 0;
    }
    const bool headSame = head.size() == size_t(oldHeadByteCount) && head == id3v2Bytes_.substr(0, head.size());
    const bool tailSame = tail.size() == size_t(oldTailByteCount) &&
                          (tail.empty() || std::memcmp(tail.data(), oldID3v1_.data(), tail.size()) == 0);
    if (headSame && tailSame) return true;
    if (!file_->Replace(head, oldHeadByteCount, tail, oldTailByteCount, options.preserveTimes, error)) return false;
    wrote_ = true;
    return true;
}

}  // namespace cli
