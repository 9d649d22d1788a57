// Reads arbitrary bytes as an ID3v2 tag and publishes what it holds. Bytes that begin with "ID3"
// are a tag as they stand (the corpus files begin so); others are the body of a tag whose version
// and flags their first two bytes choose, so that every version's frame layout is reached.
#include <cstdint>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "id3/id3v2_texts.h"
#include "id3/media_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static apphost::HostContext* context = new apphost::HostContext();
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 3 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') {
        const uint8_t version = size > 0 ? static_cast<uint8_t>(2 + data[0] % 3) : 4;
        const uint8_t flags = size > 1 ? data[1] : 0;
        const std::vector<uint8_t> body(data + (size > 2 ? 2 : size), data + size);
        const auto bodyByteCount = static_cast<uint32_t>(body.size());
        bytes = {'I',
                 'D',
                 '3',
                 version,
                 0,
                 flags,
                 static_cast<uint8_t>(bodyByteCount >> 21 & 0x7F),
                 static_cast<uint8_t>(bodyByteCount >> 14 & 0x7F),
                 static_cast<uint8_t>(bodyByteCount >> 7 & 0x7F),
                 static_cast<uint8_t>(bodyByteCount & 0x7F)};
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    uint8_t headerBytes[id3v2::kHeaderByteCount] = {};
    for (size_t i = 0; i < id3v2::kHeaderByteCount && i < bytes.size(); ++i) headerBytes[i] = bytes[i];
    const auto parsed = id3v2::ParseHeader(headerBytes);
    if (!parsed || !parsed->readableVersion) return 0;

    RefPtr<IHostStream> stream = RefPtr<IHostStream>::Adopt(new apphost::MemoryStream(std::move(bytes)));
    RefPtr<apphost::AttributeList> attributes = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList());
    TagsToMediaAttributes(nullptr, id3v2::ReadTexts(stream.get(), 0, parsed->header), context, attributes.get());
    return 0;
}
