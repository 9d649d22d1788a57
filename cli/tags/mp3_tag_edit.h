#pragma once
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/files/rewritable_file.h"
#include "cli/tags/bounded_id3v2.h"

namespace cli {

// The tags of one MP3 file, read to be changed: the ID3v2 tag at its start as TagLib reads it, and the
// ID3v1 block at its end as it stands. Save writes back only what was changed, and never the audio between
// them: an ID3v2 tag that still fits its old size (padding included) is written where it is, as is an
// ID3v1 block; a larger ID3v2 tag goes into a new file that replaces the old one only when complete, with
// the old owner, group and mode. A file the user may not write is refused when opened.
class Mp3TagEdit {
public:
    using ID3v1Block = std::array<char, 128>;

    // False with a message when the file cannot be opened for writing, or holds an ID3v2 tag TagLib
    // cannot read whole (so that it is never written back half-read).
    static std::unique_ptr<Mp3TagEdit> Open(const std::string& path, std::string& error);

    const std::string& Path() const { return file_->Path(); }
    RewritableFile& File() { return *file_; }

    // The ID3v2 tag for reading; null when the file has none.
    const TagLib::ID3v2::Tag* ID3v2() const { return hasID3v2_ ? tagFile_->ID3v2Tag() : nullptr; }
    // The ID3v2 tag to change, made (empty) when the file has none; Save renders it again.
    TagLib::ID3v2::Tag& ChangeID3v2();
    void RemoveID3v2();
    // 2, 3 or 4 for the file's tag; 0 when it has none.
    int ID3v2Version() const { return id3v2Version_; }

    const std::optional<ID3v1Block>& ID3v1() const { return id3v1_; }
    void SetID3v1(const ID3v1Block& block);
    void RemoveID3v1();

    struct SaveOptions {
        int id3v2Version = 0;  // 3 or 4; 0: the tag's own (a 2.2 tag becomes 2.4), 4 for a new tag
        bool preserveTimes = false;
    };
    // Writes what was changed; an ID3v2 tag left without frames is removed. Nothing is written when nothing
    // changed (a version given differently from the tag's own is a change). False with a message.
    bool Save(const SaveOptions& options, std::string& error);
    // After Save: whether anything was written.
    bool Wrote() const { return wrote_; }

private:
    explicit Mp3TagEdit(std::unique_ptr<RewritableFile> file) : file_(std::move(file)) {}
    bool Read(std::string& error);
    // Whether the new tag keeps each frame the reading cut (cli/tags/bounded_id3v2.h) byte for byte, unless a
    // change made it other; false with a message otherwise, so that no frame is ever written cut short.
    bool KeepsCutFrames(const std::string& head, std::string& error) const;
    // The tag as TagLib read it: the file's, or its bounded form.
    std::string ParsedBytes() const { return std::string(tagBytes_.data(), tagBytes_.size()); }

    std::unique_ptr<RewritableFile> file_;
    std::string id3v2Bytes_;  // the file's ID3v2 tag as it stands, header to padding; empty without one
    TagLib::ByteVector tagBytes_;
    std::unique_ptr<TagLib::ByteVectorStream> tagStream_;
    std::unique_ptr<TagLib::MPEG::File> tagFile_;
    std::vector<BoundedTag::CutFrame> cutFrames_;
    std::map<std::string, std::string>
        cutRenderings_;  // by TagLib's frame ID: the cut frames' TagLib rendering as read
    bool hasID3v2_ = false;
    int id3v2Version_ = 0;
    bool id3v2Changed_ = false;
    std::optional<ID3v1Block> id3v1_;
    bool hadID3v1_ = false;
    ID3v1Block oldID3v1_{};
    bool id3v1Changed_ = false;
    bool wrote_ = false;
};

}  // namespace cli
