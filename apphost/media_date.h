/*
 * Declares a date that modules reach through two interfaces and the host reads through plain
 * accessors; both sides work on the same three fields.
 */
#pragma once
#include <atomic>
#include <cstdint>

#include "host/media_date.h"

namespace apphost {

// The host's date object: both date interfaces on one count. A fresh date is
// 1 January of year 0.
class MediaDate final : public IMediaDate, public IMediaDateFields {
public:
    MediaDate() = default;
    virtual ~MediaDate() = default;
    MediaDate(const MediaDate&) = delete;
    MediaDate& operator=(const MediaDate&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;

    tresult SetDay(int32_t day) override;      // 1..31
    tresult SetMonth(int32_t month) override;  // 1..12
    tresult SetYear(int32_t year) override;
    tresult GetYear(int32_t* year) override;

    int32_t Day() const { return day_; }
    int32_t Month() const { return month_; }
    int32_t Year() const { return year_; }
    int32_t RefCount() const { return refCount_.load(); }

private:
    // Starts at 1 for whoever creates the object, so the creator ends its use with Release, which
    // deletes the object when the count reaches 0.
    std::atomic<int32_t> refCount_{1};
    int32_t day_ = 1;
    int32_t month_ = 1;
    int32_t year_ = 0;
};

}  // namespace apphost
