#include "codec/codec_versions.h"

#include <lame/lame.h>
#include <mpg123.h>

namespace codec {

std::string EncoderVersionNumber() {
    const char* version = get_lame_short_version();
    return version ? version : "";
}

std::string DecoderVersionNumber() {
#if defined(MP3_HAVE_MPG123_DISTVERSION)
    unsigned int major = 0, minor = 0, patch = 0;
    const char* version = mpg123_distversion(&major, &minor, &patch);
    return version ? version : "";
#else
    // Before 1.32 the library has no version query: its build-time version stands in.
    return MP3_MPG123_VERSION;
#endif
}

}  // namespace codec
