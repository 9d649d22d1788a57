#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "base/ref_ptr.h"
#include "cli/session/preferences_file.h"
#include "plugin/audio_file_handler.h"

namespace cli {

// The module as a host application holds it for one run: loaded, its handler
// made and attached to the host context. The preference store starts empty,
// so every run starts from the module's defaults, unless a preference file is
// named: then the store comes from and goes back to that file.
class HostSession {
public:
    // Null with a one-line reason when the module cannot be loaded or made.
    static std::unique_ptr<HostSession> Open(const std::string& modulePath,
                                             const std::optional<std::string>& preferencesPath, std::string& error);
    // Detaches and releases the handler, then unloads the module.
    ~HostSession();

    IPluginFactory* Factory() const { return module_->Factory(); }
    IAudioFileHandler* Handler() const { return handler_.get(); }
    apphost::HostContext* Context() const { return context_.get(); }

    // The handler and the context's shared services (the preference store, the
    // UI service) serve one caller at a time: every module call except a
    // reader's Read and a writer's Write is made under this lock.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(hostMutex_); }

    // Puts the store back as the run found it, so that what the module remembers
    // from one file's settings or tag never reaches the next file's. Under the lock.
    void RestoreStartingPreferences();

    // Writes the preference store back to its file, when one was named (once the
    // module's objects are gone); false with a message when that fails.
    bool SavePreferences(std::string& error);

private:
    HostSession() = default;

    std::unique_ptr<apphost::LoadedModule> module_;
    RefPtr<apphost::HostContext> context_;
    RefPtr<IAudioFileHandler> handler_;
    std::optional<PreferencesFile> preferences_;
    std::vector<apphost::PreferenceStore::Entry> startingPreferences_;
    std::mutex hostMutex_;
};

}  // namespace cli
