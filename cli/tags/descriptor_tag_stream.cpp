/*
 * Lets TagLib read from an already open descriptor, keeping its own position apart from the
 * descriptor's. The constructor notes where the descriptor stood and measures the length, seek
 * moves just the stream's own position, readBlock applies it to the descriptor, and the destructor
 * puts the old offset back.
 */
#include "cli/tags/descriptor_tag_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cli {

DescriptorTagStream::DescriptorTagStream(int descriptor, std::string name)
    : descriptor_(descriptor), name_(std::move(name)), savedPosition_(lseek(descriptor, 0, SEEK_CUR)) {
    const auto end = lseek(descriptor, 0, SEEK_END);
    // A pipe fails both seeks, so length_ stays -1 and isOpen reports false.
    if (savedPosition_ >= 0 && end >= 0) length_ = static_cast<long>(end);
}

DescriptorTagStream::~DescriptorTagStream() {
    if (savedPosition_ >= 0) lseek(descriptor_, savedPosition_, SEEK_SET);
}

TagLib::ByteVector DescriptorTagStream::readBlock(unsigned long length) {
    if (!isOpen() || position_ >= length_) return TagLib::ByteVector();
    // Cut to what the file still holds, so a huge request from a damaged tag does not allocate
    // more than the file's size.
    const auto wanted = static_cast<unsigned int>(std::min<unsigned long>(length, length_ - position_));
    TagLib::ByteVector bytes(wanted, 0);
    unsigned int got = 0;
    if (lseek(descriptor_, position_, SEEK_SET) == position_) {
        // read may return less than asked or be interrupted by a signal, so it is repeated until
        // the block is full, the file ends or an error occurs.
        while (got < wanted) {
            const auto read = ::read(descriptor_, bytes.data() + got, wanted - got);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) break;
            got += static_cast<unsigned int>(read);
        }
    }
    bytes.resize(got);
    position_ += static_cast<long>(got);
    return bytes;
}

void DescriptorTagStream::seek(long offset, Position origin) {
    // From the end the offset is normally negative: -128 in a file of 1000 bytes gives 872. A
    // result before the start becomes 0; one past the end is kept, and readBlock then returns
    // nothing.
    const long base = origin == Beginning ? 0 : origin == Current ? position_ : length_;
    position_ = std::max(0L, base + offset);
}

}  // namespace cli
