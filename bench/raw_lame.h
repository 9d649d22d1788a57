#pragma once
#include <lame/lame.h>

#include <cstdint>
#include <cstdlib>

#include "bench/music_pcm.h"

// libmp3lame alone, set up as the writer's encoder sets it up for constant bit rate: the reference the
// benchmarks measure the writer against.
namespace benchpcm {

inline lame_global_flags* OpenRawLame(int32_t bitRate, int quality) {
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, kChannels);
    lame_set_in_samplerate(lame, kSampleRate);
    lame_set_out_samplerate(lame, kSampleRate);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, bitRate / 1000);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_quality(lame, quality);
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_write_id3tag_automatic(lame, 0);
    if (lame_init_params(lame) < 0) std::abort();
    return lame;
}

}  // namespace benchpcm
