#pragma once
#include <cstdint>

#include "base/result.h"
#include "host/host_stream.h"

namespace apphost {

constexpr tresult kStreamFailure = static_cast<tresult>(0x80004005);  // E_FAIL
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000E);    // E_OUTOFMEMORY

// The position a seek lands on; false for an unknown origin, a target before
// the start or one that does not fit in 64 bits.
inline bool SeekTarget(int64_t offset, int32_t origin, int64_t current, int64_t size, int64_t& target) {
    int64_t base = 0;
    switch (origin) {
        case IHostStream::kFromStart: base = 0; break;
        case IHostStream::kFromCurrent: base = current; break;
        case IHostStream::kFromEnd: base = size; break;
        default: return false;
    }
    if (__builtin_add_overflow(base, offset, &target)) return false;
    return target >= 0;
}

}  // namespace apphost
