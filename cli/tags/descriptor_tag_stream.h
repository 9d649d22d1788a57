#pragma once
#include <taglib/tiostream.h>

#include <string>

namespace cli {

// An open file as TagLib reads it, without a name: the program's inputs may be scratch copies of a pipe.
// Read only. The descriptor's position is where it was before, once the stream is gone, so that
// another reader of the same descriptor is not disturbed.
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
    int descriptor_;
    std::string name_;
    long long savedPosition_;
    long length_ = -1;  // -1: the descriptor cannot seek
    long position_ = 0;
};

}  // namespace cli
