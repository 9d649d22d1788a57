/*
 * Forwards the decoder's thread choice to EncoderThreadsAt, arguments unchanged.
 */
#include "cli/convert/decoder_threads.h"

namespace cli {

unsigned DecoderThreadsAt(const CoreShare& share, unsigned requested, size_t index, size_t jobCount) {
    return EncoderThreadsAt(share, requested, index, jobCount);
}

}  // namespace cli
