// The three functions the module exports; everything else stays hidden.
#include "module/factory_singleton.h"
#include "module/module_lifetime.h"

#define MP3_EXPORT extern "C" __attribute__((visibility("default")))

MP3_EXPORT IPluginFactory* GetPluginFactory() { return AcquirePluginFactory(); }

MP3_EXPORT bool InitDll() { return InitModule(); }

MP3_EXPORT bool ExitDll() { return ExitModule(); }
