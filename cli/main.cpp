// mp3host: converts, tags and inspects MP3 files through the MP3 module, loaded as a host application loads it.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/export_command.h"
#include "cli/host_session.h"
#include "cli/import_command.h"
#include "cli/info_command.h"
#include "cli/interruption.h"
#include "cli/module_command.h"
#include "cli/module_path.h"
#include "cli/preferences_file.h"
#include "cli/run_options.h"
#include "cli/settings_command.h"
#include "cli/tag_command.h"

namespace {

using cli::kExitFailure;
using cli::kExitSuccess;
using cli::kExitUsage;

void AddTagOptions(CLI::App& command, cli::TagFields& tag) {
    command.add_option("--title", tag.title, "track title")->group("Tag");
    command.add_option("--artist", tag.artist, "artist")->group("Tag");
    command.add_option("--album", tag.album, "album")->group("Tag");
    command.add_option("--year", tag.year, "year (0 to 9999)")->group("Tag");
    command.add_option("--track", tag.track, "track number (0 to 255)")->group("Tag");
    command.add_option("--genre", tag.genre, "an ID3v1 genre name, e.g. Rock")->group("Tag");
    command.add_option("--comment", tag.comment, "comment")->group("Tag");
}

// The settings a user makes in the view; flags that are not given keep the remembered state.
struct ChoiceFlags {
    bool highQuality = false;
    bool addTag = false;
    CLI::Option* highQualityOption = nullptr;
    CLI::Option* addTagOption = nullptr;

    void Add(CLI::App& command, cli::ExportChoices& choices) {
        command.add_option("--bitrate", choices.bitRateKbps, "bit rate in kbit/s (one the settings offer)")
            ->group("Settings");
        command.add_option("--samplerate", choices.sampleRateHz, "MP3 sample rate in Hz (one the settings offer)")
            ->group("Settings");
        highQualityOption = command.add_flag("--hq,!--no-hq", highQuality, "high quality mode")->group("Settings");
        addTagOption = command.add_flag("--tag,!--no-tag", addTag, "append an ID3v1 tag (the tag options imply it)")
                           ->group("Settings");
        AddTagOptions(command, choices.tag);
    }
    void Apply(cli::ExportChoices& choices) const {
        if (highQualityOption->count()) choices.highQuality = highQuality;
        if (addTagOption->count()) choices.addTag = addTag;
    }
};

}  // namespace

int main(int argc, char** argv) {
    cli::InstallInterruptionHandlers();

    CLI::App app{"mp3host: converts, tags and inspects MP3 files through the MP3 module, loaded as a host loads it"};
    app.require_subcommand(1);
    std::string modulePath = cli::DefaultModulePath();
    std::string preferencesPath = cli::PreferencesFile::DefaultPath();
    cli::RunOptions runOptions;
    app.add_option("--module", modulePath,
                   "the module file (default: $MP3HANDLER_MODULE, else the module beside this program)")
        ->capture_default_str()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--prefs", preferencesPath, "the preference file that keeps the last settings and tag")
        ->capture_default_str()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("-q,--quiet", runOptions.quiet, "no summaries and no progress bar");
    app.add_option("-j,--jobs", runOptions.threadCount, "files converted at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u));

    std::function<int(cli::HostSession&)> command;

    CLI::App* exportCommand = app.add_subcommand("export", "encode sound files (WAV, AIFF, FLAC, ...) to MP3");
    cli::ExportRequest exportRequest;
    std::vector<std::string> exportFiles;
    ChoiceFlags exportFlags;
    exportCommand->add_option("files", exportFiles, "IN... OUT: the inputs, then an .mp3 file or a folder")
        ->required()
        ->expected(2, -1);
    exportFlags.Add(*exportCommand, exportRequest.choices);
    exportCommand->callback([&] {
        exportRequest.output = exportFiles.back();
        exportRequest.inputs.assign(exportFiles.begin(), exportFiles.end() - 1);
        exportFlags.Apply(exportRequest.choices);
        command = [&](cli::HostSession& session) { return cli::RunExport(session, exportRequest, runOptions); };
    });

    CLI::App* importCommand = app.add_subcommand("import", "decode MP3 files to WAV, FLAC or AIFF");
    cli::ImportRequest importRequest;
    std::vector<std::string> importFiles;
    std::string sampleFormatName = "s16";
    importCommand
        ->add_option("files", importFiles, "IN.mp3... OUT: the inputs, then a .wav/.flac/.aiff file or a folder")
        ->required()
        ->expected(2, -1);
    importCommand->add_option("--start", importRequest.startFrame, "first frame to decode (the reader seeks to it)");
    importCommand->add_option("--length", importRequest.frameCount, "frames to decode at most");
    importCommand->add_option("--format", sampleFormatName, "samples written: s16, s24 or float")
        ->check(CLI::IsMember({"s16", "s24", "float"}))
        ->capture_default_str();
    importCommand->add_option("--type", importRequest.folderType, "file type written into a folder")
        ->check(CLI::IsMember({"wav", "flac", "aiff"}))
        ->capture_default_str();
    importCommand->callback([&] {
        importRequest.output = importFiles.back();
        importRequest.inputs.assign(importFiles.begin(), importFiles.end() - 1);
        importRequest.sampleFormat = *cli::SampleFormatFromName(sampleFormatName);
        command = [&](cli::HostSession& session) { return cli::RunImport(session, importRequest, runOptions); };
    });

    CLI::App* tagCommand = app.add_subcommand("tag", "write the ID3v1 tag of an MP3 file");
    std::string tagFile;
    cli::TagFields tagFields;
    tagCommand->add_option("file", tagFile, "the MP3 file")->required();
    AddTagOptions(*tagCommand, tagFields);
    tagCommand->callback(
        [&] { command = [&](cli::HostSession& session) { return cli::RunTag(session, tagFile, tagFields); }; });

    CLI::App* infoCommand = app.add_subcommand("info", "show the format and tag the module's reader finds");
    std::string infoFile;
    bool infoJson = false;
    infoCommand->add_option("file", infoFile, "the MP3 file")->required();
    infoCommand->add_flag("--json", infoJson, "one JSON object");
    infoCommand->callback(
        [&] { command = [&](cli::HostSession& session) { return cli::RunInfo(session, infoFile, infoJson); }; });

    CLI::App* settingsCommand = app.add_subcommand(
        "settings", "show the module's settings view for a source; choices made here are remembered");
    cli::SettingsRequest settingsRequest;
    ChoiceFlags settingsFlags;
    settingsCommand->add_option("--channels", settingsRequest.source.channelCount, "source channels")
        ->capture_default_str();
    settingsCommand->add_option("--rate", settingsRequest.source.sampleRate, "source sample rate in Hz")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    settingsCommand->add_flag("--edit-tag", settingsRequest.editTag, "press Edit ID3 Tag and show the editor dialog");
    settingsFlags.Add(*settingsCommand, settingsRequest.choices);
    settingsCommand->callback([&] {
        settingsFlags.Apply(settingsRequest.choices);
        command = [&](cli::HostSession& session) { return cli::RunSettings(session, settingsRequest); };
    });

    CLI::App* moduleCommand = app.add_subcommand("module", "show what the module's factory and handler report");
    moduleCommand->callback(
        [&] { command = [&](cli::HostSession& session) { return cli::RunModuleReport(session, modulePath); }; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        cli::PrintError(std::string(e.what()) + " (see mp3host --help)");
        return kExitUsage;
    }

    std::string error;
    int status = kExitFailure;
    {
        auto session = cli::HostSession::Open(modulePath, preferencesPath, error);
        if (!session) {
            cli::PrintError(error);
            return kExitFailure;
        }
        status = command(*session);
        if (!session->SavePreferences(error)) cli::PrintError(error);
    }
    return status;
}
