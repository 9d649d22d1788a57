#include "module/factory_singleton.h"

#include <new>

#include "module/module_class.h"
#include "module/plugin_factory.h"

namespace {
PluginFactory* g_factory = nullptr;  // the current factory, or null

// Told by the factory's destructor: clears the singleton if it is that factory.
void ForgetFactorySingleton(const PluginFactory* factory) {
    if (g_factory == factory) g_factory = nullptr;
}
}  // namespace

IPluginFactory* AcquirePluginFactory() {
    if (g_factory) {
        g_factory->AddRef();
        return g_factory;
    }
    g_factory = new (std::nothrow) PluginFactory(ModuleFactoryRecord(), &ForgetFactorySingleton);
    if (g_factory) g_factory->AddClass(&MP3FileHandlerClassRecord(), &CreateMP3FileHandler, nullptr);
    return g_factory;
}
