// The ID3v1 record on hostile input: ReadV1Tag on the last 128 bytes of a stream of any bytes (its
// fields then go out as media attributes and back in), and FromMediaAttributes on attribute lists
// a careless host could hand over; whatever the record took must write out as one 128-byte tag
// that reads back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/memory_stream.h"
#include "base/ref_ptr.h"
#include "fuzz/fuzz_input.h"
#include "host/attribute_keys.h"
#include "id3/id3_tag.h"
#include "id3/media_attributes.h"

namespace {

constexpr size_t kTagByteCount = 128;

const std::vector<const char*> kMediaKeys = {attribute_keys::kMediaTrackTitle, attribute_keys::kMediaArtist,
                                             attribute_keys::kMediaAlbum,      attribute_keys::kMediaComment,
                                             attribute_keys::kMediaGenre,      attribute_keys::kMediaReleaseDate,
                                             attribute_keys::kMediaTrackNumber};

// Writes the record and reads it back: always 128 bytes starting "TAG", always readable.
void WriteAndReadBack(ID3Tag& tag) {
    auto out = RefPtr<apphost::MemoryStream>::Adopt(new apphost::MemoryStream);
    if (!tag.WriteV1Tag(out.get(), 1)) std::abort();
    const std::vector<uint8_t>& bytes = out->Bytes();
    if (bytes.size() != kTagByteCount || bytes[0] != 'T' || bytes[1] != 'A' || bytes[2] != 'G') std::abort();
    ID3Tag reread(nullptr);
    if (!reread.ReadV1Tag(out.get())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static apphost::HostContext* context = new apphost::HostContext();
    fuzz::FuzzInput input(data, size);

    // The record found at the end of any bytes, and its way through media attributes.
    size_t tagByteCount = 0;
    const uint8_t* tagBytes = input.TakeBytes(kTagByteCount, tagByteCount);
    auto stream = RefPtr<apphost::MemoryStream>::Adopt(
        new apphost::MemoryStream(std::vector<uint8_t>(tagBytes, tagBytes + tagByteCount)));
    auto found = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    ID3Tag read(nullptr);
    if (read.ReadV1Tag(stream.get())) {
        ToMediaAttributes(read, found.get());
        WriteAndReadBack(read);
        ID3Tag copied(nullptr);
        FromMediaAttributes(copied, found.get());
        WriteAndReadBack(copied);
    }

    // A hostile list, into a record with a context (dates come through the host) and one without.
    auto list = fuzz::HostileAttributes(input, kMediaKeys, 12);
    context->Preferences().Replace({});
    for (IHostContext* given : {static_cast<IHostContext*>(context), static_cast<IHostContext*>(nullptr)}) {
        ID3Tag tag(given);
        FromMediaAttributes(tag, list.get());
        WriteAndReadBack(tag);
        auto out = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
        ToMediaAttributes(tag, out.get());
        tag.ReplaceV1Tag(stream.get());
    }
    return 0;
}
