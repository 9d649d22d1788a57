// mp3host: converts, tags and inspects MP3 files through the MP3 module, loaded as a host application loads it.
#include <string>

#include "cli/command_line.h"
#include "cli/host_session.h"
#include "cli/console/interruption.h"
#include "cli/run_options.h"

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
    // However a command ends once interrupted, the shell is told of the signal.
    if (cli::Interrupted()) status = cli::kExitSignalBase + cli::InterruptingSignal();
    return status;
}
