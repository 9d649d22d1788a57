#pragma once
#include <cstdint>

#include "base/fobject.h"
#include "base/ref_ptr.h"
#include "base/text_value.h"
#include "host/attribute_list.h"
#include "host/host_context.h"
#include "host/host_stream.h"

// One ID3v1 tag in memory. A record made with a host context starts from the
// values remembered in the host's preference store and remembers its own when
// destroyed; one made without a context does neither. Heap records are released
// through FObject; temporaries live on the stack.
class ID3Tag : public FObject {
public:
    static constexpr int32_t kInitialYear = 2018;  // kept only when the clock cannot give a local year
    static constexpr uint8_t kUnknownGenre = 255;  // a name that matched no genre

    explicit ID3Tag(IHostContext* context);  // may be null; borrowed: its creator keeps it alive longer
    ~ID3Tag() override;

    TextValue& Title() { return title_; }
    TextValue& Artist() { return artist_; }
    TextValue& Album() { return album_; }
    TextValue& Comment() { return comment_; }
    int32_t Year() const { return year_; }
    void SetYear(int32_t year) { year_ = year; }
    uint8_t Genre() const { return genre_; }
    void SetGenre(uint8_t genre) { genre_ = genre; }
    uint8_t Track() const { return track_; }
    void SetTrack(uint8_t track) { track_ = track; }
    IHostContext* HostContext() const { return context_; }

    // The tag in the last 128 bytes, into the record; false, the record unchanged,
    // when there is none or the read delivers fewer than 128 bytes.
    bool ReadV1Tag(IHostStream* stream);
    // 128 bytes at the stream's position; versions above 1 are refused.
    bool WriteV1Tag(IHostStream* stream, int32_t version);
    // Overwrites a tag at the end, or appends one.
    bool ReplaceV1Tag(IHostStream* stream);
    // Only leaves the stream where a read of its tag leaves it; always false.
    bool ProbeV1Tag(IHostStream* stream);

    bool LoadRemembered();
    bool StoreRemembered();

    // A name from the genre list, never null: the empty text for a byte without a genre.
    static const char16_t* GenreName(uint8_t genre);
    // Ignoring case; -1 for a null, empty or unknown name.
    static int32_t GenreFromName(const char16_t* name);

private:
    IHostContext* context_;  // the record stores its values through it when destroyed
    TextValue title_;
    TextValue artist_;
    TextValue album_;
    TextValue comment_;
    int32_t year_ = kInitialYear;
    uint8_t genre_ = 0;
    uint8_t track_ = 0;
};
