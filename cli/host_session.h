#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "apphost/host_context.h"
#include "apphost/loaded_module.h"
#include "base/ref_ptr.h"
#include "cli/preferences_file.h"
#include "module/interfaces/audio_file_handler.h"

namespace cli {

// The module as a host application holds it for one run: loaded, its handler
// made and attached to the host context, whose preference store comes from
// and goes back to the preference file.
class HostSession {
public:
    // Null with a one-line reason when the module cannot be loaded or made.
    static std::unique_ptr<HostSession> Open(const std::string& modulePath, const std::string& preferencesPath,
                                             std::string& error);
    // Detaches and releases the handler, then unloads the module.
    ~HostSession();

    IPluginFactory* Factory() const { return module_->Factory(); }
    IAudioFileHandler* Handler() const { return handler_.get(); }
    apphost::HostContext* Context() const { return context_.get(); }

    // The handler and the context's shared services (the preference store, the
    // UI service) serve one caller at a time: every module call except a
    // reader's Read and a writer's Write is made under this lock.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(hostMutex_); }

    // Writes the preference store back to its file (once the module's objects are gone).
    bool SavePreferences(std::string& error);

private:
    HostSession(std::string preferencesPath) : preferences_(std::move(preferencesPath)) {}

    std::unique_ptr<apphost::LoadedModule> module_;
    RefPtr<apphost::HostContext> context_;
    RefPtr<IAudioFileHandler> handler_;
    PreferencesFile preferences_;
    std::mutex hostMutex_;
};

}  // namespace cli
