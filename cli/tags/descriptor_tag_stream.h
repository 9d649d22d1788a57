#pragma once
#include <taglib/tiostream.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/tags/bounded_tag_patches.h"

namespace cli {

// An open file as TagLib reads it, without a name: the program's inputs may be scratch copies of a pipe.
// Read only. The descriptor's position is where it was before, once the stream is gone, so that
// another reader of the same descriptor is not disturbed.
// The ID3v2 tags TagLib would read (at an MP3 or FLAC file's start, after junk before an MP3 file's first
// frame, in a WAV or AIFF file's ID3 chunk) are shown to it bounded (cli/tags/bounded_id3v2.h), the sizes
// around them to match; every other byte as the file holds it.
class DescriptorTagStream final : public TagLib::IOStream {
public:
    DescriptorTagStream(int descriptor, std::string name);
    ~DescriptorTagStream() override;

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return length_ >= 0; }
    void seek(long offset, Position origin = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return length_; }
    void truncate(long) override {}

private:
    // Up to `byteCount` bytes of the file itself from `offset`.
    std::string ReadFile(int64_t offset, size_t byteCount) const;

    int descriptor_;
    std::string name_;
    long long savedPosition_;
    long fileLength_ = -1;
    long length_ = -1;  // -1: the descriptor cannot seek; otherwise with the patches
    long position_ = 0;
    std::vector<FilePatch> patches_;
};

}  // namespace cli
