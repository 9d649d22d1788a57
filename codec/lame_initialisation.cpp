/*
 * Spends one throwaway LAME instance per process; concurrent callers wait until it is done.
 */
#include "codec/lame_initialisation.h"

#include <lame/lame.h>

#include <mutex>

namespace codec {

void InitialiseLameOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (lame_global_flags* lame = lame_init()) lame_close(lame);
    });
}

}  // namespace codec
