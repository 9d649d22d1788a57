#include "module/module_lifetime.h"

namespace {
int g_initCount = 0;  // plain integer: the host calls these from one thread

bool InitHook() { return true; }
bool ExitHook() { return true; }
}  // namespace

bool InitModule() {
    if (++g_initCount == 1) InitHook();
    return true;
}

bool ExitModule() {
    const int count = --g_initCount;
    if (count == 0) return ExitHook();
    return count > 0;
}
