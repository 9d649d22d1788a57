/*
 * Hands out the libraries' version texts; a null from LAME becomes empty, as std::string takes no
 * null.
 */
#include "codec/codec_versions.h"

#include <lame/lame.h>

#include "codec/mpg123_feed.h"

namespace codec {

std::string EncoderVersionNumber() {
    const char* version = get_lame_short_version();
    return version ? version : "";
}

std::string DecoderVersionNumber() { return Mpg123Feed::LibraryVersion(); }

}  // namespace codec
