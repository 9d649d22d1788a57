/*
 * Declares the program's commands and options with CLI11 and turns an argument line into either an
 * exit status or a command ready to run. The constructor registers everything, binding options to
 * members that parsing fills. Parse first rewrites -q, refuses a wrong command word, then lets
 * CLI11 parse; the callback of the command given checks its combinations and hands a function to
 * Select, which stores it without running it, as it still needs a HostSession. When CLI11 throws,
 * the argument words are scanned again to word the message in the user's terms.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "cli/commands/module_command.h"
#include "cli/commands/tag_command.h"
#include "cli/commands/version_command.h"
#include "cli/console/command_suggestion.h"
#include "cli/console/plain_help_formatter.h"
#include "cli/convert/batch.h"
#include "cli/docs/docs_writer.h"
#include "cli/option_checks.h"
#include "cli/session/module_path.h"

namespace cli {
namespace {

constexpr const char* kEveryCommand = "Options for every command (anywhere on the line): see mp3host --help.";

constexpr int32_t kHighestTrackNumber = 255;  // what ID3v1 holds
constexpr int32_t kHighestDiscNumber = 9999;

// Sample rates an MP3 frame header can state.
const std::vector<std::string> kMp3SampleRates = {"8000",  "11025", "12000", "16000", "22050",
                                                  "24000", "32000", "44100", "48000"};

// lame's -q: 0 to 2 are its high quality steps, 3 to 9 its normal ones.
constexpr int kHighestLameQuality = 9;
constexpr int kLowestNormalLameQuality = 3;

// The name of the output where none is given: the input's, with the output's extension, beside it (as lame
// names its output); standard input gives standard output. Empty for a folder, which needs a folder named.
std::string OutputBeside(const std::string& input, const std::string& extension) {
    if (input == "-") return input;
    std::error_code error;
    // The overload with an error code does not throw: an input that is missing or unreadable
    // counts as no folder here and still gets a name.
    if (std::filesystem::is_directory(input, error)) return "";
    std::filesystem::path output(input);
    // Replaces only the last extension, and adds one where there is none: with .mp3, live.2024.wav
    // gives live.2024.mp3 and song gives song.mp3.
    output.replace_extension(extension);
    return output.string();
}

// Throws the parser's own error kind, so that the line is refused as any other bad value is.
void RefuseLine(const std::string& message) { throw CLI::ValidationError(message); }

// The positional files, and the output beside the input where only an input is given.
void SplitFiles(const std::vector<std::string>& files, const std::string& extension, const std::string& command,
                std::vector<std::string>& inputs, std::string& output) {
    // Needs at least one file, which the required positional option of export and import ensures.
    // From two on, the last is the output: a.wav b.wav out gives the inputs a.wav and b.wav and
    // the output out. A single file is an input, and its output name is derived.
    inputs.assign(files.begin(), files.size() > 1 ? files.end() - 1 : files.end());
    output = files.size() > 1 ? files.back() : OutputBeside(files.front(), extension);
    if (output.empty())
        RefuseLine(files.front() + " is a folder: name the folder to write into (mp3host " + command + " " +
                   files.front() + " OUT)");
}

// The tag options of every command that writes a tag, declared once, so that export and tag take the same
// values and their help, the manual page and the completions say the same; `id3v2Fields` false leaves out
// what only an ID3v2 tag holds (settings shows the module's ID3v1 editor).
void AddTagOptions(CLI::App& command, TagOptions& tag, bool id3v2Fields) {
    // Each option writes straight into `tag`, so the struct passed in has to outlive the parse;
    // the callers pass members of CommandLine.
    command.add_option("--title", tag.texts.title, "track title")->option_text("TEXT")->group("Tag");
    command.add_option("--artist", tag.texts.artist, "artist")->option_text("TEXT")->group("Tag");
    command.add_option("--album", tag.texts.album, "album")->option_text("TEXT")->group("Tag");
    command
        .add_option("--year", tag.year, "year, four digits, or a date: 2024, 2024-05, 2024-05-17 (0 or empty: none)")
        ->option_text("DATE")
        ->check(YearCheck(true))
        ->group("Tag");
    command.add_option("--track", tag.track, "track number, 1 to 255, with its total: 3 or 3/12 (0: none)")
        ->option_text("N[/TOTAL]")
        ->check(NumberCheck("track number", kHighestTrackNumber, true))
        ->group("Tag");
    // With false, --disc, --picture and --remove-pictures do not exist for the command at all, so
    // the parser refuses them as unknown.
    if (id3v2Fields) {
        command.add_option("--disc", tag.disc, "disc number, with its total: 1 or 1/2 (ID3v2 only; 0: none)")
            ->option_text("N[/TOTAL]")
            ->check(NumberCheck("disc number", kHighestDiscNumber, true))
            ->group("Tag");
    }
    command
        .add_option("--genre", tag.texts.genre,
                    "genre: a name of ID3v1's list in any capitals, or its number (mp3host settings --edit-tag "
                    "lists them), or any other text (ID3v2 only)")
        ->option_text("NAME")
        ->group("Tag");
    command.add_option("--comment", tag.texts.comment, "comment")->option_text("TEXT")->group("Tag");
    if (id3v2Fields) {
        command
            .add_option("--picture", tag.pictures,
                        "add a JPEG or PNG picture to the ID3v2 tag, replacing one of its type; TYPE: front "
                        "(default), back, artist, media, ... or the number")
            ->option_text("FILE[:TYPE]")
            ->group("Tag");
        command.add_flag("--remove-pictures", tag.removePictures, "remove the ID3v2 tag's pictures")->group("Tag");
    }
}

// One encoding mode at a time: --bitrate is the constant one.
void RefuseSecondMode(const ExportChoices& choices) {
    // The list keeps a fixed order and the message names its first two entries, so the wording
    // does not depend on the order on the line: --abr 160 -b 128 is reported as --bitrate and
    // --abr together.
    std::vector<std::string> given;
    if (choices.bitRateKbps) given.push_back("--bitrate");
    if (choices.encoding.vbrQuality) given.push_back("-V");
    if (choices.encoding.abrKbps) given.push_back("--abr");
    if (given.size() > 1)
        RefuseLine(given[0] + " and " + given[1] +
                   " together: one of --bitrate (constant), -V (by quality) and --abr (average) at a time");
}

// The choices a user makes in the settings view; what is not given keeps the module's default.
void AddChoiceOptions(CLI::App& command, ExportChoices& choices) {
    // RefuseSecondMode depends on the mode members staying empty when their option is absent: it
    // tests them to see which modes were given.
    command
        .add_option("-b,--bitrate", choices.bitRateKbps,
                    "constant bit rate in kbit/s, as lame's -b (default: as lame picks it for the source, 128 at "
                    "44.1 and 48 kHz stereo)")
        ->option_text("K")
        ->check(WholeNumberCheck("a bit rate", kLowestAverageKbps, kHighestAverageKbps, " kbit/s"))
        ->group("Settings");
    command
        .add_option("-V,--vbr", choices.encoding.vbrQuality,
                    "variable bit rate by quality, 0 (best) to 9.999 (smallest), as lame's -V")
        ->option_text("Q")
        ->check(DecimalNumberCheck("a quality", kBestVbrQuality, kSmallestVbrQuality, "0 (best) to 9.999 (smallest)"))
        ->group("Settings");
    command.add_option("--abr", choices.encoding.abrKbps, "average bit rate in kbit/s, 8 to 320")
        ->option_text("K")
        ->check(WholeNumberCheck("an average bit rate", kLowestAverageKbps, kHighestAverageKbps, " kbit/s"))
        ->group("Settings");
    command
        .add_option("--samplerate", choices.sampleRateHz,
                    "MP3 sample rate in Hz (default: the source's, or the nearest one the bit rate offers; by "
                    "quality and average the one lame picks)")
        ->option_text("HZ")
        ->check(OneOfCheck("an MP3 sample rate", kMp3SampleRates, " Hz"))
        ->group("Settings");
    // The number itself is not kept, only which side of the threshold it falls on: -q 0 and -q 2
    // are the same choice. WordsWithQuietSpelledOut has already replaced a -q without a number, so
    // the one that arrives here has its value.
    command
        .add_option_function<int>(
            "-q", [&choices](const int& quality) { choices.highQuality = quality < kLowestNormalLameQuality; },
            "quality as lame's -q: 0 to 2 high quality mode (as --hq), 3 to 9 normal (as --no-hq); -q without a number "
            "is --quiet")
        ->option_text("N")
        ->check(WholeNumberCheck("a quality", 0, kHighestLameQuality, " (0 to 2 high, 3 to 9 normal)"))
        ->group("Settings");
    // -q, --hq and --no-hq write one field. CLI11 runs option callbacks in the order of
    // declaration, not of the line, so when several are given, the one declared last decides:
    // --no-hq over --hq over -q.
    command
        .add_flag_callback(
            "--hq", [&choices] { choices.highQuality = true; },
            "high quality mode (slower; the bit rate decides the sample rate)")
        ->group("Settings");
    command
        .add_flag_callback(
            "--no-hq", [&choices] { choices.highQuality = false; }, "normal quality mode (default)")
        ->group("Settings");
    command
        .add_flag_callback(
            "--tag", [&choices] { choices.addTag = true; },
            "append an ID3v1 tag (any tag option, or an input with tags of its own, does that too)")
        ->group("Settings");
    command
        .add_flag_callback(
            "--no-tag", [&choices] { choices.addTag = false; },
            "no ID3v1 tag, even for an input with tags or with tag options")
        ->group("Settings");
}

// On by default, as mpg123 and ffmpeg decode; a host keeps the module's earlier samples by not asking.
void AddGaplessOption(CLI::App& command, bool& gapless) {
    // There is only a switch for off: without it the value keeps what the request struct was
    // initialised with. Import and info share this.
    command.add_flag_callback(
        "--no-gapless", [&gapless] { gapless = false; },
        "keep other encoders' delay and padding (default: trimmed by their LAME tag)");
}

// `result` is what the threads cannot change, `done` what happens to the files at once.
void AddDecoderThreadsOption(CLI::App& command, unsigned& threadCount, const std::string& result,
                             const std::string& done) {
    command
        .add_option("--threads", threadCount,
                    "decoder threads per file (1: the file's own thread); the " + result +
                        " are the same for any number (default: the cores shared among the files " + done + " at once)")
        ->option_text("N")
        ->check(WholeNumberCheck("a thread count", 1, 64));
}

}  // namespace

CommandLine::CommandLine()
    : app_(
          "mp3host converts sound files to MP3 and back, writes ID3v1 tags and shows what an MP3 file holds,\n"
          "through the MP3 module, loaded as a host application loads it."),
      help_(std::make_shared<PlainHelpFormatter>()) {
    // CLI11 copies the formatter, the help flag and the fallthrough setting from a parent into a
    // subcommand when the subcommand is created. These calls therefore have to come before the Add
    // methods below; set afterwards, they would reach only the program itself.
    app_.formatter(help_);
    app_.name("mp3host");
    app_.set_help_flag("-h,--help", "show this help");
    // Options of the whole program are taken after the command as well.
    app_.fallthrough();
    // A command is optional to the parser, because --version and --write-docs work without one;
    // Parse reports a missing command itself. The upper bound of one lets Parse take the one
    // parsed subcommand as the command.
    app_.require_subcommand(0, 1);
    help_->SetUsage(&app_, "mp3host [options] COMMAND [command options] FILES...");
    app_.footer(
        "Examples:\n"
        "  mp3host export song.wav song.mp3 --bitrate 192\n"
        "  mp3host import song.mp3 song.flac\n"
        "  mp3host tag song.mp3 --title \"Morning\" --artist \"Ann Other\"\n"
        "  mp3host info song.mp3\n"
        "  mp3host gain music/\n"
        "  cat song.wav | mp3host export - - > song.mp3\n\n"
        "mp3host COMMAND --help tells more about a command. Exit status: 0 done, 1 a failure, 2 a command line\n"
        "that cannot be followed, 128 + the signal when interrupted.");
    AddGlobalOptions();
    AddExport();
    AddImport();
    AddTag();
    AddInfo();
    AddGain();
    AddSettings();
    AddModule();
    AddGui();
}

void CommandLine::AddGlobalOptions() {
    // The parser writes to this member only when --module is given, so the default has to be in
    // place before parsing.
    modulePath_ = DefaultModulePath();
    app_.add_flag("--version", versionAsked_, "show the versions of mp3host, the module and its codec libraries");
    app_.add_flag_callback(
        "-y,--overwrite", [this] { runOptions_.overwrite = OverwritePolicy::kReplace; },
        "replace output files that exist");
    app_.add_flag_callback(
        "-n,--no-overwrite", [this] { runOptions_.overwrite = OverwritePolicy::kKeep; },
        "never replace an output file; skip the input instead (without -y or -n, mp3host asks "
        "on a terminal and refuses otherwise)");
    app_.add_flag("--quiet", runOptions_.quiet,
                  "no summaries and no progress bar (also -q without a number; export's -q N is lame's quality)");
    app_.add_flag("--json", runOptions_.json,
                  "one JSON object per file on standard output, one line each; summaries stay on standard error");
    app_.add_option("-j,--jobs", runOptions_.threadCount,
                    "files converted at once (default: one per core; with --threads, the cores shared)")
        ->option_text("N")
        ->check(WholeNumberCheck("a number of files", 1, 1024));
    app_.add_flag("--strict", runOptions_.strict, "fail (exit 1) on a damaged or truncated input instead of a warning");
    // Transforms run from the last declared to the first, so SizeCheck sees the raw text and the
    // conversion to bytes follows. AsSizeValue(false) counts in steps of 1024: 500M becomes
    // 524288000 and 2G becomes 2147483648.
    app_.add_option("--spool-limit", runOptions_.spoolLimitBytes,
                    "the most of a pipe or FIFO input kept in a temporary file to be read, such as 500M or 2G "
                    "(default: the free space of the temporary folder less a margin)")
        ->option_text("SIZE")
        ->transform(CLI::AsSizeValue(false).description(""))
        ->transform(SizeCheck());  // in front of the conversion, which has words of its own
    // TakeLast lets the option be repeated, the last one counting; an ordinary option of one value
    // given twice is an error, which ParseErrorMessage explains. --module below does the same.
    app_.add_option("--prefs", preferencesPath_,
                    "keep the last settings and tag in FILE (JSON) from run to run; without it every run starts "
                    "from the module's defaults")
        ->option_text("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app_.add_option("--module", modulePath_,
                    "the module file (default: $MP3HANDLER_MODULE, else the module installed with mp3host)")
        ->option_text("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Out of the help (no group): the build writes the documentation with these.
    app_.add_option("--write-docs", docsFolder_)->group("");
    app_.add_option("--docs-prose", docsProsePath_)->group("");
}

CLI::App* CommandLine::AddCommand(const std::string& name, const std::string& description, const std::string& usage,
                                  const std::string& examples) {
    // CLI11 owns the subcommand and keeps it as long as app_ lives; the pointer returned is for
    // adding options and must not be deleted.
    CLI::App* command = app_.add_subcommand(name, description);
    command->group("Commands");
    help_->SetUsage(command, usage);
    command->footer("Example:\n" + examples + "\n" + kEveryCommand);
    return command;
}

// Called from a command's callback while the line is still being parsed, so it only stores the
// function. A later call replaces an earlier one, which Parse uses for --version. `makesChoices`
// is true for export, settings and gui, and false for the rest.
void CommandLine::Select(std::function<int(HostSession&)> command, bool makesChoices) {
    command_ = std::move(command);
    savesPreferences_ = makesChoices;
}

void CommandLine::AddExport() {
    CLI::App* command = AddCommand(
        "export", "encode sound files (WAV, AIFF, FLAC, ...) to MP3",
        "mp3host export [options] IN... [OUT]\n\n"
        "Encodes each input (a sound file libsndfile reads, a folder of them, or - for standard input) to MP3.\n"
        "OUT is an .mp3 file, - for standard output, or a folder: several inputs and folders go there, their\n"
        "subfolders mirrored; without OUT, as lame, the MP3 goes beside the input (song.wav: song.mp3).\n"
        "Each file keeps its sample rate where the bit rate offers it; without a bit rate, the one lame\n"
        "picks for the source, and by quality (-V) or average (--abr) lame's output rate. A tag is written\n"
        "only when a tag option is given or the input has tags of its own (FLAC and Ogg comments, WAV INFO,\n"
        "ID3 in WAV and AIFF), and holds only what is given or the input has; the command line wins.",
        "  mp3host export song.wav song.mp3 --bitrate 192 --title \"Morning\" --genre jazz\n"
        "  mp3host export recordings/ mp3/ --bitrate 128");
    // One positional list holds inputs and output together, since any number of inputs may come
    // before the output; -1 means no upper limit. SplitFiles takes them apart once the whole line
    // is known.
    command->add_option("files", files_, "the inputs, then the output (default: the input's name with .mp3, beside it)")
        ->option_text("IN... [OUT]")
        ->required()
        ->expected(1, -1);
    AddChoiceOptions(*command, export_.choices);
    AddTagOptions(*command, export_.tag, true);
    command
        ->add_flag("--id3v2", export_.addID3v2,
                   "also an ID3v2 tag at the start, with the fields at full length (ID3v1 keeps 30 bytes of "
                   "Latin-1); written without it too where a value does not fit ID3v1 (a longer or non-ASCII "
                   "text, a full date, a total, a disc, a picture, lyrics, ReplayGain, ...)")
        ->group("Settings");
    command->add_option("--id3v2-version", export_.id3v2Version, "the ID3v2 tag as 2.3 or 2.4 (default 2.4)")
        ->option_text("3|4")
        ->check(OneOfCheck("an ID3v2 version", {"3", "4"}))
        ->group("Settings");
    command
        ->add_option("--channels", export_.channelCount,
                     "channels of the MP3: 1 mixes the source down (the mean of its channels), 2 doubles a mono "
                     "source (default: the source's)")
        ->option_text("N")
        ->check(WholeNumberCheck("a channel count", 1, INT32_MAX))
        ->group("Settings");
    command
        ->add_option("--threads", export_.encoderThreadCount,
                     "encoder threads per file of " + std::to_string(kSegmentedExportSeconds / 60) +
                         " minutes or longer (a shorter file has one encoder); the output is the same for any "
                         "number (default: the cores shared among the files encoded at once)")
        ->option_text("N")
        ->check(WholeNumberCheck("a thread count", 1, 64));
    // Runs after all options are stored, so the checks see the whole line wherever the options
    // stood. What the checks throw leaves through app_.parse and is reported like any other parse
    // error. The stored function reads export_ when it is called, not now.
    command->callback([this] {
        RefuseSecondMode(export_.choices);
        SplitFiles(files_, ".mp3", "export", export_.inputs, export_.output);
        export_.choices.ratesAsLame = true;
        Select([this](HostSession& session) { return RunExport(session, export_, runOptions_); }, true);
    });
}

void CommandLine::AddImport() {
    CLI::App* command = AddCommand(
        "import", "decode MP3 files to WAV, FLAC or AIFF",
        "mp3host import [options] IN.mp3... [OUT]\n\n"
        "Decodes each input (an MP3 file, a folder of them, or - for standard input). OUT is a .wav, .flac or\n"
        ".aiff file, - for standard output (WAV, or --type), or a folder: several inputs and folders go there,\n"
        "their subfolders mirrored; without OUT the file goes beside the input (song.mp3: song.wav, or the\n"
        "--type). A damaged or truncated input gives what can be read, with a warning.",
        "  mp3host import song.mp3 song.wav\n"
        "  mp3host import song.mp3 part.flac --start 44100 --length 22050 --format s24");
    command
        ->add_option("files", files_,
                     "the inputs, then the output (default: the input's name with .wav, or --type, beside it)")
        ->option_text("IN... [OUT]")
        ->required()
        ->expected(1, -1);
    command->add_option("--start", import_.startFrame, "first frame to decode (the reader seeks to it)")
        ->option_text("FRAME")
        ->check(WholeNumberCheck("a frame number", 0, INT64_MAX));
    command->add_option("--length", import_.frameCount, "frames to decode at most")
        ->option_text("FRAMES")
        ->check(WholeNumberCheck("a frame count", 0, INT64_MAX));
    AddGaplessOption(*command, import_.gapless);
    command->add_option("--format", sampleFormatName_, "samples written: s16 (default), s24 or float")
        ->option_text("s16|s24|float")
        ->check(OneOfCheck("a sample format", {"s16", "s24", "float"}));
    command->add_flag("--dither", import_.dither,
                      "add triangular (TPDF) dither before s16 and s24 samples are rounded, as sox does");
    command->add_flag_callback(
        "--no-tag", [this] { import_.carryTags = false; },
        "write none of the MP3's tags into the output (by default FLAC gets Vorbis comments and pictures, WAV a "
        "LIST INFO and an id3 chunk, AIFF its text chunks and an ID3 chunk)");
    command
        ->add_option("--type", import_.folderType, "file type written into a folder or to -: wav (default), flac, aiff")
        ->option_text("wav|flac|aiff")
        ->check(OneOfCheck("a file type", {"wav", "flac", "aiff"}));
    AddDecoderThreadsOption(*command, import_.decoderThreadCount, "samples", "decoded");
    command->callback([this] {
        // --type doubles as the extension when no output is given: with --type flac, song.mp3 is
        // decoded to song.flac. It can stand after the files on the line, so the name can only be
        // formed here.
        SplitFiles(files_, "." + import_.folderType, "import", import_.inputs, import_.output);
        // The optional is opened untested because the option's check admits only s16, s24 and
        // float; a name added there has to be known to SampleFormatFromName as well, and so does
        // the default name.
        import_.sampleFormat = *SampleFormatFromName(sampleFormatName_);
        Select([this](HostSession& session) { return RunImport(session, import_, runOptions_); }, false);
    });
}

void CommandLine::AddTag() {
    CLI::App* command = AddCommand(
        "tag", "change the tags of MP3 files: ID3v1 and ID3v2",
        "mp3host tag [options] FILE.mp3|FOLDER...\n\n"
        "Changes the given fields and nothing else: the ID3v1 tag (made when the file has none; Latin-1) and\n"
        "the ID3v2 tag where the file has one, --id3v2 asks for one, or a value does not fit ID3v1 (a total, a\n"
        "disc, a full date, a picture, a genre not in its list, a longer or non-ASCII text); a new ID3v2 tag\n"
        "starts from the ID3v1 fields, and other frames (lyrics, ReplayGain, ...) keep their bytes. An empty\n"
        "value removes the field. Folders give the .mp3 files of their tree; each file fails on its own. A tag\n"
        "is written into the file where it fits; otherwise a new file replaces it, with its owner and mode.\n"
        "A file you may not write is refused.",
        "  mp3host tag song.mp3 --album \"Days\" --track 3/12 --year 2024-05-17\n"
        "  mp3host tag --picture cover.jpg --id3v2-version 3 album/\n"
        "  mp3host tag --remove v1 *.mp3");
    // Here the last file is no output: each path named is one to change, so the list is taken as
    // it is, without SplitFiles.
    command->add_option("files", tag_.paths, "the MP3 files, or folders of them")
        ->option_text("FILE.mp3|FOLDER...")
        ->required();
    AddTagOptions(*command, tag_.options, true);
    command->add_option("--remove", tag_.remove, "remove the ID3v1 tag, the ID3v2 tag or both; nothing else changes")
        ->option_text("v1|v2|all")
        ->check(OneOfCheck("a tag to remove", {"v1", "v2", "all"}))
        ->group("Tag");
    command->add_flag("--id3v2", tag_.addID3v2, "add an ID3v2 tag where a file has none, from its ID3v1 fields")
        ->group("Tag");
    command
        ->add_option("--id3v2-version", tag_.id3v2Version,
                     "write the ID3v2 tag as 2.3 or 2.4 (default: the tag's own; 2.4 for a new tag)")
        ->option_text("3|4")
        ->check(OneOfCheck("an ID3v2 version", {"3", "4"}))
        ->group("Tag");
    command->add_flag("--preserve-times", tag_.preserveTimes, "keep the files' modification times");
    command->callback(
        [this] { Select([this](HostSession& session) { return RunTag(session, tag_, runOptions_); }, false); });
}

void CommandLine::AddInfo() {
    CLI::App* command = AddCommand(
        "info", "show what an MP3 file holds",
        "mp3host info [options] FILE.mp3|FOLDER...\n\n"
        "Shows the format (MPEG version and layer, sample rate, channels, bit rate, duration) and the tags of\n"
        "each file: the ID3v2 tag with its pictures, lyrics and every other frame, and the ID3v1 tag. Folders\n"
        "give the .mp3 files of their tree; each file fails on its own.",
        "  mp3host info song.mp3\n"
        "  mp3host info --json song.mp3");
    command->add_option("files", info_.paths, "the MP3 files, or folders of them")
        ->option_text("FILE.mp3|FOLDER...")
        ->required();
    command->add_flag("--attributes", info_.rawAttributes,
                      "the attributes the module's reader publishes, as it publishes them");
    AddGaplessOption(*command, info_.gapless);
    command->callback([this] {
        Select(
            [this](HostSession& session) {
                info_.asJson = runOptions_.json;
                return RunInfo(session, info_, runOptions_);
            },
            false);
    });
}

void CommandLine::AddGain() {
    CLI::App* command = AddCommand(
        "gain", "measure ReplayGain 2.0 loudness and write it into MP3 files' tags",
        "mp3host gain [options] FILE|FOLDER...\n\n"
        "Measures each MP3 (a folder: the MP3 files of its tree) on the gapless decode, as EBU R128 with\n"
        "libebur128: the track gain to -18 LUFS and the peak; the files of each folder are an album, with its\n"
        "own gain and peak. Writes them into TXXX frames of the ID3v2 tag (REPLAYGAIN_TRACK_GAIN, ..._PEAK,\n"
        "REPLAYGAIN_ALBUM_GAIN, ..._PEAK), keeping every other frame and the audio as they are.",
        "  mp3host gain music/\n"
        "  mp3host gain --album --dry-run cd1/*.mp3 cd2/*.mp3");
    command->add_option("files", gain_.inputs, "the MP3 files and folders")->option_text("FILE|FOLDER...")->required();
    CLI::Option* album = command->add_flag_callback(
        "--album", [this] { gain_.albums = GainRequest::Albums::kAll; }, "all files named are one album");
    CLI::Option* trackOnly = command->add_flag_callback(
        "--track-only", [this] { gain_.albums = GainRequest::Albums::kNone; },
        "track values only, no album (album frames the files have are removed)");
    command->add_flag_callback(
        "--true-peak", [this] { gain_.peakKind = LoudnessMeter::PeakKind::kTrue; },
        "true peaks (oversampled, as libebur128 measures them) instead of sample peaks");
    command->add_flag("--clip-prevention", gain_.clipPrevention,
                      "lower a gain that would push the peak above full scale to one that keeps it there "
                      "(as loudgain -k -K 0)");
    command->add_flag("--extended", gain_.extended,
                      "also write loudgain's extended frames: REPLAYGAIN_REFERENCE_LOUDNESS and the loudness "
                      "ranges REPLAYGAIN_TRACK_RANGE and REPLAYGAIN_ALBUM_RANGE (as loudgain -s e)");
    command
        ->add_option("--id3v2-version", gain_.newTagVersion,
                     "a tag made for a file without one as 2.3 or 2.4 (default 2.4); a tag the file has keeps its "
                     "version")
        ->option_text("3|4")
        ->check(CLI::IsMember({3, 4}).description(""));
    command->add_flag("--remove", gain_.remove, "delete the ReplayGain frames instead of measuring");
    command->add_flag("--dry-run", gain_.dryRun, "measure and show; write nothing");
    AddDecoderThreadsOption(*command, gain_.decoderThreadCount, "values", "measured");
    command->callback([this, album, trackOnly] {
        // Both flags write gain_.albums, so the field alone would show only the one whose callback
        // ran last. The counts show that both were given. Capturing the pointers works because
        // app_ owns the options for its whole life.
        if (album->count() > 0 && trackOnly->count() > 0)
            RefuseLine("--album and --track-only together: all files one album, or no album");
        // Global options are stored before a command's callback runs, so --json counts here
        // whether it stood before or after gain.
        gain_.asJson = runOptions_.json;
        Select([this](HostSession& session) { return RunGain(session, gain_, runOptions_); }, false);
    });
}

void CommandLine::AddSettings() {
    CLI::App* command =
        AddCommand("settings", "show the module's settings view for a source",
                   "mp3host settings [options]\n\n"
                   "Shows the settings view as an export of such a source sees it, after the choices given; with\n"
                   "--edit-tag also the tag editor. With --prefs the choices are kept for the next run.",
                   "  mp3host settings --channels 1 --rate 22050 --bitrate 64\n"
                   "  mp3host settings --edit-tag");
    command->add_option("--channels", settings_.source.channelCount, "source channels (default 2)")
        ->option_text("N")
        ->check(WholeNumberCheck("a channel count", 1, INT32_MAX));
    command->add_option("--rate", settings_.source.sampleRate, "source sample rate in Hz (default 44100)")
        ->option_text("HZ")
        ->check(WholeNumberCheck("a sample rate", 1, INT32_MAX, " Hz"));
    command->add_flag("--edit-tag", settings_.editTag, "press Edit ID3 Tag and show the editor dialog");
    AddChoiceOptions(*command, settings_.choices);
    AddTagOptions(*command, settings_.tag, false);
    command->callback([this] {
        // The same steps as for export, less the files, so that a combination export refuses is
        // refused here too and the rates are chosen alike.
        RefuseSecondMode(settings_.choices);
        settings_.choices.ratesAsLame = true;
        Select([this](HostSession& session) { return RunSettings(session, settings_, runOptions_.json); }, true);
    });
}

void CommandLine::AddModule() {
    CLI::App* command = AddCommand("module", "show what the module's factory and handler report",
                                   "mp3host module [options]", "  mp3host module");
    command->callback([this] {
        Select([this](HostSession& session) { return RunModuleReport(session, modulePath_, runOptions_.json); }, false);
    });
}

// Without MP3HOST_GUI the body is empty. The constructor can then call it in either build, and the
// word gui is refused as an unknown command where the page is not built in.
void CommandLine::AddGui() {
#ifdef MP3HOST_GUI
    CLI::App* command = AddCommand(
        "gui", "a page in the browser: pick sound files, make the settings in the module's view, convert",
        "mp3host gui [options]\n\n"
        "Serves a page on 127.0.0.1 only and opens it in the browser; the first line printed is its address,\n"
        "with a token that every request needs. Files given to the page and the files made for it stay in a\n"
        "temporary folder that goes when mp3host ends (Ctrl-C).",
        "  mp3host gui\n"
        "  mp3host gui --port 8080 --no-browser");
    command->add_option("--port", gui_.port, "the port (default 0: any free one)")
        ->option_text("N")
        ->check(WholeNumberCheck("a port", 0, 65535));
    command->add_flag("--no-browser", gui_.noBrowser, "only print the address");
    command->callback(
        [this] { Select([this](HostSession& session) { return RunGui(session, gui_, runOptions_); }, true); });
#endif
}

// Finds the first word that is neither an option nor a global option's value and checks it against
// the commands. It runs ahead of the parser so that a misspelt command is reported as such and not
// as a stray file. An empty result means that there is nothing to refuse: the parser takes over.
std::optional<int> CommandLine::RefuseUnknownCommand(int argc, char** argv) const {
    std::vector<std::string> commands;
    // The empty filter asks for all declared subcommands; get_subcommands without an argument, as
    // in Parse, gives only those found on the line.
    for (const CLI::App* command : app_.get_subcommands({})) commands.push_back(command->get_name());
    int unknownOptionAt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return std::nullopt;
        if (word.size() > 1 && word[0] == '-') {
            // A global option's value is no command.
            const std::string name = word.substr(0, word.find('='));
            const CLI::Option* option = app_.get_option_no_throw(name);
            // The value is skipped only when it is a word of its own: --jobs 4 takes two words,
            // --jobs=4 one, and a flag, with a minimum of 0 values, needs none.
            if (option && option->get_expected_min() > 0 && name == word) ++i;
            if (!option) unknownOptionAt = i;
            continue;
        }
        for (const std::string& command : commands)
            if (word == command) return std::nullopt;
        // Right after an option the program does not take, the word is that option's value.
        if (unknownOptionAt > 0 && unknownOptionAt == i - 1) {
            // For --bitrate 192 export song.wav, --bitrate is noted at position 1 and 192 follows
            // at 2, so the message is about the option that belongs after the command. Without
            // this, 192 would be called an unknown command.
            PrintError(MisplacedOptionMessage(argv[unknownOptionAt]) + " (see mp3host --help)");
            return kExitUsage;
        }
        std::string message = "unknown command \"" + word + "\"";
        if (auto suggestion = ClosestWord(word, commands)) message += " (did you mean \"" + *suggestion + "\"?)";
        std::string names;
        for (const std::string& command : commands) names += (names.empty() ? "" : ", ") + command;
        PrintError(message + "; the commands are " + names + " (see mp3host --help)");
        return kExitUsage;
    }
    // The line holds options only, or is empty. --help and --version are valid like this, and
    // Parse reports the missing command otherwise.
    return std::nullopt;
}

// Explains an option that the program itself does not take. If some command has it, that is the
// answer: --title gives export, tag, settings as its owners. Only when no command has it does a
// spelling suggestion follow, drawn from the long names of the commands and of the program.
std::string CommandLine::MisplacedOptionMessage(const std::string& word) const {
    const std::string name = word.substr(0, word.find('='));
    std::vector<std::string> owners, known;
    for (const CLI::App* command : app_.get_subcommands({})) {
        if (command->get_option_no_throw(name)) owners.push_back(command->get_name());
        for (const CLI::Option* option : command->get_options())
            for (const std::string& longName : option->get_lnames()) known.push_back("--" + longName);
    }
    if (!owners.empty()) {
        std::string names;
        for (const std::string& owner : owners) names += (names.empty() ? "" : ", ") + owner;
        return "\"" + name + "\" is an option of " + names + ": give it after the command";
    }
    for (const CLI::Option* option : app_.get_options([](const CLI::Option* o) { return !o->get_group().empty(); }))
        for (const std::string& longName : option->get_lnames()) known.push_back("--" + longName);
    std::string message = "unknown option \"" + name + "\"";
    if (auto suggestion = ClosestWord(name, known)) message += ", did you mean \"" + *suggestion + "\"?";
    return message;
}

// Returns the message for the first option word that neither the program nor the command knows, or
// nothing when each is known. It goes through the line by the same rules as RefuseUnknownCommand,
// stepping over values, but does not stop at the command.
std::optional<std::string> CommandLine::UnknownOptionMessage(int argc, char** argv, const CLI::App* command) const {
    // `command` is null when parsing failed before a command was reached; then only the program's
    // options count.
    std::vector<const CLI::App*> scopes = {&app_};
    if (command) scopes.push_back(command);
    std::vector<std::string> known;
    for (const CLI::App* scope : scopes)
        for (const CLI::Option* option :
             scope->get_options([](const CLI::Option* o) { return !o->get_group().empty(); })) {
            for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
            for (const std::string& name : option->get_snames()) known.push_back("-" + name);
        }
    auto find = [&](const std::string& name) -> const CLI::Option* {
        for (const CLI::App* scope : scopes)
            if (const CLI::Option* option = scope->get_option_no_throw(name)) return option;
        return nullptr;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        const std::string name = word.substr(0, word.find('='));
        if (const CLI::Option* option = find(name)) {
            // Its value is no option, even when it starts with a dash.
            if (option->get_expected_min() > 0 && name == word) ++i;
            continue;
        }
        if (name[1] != '-') {
            // Short options run together (-yq): the letter that is none; one letter is too short to guess from.
            const auto letter =
                std::find_if(name.begin() + 1, name.end(), [&](char c) { return !find(std::string("-") + c); });
            // All letters known: this word is fine, and the search goes on. For -yz, y is found,
            // letter points at z, and z alone is named.
            if (letter == name.end()) continue;
            return "unknown option \"-" + std::string(1, *letter) + "\"";
        }
        std::string message = "unknown option \"" + name + "\"";
        if (auto suggestion = ClosestWord(name, known)) message += ", did you mean \"" + *suggestion + "\"?";
        return message;
    }
    return std::nullopt;
}

namespace {

// The option of the command or the program that `name` names (-b, --bitrate), or null.
const CLI::Option* FindOption(const CLI::App& program, const CLI::App* command, const std::string& name) {
    // The command comes first, so its own meaning of a name wins over the program's. `command` may
    // be null.
    for (const CLI::App* scope : {command, &program})
        if (scope)
            if (const CLI::Option* option = scope->get_option_no_throw(name)) return option;
    return nullptr;
}

bool StartsWithDigit(const std::string& word) {
    // isdigit is undefined for negative values, which a plain char holds for bytes above 127 where
    // char is signed; hence the cast.
    return !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]));
}

}  // namespace

// Gives -q its two meanings before CLI11 sees the line: with a number it stays as it is, for the
// quality option of export and settings, and without one it becomes --quiet. The result is a copy
// of the line in which the other words keep their order.
std::vector<std::string> CommandLine::WordsWithQuietSpelledOut(int argc, char** argv) const {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        words.push_back(word);
        if (i == 0 || word.size() < 2 || word[0] != '-') continue;
        if (word == "--") {
            // After -- nothing is an option, so the rest is copied in one go, -q included.
            words.insert(words.end(), argv + i + 1, argv + argc);
            break;
        }
        const std::string name = word.substr(0, word.find('='));
        // Any option's value stays as it is, even one that starts with -q.
        const CLI::Option* named = nullptr;
        // The command is not known before parsing, so the options of all commands are searched,
        // and the first match counts.
        for (const CLI::App* command : app_.get_subcommands({}))
            if (!named) named = FindOption(app_, command, name);
        // Takes the value along unread: in --title -q the title is -q. With --title=-q the value
        // is in the word itself, so nothing follows to skip. -q is excepted because export
        // declares it with a value, which would hide the case this function is for.
        if (named && named->get_expected_min() > 0 && name == word && name != "-q") {
            if (i + 1 < argc) words.push_back(argv[++i]);
            continue;
        }
        const size_t q = word[1] == '-' ? std::string::npos : word.find('q');
        if (q == std::string::npos) continue;
        // -q with a number is lame's quality, as lame reads it.
        const bool numberFollows =
            q + 1 < word.size() ? StartsWithDigit(word.substr(q + 1)) : i + 1 < argc && StartsWithDigit(argv[i + 1]);
        // -q2 and -q 2 both end here unchanged; in the first the digit stands in the same word, in
        // the second it opens the next.
        if (numberFollows) continue;
        // Takes the q out of a run: -yq becomes -y and --quiet, as two words. For -q alone only
        // the dash is left, and --quiet stands by itself.
        std::string others = word;
        others.erase(q, 1);
        words.back() = "--quiet";
        if (others != "-") words.insert(words.end() - 1, others);
    }
    return words;
}

// Each block below handles one kind of error and returns only if it can say something better than
// CLI11; if it finds nothing, control falls through to the next and in the end to the parser's own
// text. The line is scanned again since the messages quote what the user typed.
std::string CommandLine::ParseErrorMessage(const CLI::ParseError& error, int argc, char** argv,
                                           const CLI::App* command) const {
    const std::string commandName = command ? command->get_name() : std::string("mp3host");
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        if (auto unknown = UnknownOptionMessage(argc, argv, command)) return *unknown;
        // The argument true asks for the leftovers of the subcommands too. In mp3host module
        // song.mp3 the extra belongs to module, and the answer is that module takes no files.
        const std::vector<std::string> extras = app_.remaining(true);
        if (!extras.empty()) return commandName + " takes no files (given: " + extras.front() + ")";
    }
    // For a missing positional the option text is the hint: export alone gives "no file given:
    // mp3host export IN... [OUT]".
    if (dynamic_cast<const CLI::RequiredError*>(&error) && command) {
        for (const CLI::Option* option : command->get_options())
            if (option->get_positional() && option->get_required() && option->count() == 0)
                return "no file given: mp3host " + commandName + " " + option->get_option_text();
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // An option of one value given twice: both values, so the user sees which to drop.
        std::map<const CLI::Option*, std::vector<std::string>> values;
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            const size_t equals = word.find('=');
            const CLI::Option* option = FindOption(app_, command, word.substr(0, equals));
            if (!option || option->get_expected_max() != 1 || option->get_positional()) continue;
            if (equals == std::string::npos && i + 1 == argc) break;
            // ++i steps over the value so that it is not looked up as an option. For --title A
            // --title B the list reaches two entries and the message shows A and B.
            values[option].push_back(equals == std::string::npos ? argv[++i] : word.substr(equals + 1));
            if (values[option].size() > 1)
                return option->get_name() + " given twice (" + values[option][0] + ", " + values[option][1] +
                       "): give it once";
        }
    }
    // The mismatch can also mean that the line ends in an option without its value: export
    // song.wav --bitrate gives "--bitrate needs a value: --bitrate K". With argc of 1 the last
    // word would be the program's name.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && argc > 1) {
        const std::string last = argv[argc - 1];
        if (const CLI::Option* option = FindOption(app_, command, last); option && option->get_expected_min() > 0)
            return last + " needs a value: " + last + " " + option->get_option_text();
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            const size_t equals = word.find('=');
            // Only a long option with = is looked at, as in --json=abc; there the maximum of 0
            // values tells a flag, and the message quotes abc.
            if (word.rfind("--", 0) != 0 || equals == std::string::npos) continue;
            const CLI::Option* option = FindOption(app_, command, word.substr(0, equals));
            if (option && option->get_expected_max() == 0)
                return word.substr(0, equals) + " takes no value (given: " + word.substr(equals + 1) + ")";
        }
    }
    return error.what();
}

// Returns the status to exit with, or nothing when a command is stored and ready to run. Callers
// have to test whether there is a value, since a status of 0 also means stop, as after --help.
std::optional<int> CommandLine::Parse(int argc, char** argv) {
    // The rewritten words own the text that wordPointers points into, so the vector must not
    // change or go away while argv is in use.
    std::vector<std::string> words = WordsWithQuietSpelledOut(argc, argv);
    std::vector<char*> wordPointers;
    for (std::string& word : words) wordPointers.push_back(word.data());
    // Keeps the rule that argv[argc] is null; the entry is not counted in argc.
    wordPointers.push_back(nullptr);
    // From here on the parser and the message functions read the same rewritten line, so their
    // positions agree. A quiet -q is therefore seen as --quiet in both.
    argc = int(words.size());
    argv = wordPointers.data();
    if (auto refused = RefuseUnknownCommand(argc, argv)) return refused;
    try {
        // The commands' callbacks run inside this call, so what RefuseLine throws lands in the
        // catch clauses below.
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help is thrown as an exception derived from ParseError, so it has to be caught before
        // the general clause, which would print it as an error and return the usage status.
        return app_.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app_.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string where;
        const CLI::App* command = nullptr;
        // Only the commands found on the line are listed, one at most; with none, the hint names
        // mp3host --help and the message gets a null command.
        for (const CLI::App* parsed : app_.get_subcommands()) {
            where = " " + parsed->get_name();
            command = parsed;
        }
        PrintError(ParseErrorMessage(e, argc, argv, command) + " (see mp3host" + where + " --help)");
        return kExitUsage;
    }
    // Needs the parsed options but no command and no session, so it ends here; a command given
    // beside it is not run.
    if (!docsFolder_.empty()) {
        std::string error;
        if (WriteDocs(app_, docsProsePath_, docsFolder_, error)) return kExitSuccess;
        PrintError(error);
        return kExitFailure;
    }
    // Select replaces a command given on the same line, so --version wins over it.
    if (versionAsked_) {
        Select([this](HostSession& session) { return RunVersionReport(session, modulePath_, runOptions_.json); },
               false);
    } else if (!command_) {
        PrintError("no command given (see mp3host --help)");
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace cli
