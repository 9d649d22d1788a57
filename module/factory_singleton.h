#pragma once
#include "plugin/plugin_factory.h"

// The process-wide factory behind GetPluginFactory. Not locked: the host must
// not ask from two threads while no factory exists.
IPluginFactory* AcquirePluginFactory();
