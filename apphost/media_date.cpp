/*
 * Implements a reference-counted date whose setters check each field separately and leave it
 * unchanged when they refuse a value.
 */
#include "apphost/media_date.h"

#include "base/identifiers.h"

namespace apphost {

tresult MediaDate::QueryInterface(const InterfaceId& id, void** object) {
    // The base identifier is answered through the IMediaDate side, so repeated queries for it give
    // the same pointer.
    if (id == kIUnknownBaseId || id == kIMediaDateId) return AnswerQuery(static_cast<IMediaDate*>(this), object);
    if (id == kIMediaDateFieldsId) return AnswerQuery(static_cast<IMediaDateFields*>(this), object);
    return RefuseQuery(object);
}

int32_t MediaDate::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t MediaDate::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    // Returned from the local copy, because the members are gone after the delete.
    return count;
}

tresult MediaDate::SetDay(int32_t day) {
    // Checked without regard to the month, so day 31 with month 2 is accepted.
    if (day < 1 || day > 31) return kInvalidArgument;
    day_ = day;
    return kResultOk;
}

tresult MediaDate::SetMonth(int32_t month) {
    if (month < 1 || month > 12) return kInvalidArgument;
    month_ = month;
    return kResultOk;
}

tresult MediaDate::SetYear(int32_t year) {
    year_ = year;
    return kResultOk;
}

tresult MediaDate::GetYear(int32_t* year) {
    if (!year) return kInvalidArgument;
    *year = year_;
    return kResultOk;
}

}  // namespace apphost
