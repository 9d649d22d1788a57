#pragma once
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/export_command.h"
#include "cli/commands/gain_command.h"
#ifdef MP3HOST_GUI
#include "cli/gui/gui_command.h"
#endif
#include "cli/commands/import_command.h"
#include "cli/commands/info_command.h"
#include "cli/commands/settings_command.h"
#include "cli/commands/tag_command.h"
#include "cli/console/run_options.h"
#include "cli/session/host_session.h"
#include "cli/tags/tag_fields.h"

namespace cli {

// The program's command line: options for every command (accepted anywhere on
// the line), then one command with its own options. Each command is defined in
// one Add... function of command_line.cpp, with its help text and an example.
class CommandLine {
public:
    CommandLine();

    // Reads the line. An exit status when there is nothing to run (help shown,
    // or a line that cannot be followed, told on standard error).
    std::optional<int> Parse(int argc, char** argv);

    const std::string& ModulePath() const { return modulePath_; }
    const std::optional<std::string>& PreferencesPath() const { return preferencesPath_; }
    // Whether the command makes choices that a preference file keeps.
    bool SavesPreferences() const { return savesPreferences_; }
    int Run(HostSession& session) const { return command_(session); }

private:
    void AddGlobalOptions();
    void AddExport();
    void AddImport();
    void AddTag();
    void AddInfo();
    void AddGain();
    void AddSettings();
    void AddModule();
    void AddGui();
    // Adds a command whose help shows `usage` and ends with `examples`.
    CLI::App* AddCommand(const std::string& name, const std::string& description, const std::string& usage,
                         const std::string& examples);
    // Sets the command to run; `makesChoices` for commands whose choices --prefs keeps.
    void Select(std::function<int(HostSession&)> command, bool makesChoices);
    // The first word that is no option and no option's value, when it names no command.
    std::optional<int> RefuseUnknownCommand(int argc, char** argv) const;
    // For an option before the command that the program has not: the command that has it, or the closest option.
    std::string MisplacedOptionMessage(const std::string& word) const;
    // The first word like an option that neither the command nor the program has, with the closest one there is.
    std::optional<std::string> UnknownOptionMessage(int argc, char** argv, const CLI::App* command) const;
    // The line with -q alone (or among other short options) as --quiet; -q with a number stays lame's quality.
    std::vector<std::string> WordsWithQuietSpelledOut(int argc, char** argv) const;
    // The parser's refusal in the program's words: what is wrong, with the option and what it takes.
    std::string ParseErrorMessage(const CLI::ParseError& error, int argc, char** argv, const CLI::App* command) const;

    CLI::App app_;
    std::shared_ptr<class PlainHelpFormatter> help_;
    std::string modulePath_;
    std::optional<std::string> preferencesPath_;
    RunOptions runOptions_;
    bool versionAsked_ = false;
    // The build's own use: the manual page and the completions written from these tables.
    std::string docsFolder_;
    std::string docsProsePath_;
    bool savesPreferences_ = false;
    std::function<int(HostSession&)> command_;

    ExportRequest export_;
    ImportRequest import_;
    std::vector<std::string> files_;  // the positional files of the command that runs
    std::string sampleFormatName_ = "s16";
    TagRequest tag_;
    InfoRequest info_;
    GainRequest gain_;
    SettingsRequest settings_;
#ifdef MP3HOST_GUI
    GuiRequest gui_;
#endif
};

}  // namespace cli
