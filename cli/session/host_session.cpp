/*
 * Opens the module, makes its file handler and attaches it to a host context that holds the
 * preferences. The preferences are loaded and a copy kept before the module is loaded, so the copy
 * holds nothing the module wrote. Each export can then go back to that copy.
 */
#include "cli/session/host_session.h"

#include "cli/console/run_options.h"

namespace cli {

std::unique_ptr<HostSession> HostSession::Open(const std::string& modulePath,
                                               const std::optional<std::string>& preferencesPath, std::string& error) {
    std::unique_ptr<HostSession> session(new HostSession());
    session->context_ = RefPtr<apphost::HostContext>::Adopt(new apphost::HostContext());
    if (preferencesPath) {
        session->preferences_.emplace(*preferencesPath);
        std::string preferencesError;
        // A preference file that fails to load is reported, but the session still opens.
        if (!session->preferences_->Load(session->context_->Preferences(), preferencesError))
            PrintError(preferencesError);
        session->startingPreferences_ = session->context_->Preferences().Entries();
    }

    session->module_ = apphost::LoadedModule::Load(modulePath, error);
    if (!session->module_) return nullptr;
    session->handler_ = session->module_->CreateHandler("AudioFileHandler", error);
    if (!session->handler_) return nullptr;
    if (session->handler_->Attach(session->context_.get()) != kResultOk) {
        error = modulePath + ": the handler refused the host context";
        return nullptr;
    }
    return session;
}

// The handler's code lives in the module, so it is detached and released before the module goes.
HostSession::~HostSession() {
    if (handler_) {
        handler_->Detach();
        handler_.Reset();
    }
    module_.reset();
}

// Without a preference file the copy is empty, so this clears the store.
void HostSession::RestoreStartingPreferences() { context_->Preferences().Replace(startingPreferences_); }

bool HostSession::SavePreferences(std::string& error) {
    return !preferences_ || preferences_->Save(context_->Preferences(), error);
}

}  // namespace cli
