// A tag of 100 MB costs what is published of it, not its size: the heap is watched at every read of
// the stream, which is where a reader that kept every frame would show it.
#include <gtest/gtest.h>

#include <algorithm>

#include "apphost/host_object.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "id3/id3v2_texts.h"
#include "tests/support/id3v2_builder.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count (GCC ships the runtime without this header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using namespace id3v2test;

size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Passes every call on, and notes the largest heap seen at a read.
class HeapWatchingStream final : public apphost::HostObject<IHostStream> {
public:
    explicit HeapWatchingStream(Bytes bytes)
        : HostObject(kIUnknownBaseId),
          inner_(RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(std::move(bytes)))) {}

    tresult Read(void* buffer, int32_t byteCount, int32_t* bytesRead) override {
        peakByteCount_ = std::max(peakByteCount_, HeapInUse());
        return inner_->Read(buffer, byteCount, bytesRead);
    }
    tresult Write(const void* buffer, int32_t byteCount, int32_t* written) override {
        return inner_->Write(buffer, byteCount, written);
    }
    tresult Seek(int64_t offset, int32_t origin, int64_t* position) override {
        return inner_->Seek(offset, origin, position);
    }
    tresult Tell(int64_t* position) override { return inner_->Tell(position); }

    size_t PeakByteCount() const { return peakByteCount_; }

private:
    RefPtr<IHostStream> inner_;
    size_t peakByteCount_ = 0;
};

// `frame` again and again after `first`, to about `byteCount` bytes of body.
Bytes RepeatedFrames(const Bytes& first, const Bytes& frame, size_t byteCount) {
    Bytes body(first);
    const size_t repeatCount = (byteCount - first.size()) / frame.size() + 1;
    body.reserve(first.size() + repeatCount * frame.size());
    for (size_t i = 0; i < repeatCount; ++i) body.insert(body.end(), frame.begin(), frame.end());
    return body;
}

TEST(ID3v2LargeTag, OneHundredMegabytesOfTitlesCostAFewMegabytes) {
    constexpr size_t kBodyByteCount = 100u << 20;
    constexpr size_t kHeapLimitByteCount = 8u << 20;  // window, chunk and texts, with room to spare
    const struct {
        const char* name;
        int version;
        uint8_t flags;
    } cases[] = {
        {"2.4", 4, 0},
        {"2.3, unsynchronised as a whole", 3, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = RepeatedFrames(Frame(c.version, "TIT2", Latin1("First")),
                                          Frame(c.version, "TIT2", Latin1("T")), kBodyByteCount);
        id3v2::Header header;
        header.majorVersion = static_cast<uint8_t>(c.version);
        header.flags = c.flags;
        header.bodyByteCount = static_cast<uint32_t>(body.size());
        auto stream = RefPtr<HeapWatchingStream>::Adopt(new HeapWatchingStream(Tag(c.version, c.flags, body)));
        const size_t before = HeapInUse();
        const id3v2::Texts texts = id3v2::ReadTexts(stream.get(), 0, header);
        EXPECT_EQ(texts.title, u"First");
        EXPECT_LT(stream->PeakByteCount() - std::min(before, stream->PeakByteCount()), kHeapLimitByteCount);
    }
}

}  // namespace
