#pragma once
#include "plugin/audio_file_handler.h"

// 'Mp3 ', "mp3", "MPEG 1 Layer 3 File": built once per process.
const FormatDescription& MP3FormatDescription();
