#pragma once
#include <memory>
#include <string>

#include "apphost/dynamic_library.h"
#include "base/ref_ptr.h"
#include "plugin/audio_file_handler.h"
#include "plugin/plugin_factory.h"

namespace apphost {

// A module loaded as a host loads it: InitDll, then GetPluginFactory; on
// destruction the factory is released, ExitDll called and the file closed.
class LoadedModule {
public:
    static std::unique_ptr<LoadedModule> Load(const std::string& path, std::string& error);
    ~LoadedModule();

    IPluginFactory* Factory() const { return factory_.get(); }

    // Makes the first class of `category`, asked for `IAudioFileHandler`.
    RefPtr<IAudioFileHandler> CreateHandler(const char* category, std::string& error) const;

private:
    LoadedModule() = default;

    DynamicLibrary library_;
    ExitDllFunction exitDll_ = nullptr;
    RefPtr<IPluginFactory> factory_;
};

}  // namespace apphost
