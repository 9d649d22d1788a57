#pragma once
#include "codec/lame_tag.h"

struct lame_global_struct;

namespace codec {

// The values libmp3lame puts into its own LAME tag for an instance's settings (after its parameters were
// initialised), for the fields that do not depend on the encoded stream: everything but delay, padding,
// music length and music CRC.
LameTag EncoderSettingsLameTag(const lame_global_struct* lame);

// The Xing tag's quality field as libmp3lame fills it: 100 - 10 x the whole quality step - the quality.
uint32_t EncoderSeekQuality(const lame_global_struct* lame);

}  // namespace codec
