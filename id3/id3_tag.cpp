#include "id3/id3_tag.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "base/identifiers.h"
#include "base/platform/platform.h"
#include "base/ref_ptr.h"
#include "base/text_units.h"
#include "host/preference_store.h"
#include "id3/genre_list.h"
#include "id3/id3v1_layout.h"

using platform::kCodePageUtf8;
using text_units::LengthBefore0;

namespace {

constexpr char kRememberedSection[] = "AudioFileHandler ID3Tag";

int32_t CurrentLocalYear(int32_t fallback) {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return fallback;
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &now) != 0) return fallback;
#else
    if (!localtime_r(&now, &local)) return fallback;
#endif
    return local.tm_year + 1900;
}

// A field of a fixed width: the bytes up to the first 0, decoded as UTF-8 when
// they are, else kept as 8-bit text.
TextValue DecodedField(const char* field, size_t width) {
    TextValue text(field, static_cast<int32_t>(width), true);
    text.ToWide(kCodePageUtf8);  // an empty field becomes an empty wide text
    return text;
}

// A wide text with every unpaired surrogate replaced by U+FFFD, so that it has a UTF-8 form;
// empty when memory runs out, as a field that cannot be encoded is written empty.
TextValue WithPairedSurrogates(TextValue& text) {
    std::u16string units;
    try {
        units.assign(text.GetText16(), text.GetLength());
    } catch (const std::bad_alloc&) {
        return TextValue();
    }
    for (size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        const bool pairedHigh = high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pairedHigh) ++i;
        else if (high || low) units[i] = 0xFFFD;
    }
    return TextValue(units.c_str(), static_cast<int32_t>(units.size()), true);
}

// The text field rule: a wide text as UTF-8, an 8-bit one as its bytes, up to its
// first 0, zero-filled. A longer text that is UTF-8 is cut after its last whole
// character that fits, so that the field decodes again; other bytes are cut at the width.
void EncodeField(const TextValue& text, char* field, size_t width) {
    std::memset(field, 0, width);
    TextValue bytes(text);
    if (bytes.IsWide() && !bytes.ToMultiByte(kCodePageUtf8)) {
        bytes = WithPairedSurrogates(bytes);
        if (!bytes.ToMultiByte(kCodePageUtf8)) return;
    }
    if (bytes.IsEmpty()) return;
    const char* source = bytes.GetText8();
    const size_t length = LengthBefore0(source, bytes.GetLength());
    size_t cut = length < width ? length : width;
    if (cut < length) {
        TextValue probe(source, static_cast<int32_t>(length), true);
        if (probe.ToWide(kCodePageUtf8)) {
            while (cut > 0 && (static_cast<unsigned char>(source[cut]) & 0xC0) == 0x80) --cut;
        }
    }
    std::memcpy(field, source, cut);
}

bool WriteAll(IHostStream* stream, const void* bytes, int32_t byteCount) {
    int32_t written = 0;
    return stream->Write(bytes, byteCount, &written) == kResultOk && written == byteCount;
}

enum class LastBlock { kTag, kNoTag, kUnreadable };

// The stream's last 128 bytes: a tag, no tag (a shorter stream, or no "TAG"), or a stream that failed.
LastBlock ReadLastBlock(IHostStream* stream, id3v1::Block& block) {
    int64_t length = 0;
    if (stream->Seek(0, IHostStream::kFromEnd, &length) != kResultOk) return LastBlock::kUnreadable;
    if (length < static_cast<int64_t>(id3v1::kBlockBytes)) return LastBlock::kNoTag;
    if (stream->Seek(-static_cast<int64_t>(id3v1::kBlockBytes), IHostStream::kFromEnd, nullptr) != kResultOk)
        return LastBlock::kUnreadable;
    // A stream that ends before the block is in failed, whatever it says.
    if (ReadFully(stream, &block, sizeof block) != static_cast<int32_t>(sizeof block)) return LastBlock::kUnreadable;
    return std::memcmp(block.marker, "TAG", id3v1::kMarkerBytes) == 0 ? LastBlock::kTag : LastBlock::kNoTag;
}

}  // namespace

ID3Tag::ID3Tag(IHostContext* context) : context_(context) {
    year_ = CurrentLocalYear(kInitialYear);
    if (context_) LoadRemembered();
}

ID3Tag::~ID3Tag() {
    if (context_) StoreRemembered();
}

bool ID3Tag::ReadV1Tag(IHostStream* stream) {
    if (!stream) return false;
    id3v1::Block block;
    if (ReadLastBlock(stream, block) != LastBlock::kTag) return false;

    title_ = DecodedField(block.title, sizeof block.title);
    artist_ = DecodedField(block.artist, sizeof block.artist);
    album_ = DecodedField(block.album, sizeof block.album);

    int32_t year = 0;
    TextView(block.year, static_cast<int32_t>(LengthBefore0(block.year, sizeof block.year))).ScanInt32(year, 0, true);
    year_ = year;

    const auto trackMarker = static_cast<uint8_t>(block.comment[id3v1::kTrackMarkerIndex]);
    const auto track = static_cast<uint8_t>(block.comment[id3v1::kTrackIndex]);
    const bool hasTrack = trackMarker == 0 && track != 0;
    track_ = hasTrack ? track : 0;
    comment_ = TextValue(block.comment,
                         static_cast<int32_t>(hasTrack ? id3v1::kShortCommentBytes : id3v1::kTextFieldBytes), true);
    genre_ = block.genre;
    return true;
}

bool ID3Tag::WriteV1Tag(IHostStream* stream, int32_t version) {
    if (!stream || version > 1) return false;
    id3v1::Block block{};
    EncodeField(title_, block.title, sizeof block.title);
    EncodeField(artist_, block.artist, sizeof block.artist);
    EncodeField(album_, block.album, sizeof block.album);

    char year[16];
    std::snprintf(year, sizeof year, "%4d", static_cast<int>(year_));
    std::memcpy(block.year, year, sizeof block.year);

    // The track takes the comment's last two bytes, so the text has to fit in the rest.
    EncodeField(comment_, block.comment, track_ != 0 ? id3v1::kShortCommentBytes : id3v1::kTextFieldBytes);
    if (track_ != 0) {
        block.comment[id3v1::kTrackMarkerIndex] = 0;
        block.comment[id3v1::kTrackIndex] = static_cast<char>(track_);
    }
    block.genre = genre_;

    // Piece by piece, as hosts see the block written; a failed piece fails the whole tag.
    return WriteAll(stream, "T", 1) && WriteAll(stream, "A", 1) && WriteAll(stream, "G", 1) &&
           WriteAll(stream, block.title, sizeof block.title) && WriteAll(stream, block.artist, sizeof block.artist) &&
           WriteAll(stream, block.album, sizeof block.album) && WriteAll(stream, block.year, sizeof block.year) &&
           WriteAll(stream, block.comment, sizeof block.comment) && WriteAll(stream, &block.genre, 1);
}

bool ID3Tag::ReplaceV1Tag(IHostStream* stream) {
    if (!stream) return false;
    // A stream that cannot say whether it ends in a tag gets none: appending could leave two.
    id3v1::Block existing;
    const LastBlock last = ReadLastBlock(stream, existing);
    if (last == LastBlock::kUnreadable) return false;
    const int64_t offset = last == LastBlock::kTag ? -static_cast<int64_t>(id3v1::kBlockBytes) : 0;
    if (stream->Seek(offset, IHostStream::kFromEnd, nullptr) != kResultOk) return false;
    return WriteV1Tag(stream, 1);
}

bool ID3Tag::ProbeV1Tag(IHostStream* stream) {
    ID3Tag probe(nullptr);
    probe.ReadV1Tag(stream);
    return false;
}

bool ID3Tag::LoadRemembered() {
    auto store = CreateHostObject<IPreferenceTextStore>(context_, kIPreferenceTextStoreId);
    if (!store) return false;
    // Each text is valid only until the next call on the store: take it at once.
    auto load = [&](const char* key, TextValue& field) {
        const char16_t* text = store->ReadText(kRememberedSection, key);
        field.Assign16(text ? text : u"");
    };
    load("ID3 Album", album_);
    load("ID3 Comment", comment_);
    load("ID3 Artist", artist_);
    load("ID3 Title", title_);
    int32_t value = 0;
    if (store->ReadInt(kRememberedSection, "ID3 Genre", &value)) genre_ = static_cast<uint8_t>(value);
    if (store->ReadInt(kRememberedSection, "ID3 Track", &value)) track_ = static_cast<uint8_t>(value);
    return true;
}

bool ID3Tag::StoreRemembered() {
    auto store = CreateHostObject<IPreferenceTextStore>(context_, kIPreferenceTextStoreId);
    if (!store) return false;
    // Widened on a copy, so that storing leaves the record's own texts as they are held.
    auto save = [&](const char* key, const TextValue& field) {
        TextValue wide(field);
        store->WriteText(kRememberedSection, key, wide.GetText16());
    };
    save("ID3 Album", album_);
    save("ID3 Comment", comment_);
    save("ID3 Artist", artist_);
    save("ID3 Title", title_);
    store->WriteInt(kRememberedSection, "ID3 Genre", genre_);
    store->WriteInt(kRememberedSection, "ID3 Track", track_);
    store->WriteInt(kRememberedSection, "ID3 Year", year_);
    return true;
}

const char16_t* ID3Tag::GenreName(uint8_t genre) {
    for (const GenreRow& row : kGenreList) {
        if (!row.name) break;
        if (row.value == genre) return row.name;
    }
    return u"";
}

int32_t ID3Tag::GenreFromName(const char16_t* name) {
    if (!name || name[0] == 0) return -1;
    const TextView wanted(name);
    for (const GenreRow& row : kGenreList) {
        if (!row.name) break;
        if (TextView(row.name).Compare(wanted, true) == 0) return row.value;
    }
    return -1;
}
