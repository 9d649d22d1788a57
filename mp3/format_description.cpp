/*
 * Fills one zeroed record with the MP3 code, extension and name, and returns it by constant
 * reference.
 */
#include "mp3/format_description.h"

#include <cstring>

#include "base/bounded_copy.h"

namespace {
constexpr uint32_t kMp3FourCharCode = 0x4D703320;  // 'M' 'p' '3' ' ', 'M' most significant
}  // namespace

const FormatDescription& MP3FormatDescription() {
    // C++ runs this initialiser once, even when several threads make the first call together.
    static const FormatDescription description = [] {
        FormatDescription d;
        std::memset(&d, 0, sizeof d);
        d.fourCharCode = kMp3FourCharCode;
        BoundedCopy(d.extension, "mp3");
        BoundedCopy(d.description, "MPEG 1 Layer 3 File");
        return d;
    }();
    return description;
}
