#pragma once
#include "module/plugin_factory.h"

// The process-wide factory behind GetPluginFactory. Not locked: the host must
// not ask from two threads while no factory exists.
IPluginFactory* AcquirePluginFactory();

// Called by a factory's destructor: clears the singleton if it is that factory.
void ForgetFactorySingleton(const PluginFactory* factory);
