/*
 * Gives TagLib a view of an open file in which patches stand in for the stretches they replace,
 * while the file stays as it is. The constructor measures the file and collects the patches
 * through ReadFile; readBlock then joins pieces of file and patches. `position_` and `length_`
 * count bytes of the view, `fileLength_` and ReadFile's offsets bytes of the file. Reading moves
 * the descriptor's own position, which the destructor puts back.
 */
#include "cli/tags/descriptor_tag_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cli {

DescriptorTagStream::DescriptorTagStream(int descriptor, std::string name)
    : descriptor_(descriptor), name_(std::move(name)), savedPosition_(lseek(descriptor, 0, SEEK_CUR)) {
    const auto end = lseek(descriptor, 0, SEEK_END);
    // A descriptor that cannot seek, such as a pipe, gets no patches.
    if (savedPosition_ < 0 || end < 0) return;
    // Must be set before the patches are sought, since ReadFile returns nothing from this offset
    // on.
    fileLength_ = static_cast<long>(end);
    patches_ = BoundedTagPatches([this](int64_t offset, size_t byteCount) { return ReadFile(offset, byteCount); },
                                 fileLength_);
    length_ = fileLength_;
    for (const FilePatch& patch : patches_) length_ += static_cast<long>(patch.bytes.size() - patch.oldByteCount);
}

DescriptorTagStream::~DescriptorTagStream() {
    if (savedPosition_ >= 0) lseek(descriptor_, savedPosition_, SEEK_SET);
}

std::string DescriptorTagStream::ReadFile(int64_t offset, size_t byteCount) const {
    if (offset < 0 || offset >= fileLength_) return {};
    // Limits the allocation to what the file holds, however much a tag's header claims.
    byteCount = size_t(std::min<int64_t>(int64_t(byteCount), fileLength_ - offset));
    std::string bytes(byteCount, '\0');
    size_t got = 0;
    if (lseek(descriptor_, off_t(offset), SEEK_SET) == off_t(offset)) {
        while (got < byteCount) {
            const auto read = ::read(descriptor_, bytes.data() + got, byteCount - got);
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) break;
            got += size_t(read);
        }
    }
    bytes.resize(got);
    return bytes;
}

TagLib::ByteVector DescriptorTagStream::readBlock(unsigned long length) {
    if (!isOpen() || position_ >= length_) return TagLib::ByteVector();
    const auto wanted = static_cast<size_t>(std::min<unsigned long>(length, length_ - position_));
    TagLib::ByteVector bytes;
    while (bytes.size() < wanted) {
        // The piece of the view the position is in: a stretch of the file, or a patch.
        const int64_t at = position_;
        const size_t left = wanted - bytes.size();
        int64_t viewStart = 0, fileStart = 0;
        std::string piece;
        bool found = false;
        // With one patch of 50 bytes over 300 at offset 100, view position 160 lies past the
        // patch's end at 150, so it is read from file offset 400 + 10. This relies on patches
        // ordered by offset.
        for (const FilePatch& patch : patches_) {
            const int64_t stretch = patch.offset - fileStart;
            if (at < viewStart + stretch) {
                piece = ReadFile(fileStart + (at - viewStart),
                                 size_t(std::min<int64_t>(int64_t(left), viewStart + stretch - at)));
                found = true;
                break;
            }
            viewStart += stretch;
            if (at < viewStart + int64_t(patch.bytes.size())) {
                piece = patch.bytes.substr(size_t(at - viewStart), left);
                found = true;
                break;
            }
            viewStart += int64_t(patch.bytes.size());
            fileStart = patch.offset + patch.oldByteCount;
        }
        if (!found) piece = ReadFile(fileStart + (at - viewStart), left);
        // A failed read or a file that has shrunk yields nothing; going on would loop forever.
        if (piece.empty()) break;
        bytes.append(TagLib::ByteVector(piece.data(), static_cast<unsigned int>(piece.size())));
        position_ += static_cast<long>(piece.size());
    }
    return bytes;
}

void DescriptorTagStream::seek(long offset, Position origin) {
    const long base = origin == Beginning ? 0 : origin == Current ? position_ : length_;
    // A position past the end is kept, and readBlock returns nothing there.
    position_ = std::max(0L, base + offset);
}

}  // namespace cli
