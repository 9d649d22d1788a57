// mp3host: converts, tags and inspects MP3 files through the MP3 module, loaded as a host application loads it.
#include <string>

#include "cli/command_line.h"
#include "cli/console/interruption.h"
#include "cli/console/run_options.h"
#include "cli/session/host_session.h"

int main(int argc, char** argv) {
    cli::InstallInterruptionHandlers();

    cli::CommandLine line;
    if (auto status = line.Parse(argc, argv)) return *status;

    std::string error;
    int status = cli::kExitFailure;
    {
        auto session = cli::HostSession::Open(line.ModulePath(), line.PreferencesPath(), error);
        if (!session) {
            cli::PrintError(error);
            return cli::kExitFailure;
        }
        status = line.Run(*session);
        if (line.SavesPreferences() && !session->SavePreferences(error)) {
            cli::PrintError(error);
            if (status == cli::kExitSuccess) status = cli::kExitFailure;
        }
    }
    // A command that failed once interrupted failed for the signal, and the shell is told so; one that
    // completed its work (the page server, which a signal ends) keeps its status.
    if (cli::Interrupted() && status != cli::kExitSuccess) status = cli::kExitSignalBase + cli::InterruptingSignal();
    return status;
}
