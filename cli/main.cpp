// mp3host: converts, tags and inspects MP3 files through the MP3 module, loaded as a host application loads it.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console/interruption.h"
#include "cli/console/run_options.h"
#include "cli/console/standard_streams.h"
#include "cli/session/host_session.h"

namespace {

// Arguments in UTF-8, whatever the system gave.
int RunProgram(int argc, char** argv) {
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

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16 (the ANSI code page would lose what it cannot spell).
int wmain(int argc, wchar_t** wideArguments) {
    const cli::StandardStreams streams;
    std::vector<std::string> arguments;
    if (!cli::Utf8Arguments(argc, wideArguments, arguments)) {
        cli::PrintError("an argument is not valid Unicode text");
        return cli::kExitUsage;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return RunProgram(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    const cli::StandardStreams streams;
    return RunProgram(argc, argv);
}
#endif
