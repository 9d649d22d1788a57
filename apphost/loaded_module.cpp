/*
 * Opens a plug-in library, resolves its three entry points, starts it and keeps the factory it
 * hands over. Load returns either a module ready for use or null with the reason in `error`, and
 * the destructor undoes the steps in reverse. CreateHandler then searches the factory's classes by
 * category.
 */
#include "apphost/loaded_module.h"

#include <cstring>

#include "base/identifiers.h"

namespace apphost {

std::unique_ptr<LoadedModule> LoadedModule::Load(const std::string& path, std::string& error) {
    std::unique_ptr<LoadedModule> module(new LoadedModule());
    if (!module->library_.Open(path, error)) return nullptr;
    auto initDll = reinterpret_cast<InitDllFunction>(module->library_.Symbol("InitDll"));
    auto exitDll = reinterpret_cast<ExitDllFunction>(module->library_.Symbol("ExitDll"));
    auto getFactory = reinterpret_cast<GetPluginFactoryFunction>(module->library_.Symbol("GetPluginFactory"));
    if (!initDll || !exitDll || !getFactory) {
        error = path + " is not a plug-in module (it lacks InitDll, ExitDll or GetPluginFactory)";
        return nullptr;
    }
    if (!initDll()) {
        error = path + ": InitDll failed";
        return nullptr;
    }
    // Stored only once InitDll has succeeded, so the early returns above destroy the module
    // without calling ExitDll, while a null factory below still leads to it.
    module->exitDll_ = exitDll;
    module->factory_ = RefPtr<IPluginFactory>::Adopt(getFactory());
    if (!module->factory_) {
        error = path + ": the module gave no factory";
        return nullptr;
    }
    return module;
}

LoadedModule::~LoadedModule() {
    // The factory must go while the module is still initialised; library_, being a member, is
    // destroyed only after this body.
    factory_.Reset();
    if (exitDll_) exitDll_();
}

RefPtr<IAudioFileHandler> LoadedModule::CreateHandler(const char* category, std::string& error) const {
    const int32_t count = factory_->GetClassCount();
    for (int32_t i = 0; i < count; ++i) {
        ClassRecord record;
        if (factory_->GetClassRecord(i, &record) != kResultOk) continue;
        // The bound is the field's size, so a category filling it without a terminating 0 is not
        // overrun.
        if (std::strncmp(record.category, category, sizeof record.category) != 0) continue;
        void* object = nullptr;
        if (factory_->CreateObject(record.classId, kIAudioFileHandlerId, &object) == kResultOk && object)
            return RefPtr<IAudioFileHandler>::Adopt(static_cast<IAudioFileHandler*>(object));
        // The first class of the category decides: when it fails, later ones are not tried.
        error = std::string("the module could not make its \"") + category + "\" class";
        return {};
    }
    error = std::string("the module has no class of category \"") + category + "\"";
    return {};
}

}  // namespace apphost
