// Every error a user can act on: one line, a non-zero status, and no partial or harmed output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// Written in place of a real sound file: comparing these few bytes after a run shows whether the
// output was replaced, truncated or appended to.
constexpr const char* kOldContent = "an older file of this name";

// One command line that must fail, with what the user sees and what must survive. In the table
// below, status 2 goes with a command line that can be refused as it stands or for the paths it
// names, and 1 with a failure that comes from a file's content, the module or the settings a
// source allows.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    const char* message;            // part of the one line on standard error
    const char* output;             // a file that must keep its old content ("" for none)
    int exitCode;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ErrorCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class UserError : public CliTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    // Makes the inputs that the table names with "@". A fatal failure here keeps the test body
    // from running, so a case is not judged on inputs that were not made.
    void SetUp() override {
        CliTest::SetUp();
        // 0.5 s at 44100 Hz is 22050 frames, the length that the StartPastTheEnd case expects to
        // read in its message once this tone has become good.mp3.
        MakeTone("stereo.wav", 2, 44100, 0.5);
        MakeTone("surround.wav", 6, 44100, 0.2);
        WriteFileBytes(PathOf("text.wav"), "this is not a sound file\n");
        // An MPEG frame header starts with eleven set bits, so it needs a byte 0xFF. A run of 0x55
        // has none, and a search for a frame finds nothing however far it goes.
        WriteFileBytes(PathOf("noise.mp3"), std::string(5000, '\x55'));
        // The folder carries a sound file's extension, so a program that went by the name alone
        // would take it for an input file.
        ASSERT_EQ(mkdir(PathOf("folder.wav").c_str(), 0755), 0);
        ProgramResult made = Run({"export", PathOf("stereo.wav"), PathOf("good.mp3")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
};

TEST_P(UserError, OneLineNonZeroStatusNothingHarmed) {
    const ErrorCase& c = GetParam();
    // The old file is there even in cases without -y. Their expected message is about something
    // else, so that error has to be reported ahead of any complaint that the output exists.
    if (*c.output) WriteFileBytes(PathOf(c.output), kOldContent);
    std::vector<std::string> args;
    // The scratch folder is not known when the table is built, so paths are completed here:
    // "@good.mp3/x.mp3" becomes a path below the file good.mp3, while "--title" passes through
    // unchanged.
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    // Taken after the old output is written, so that file belongs to the expected listing and the
    // comparison at the end shows just what the run added or removed.
    const std::vector<std::string> before = FolderNames(folder_);

    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Exactly one line break, together with the program's name at the very start, means that the
    // whole of standard error is a single message: no usage text, library warning or second error
    // beside it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.rfind("mp3host: ", 0), 0u) << result.err;
    if (*c.output) {
        EXPECT_EQ(ReadFileBytes(PathOf(c.output)), kOldContent);
    }
    EXPECT_EQ(FolderNames(folder_), before);  // no new file, no temporary file left
}

// The list is spelled out in full, so a rate that is added, dropped or reordered for stereo fails
// the case that uses it.
constexpr const char* kStereoBitRates =
    "bit rate 8 kbit/s is not offered for stereo (offered: 16, 18, 20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, "
    "224, 256, 320 kbit/s)";

// Bit rates show how the status is chosen. 500 and 100 are refused as option values with status 2,
// whatever the source. 8 is a valid value for mono, so it is refused only against the stereo
// source, with status 1. To add a case, give it a name that is unique and name in output a file
// that the run would have written, or "" if there is none.
INSTANTIATE_TEST_SUITE_P(
    Cli, UserError,
    ::testing::Values(
        ErrorCase{"MissingInput",
                  {"export", "@missing.wav", "@out.mp3"},
                  "missing.wav: No such file or directory",
                  "out.mp3",
                  1},
        ErrorCase{"FolderAsInput", {"export", "@folder.wav", "@out.mp3"}, "need a folder as the output", "out.mp3", 2},
        ErrorCase{
            "NotASoundFile", {"export", "@text.wav", "@out.mp3"}, "not a sound file libsndfile can read", "out.mp3", 1},
        ErrorCase{"ImportOfNonMp3", {"import", "@noise.mp3", "@out.wav"}, "noise.mp3: not an MP3 file", "out.wav", 1},
        ErrorCase{"InfoOfNonMp3", {"info", "@text.wav"}, "not an MP3 file", "", 1},
        ErrorCase{"TagOfNonMp3", {"tag", "@noise.mp3", "--title", "x"}, "not an MP3 file", "", 1},
        ErrorCase{
            "ImportOfMissingFile", {"import", "@missing.mp3", "@out.wav"}, "No such file or directory", "out.wav", 1},
        ErrorCase{"Surround",
                  {"export", "-y", "@surround.wav", "@out.mp3"},
                  "surround.wav: Export Surround MP3 file is not supported!",
                  "out.mp3",
                  1},
        ErrorCase{"BitRateNotOffered",
                  {"export", "@stereo.wav", "@out.mp3", "--bitrate", "500"},
                  "--bitrate: 500 is not a bit rate; allowed: 8 to 320 kbit/s",
                  "out.mp3",
                  2},
        ErrorCase{"MonoOnlyBitRateInStereo",
                  {"export", "@stereo.wav", "@out.mp3", "--bitrate", "8"},
                  kStereoBitRates,
                  "out.mp3",
                  1},
        ErrorCase{
            "SampleRateNotOffered",
            {"export", "@stereo.wav", "@out.mp3", "--bitrate", "128", "--samplerate", "8000"},
            "sample rate 8000 Hz is not offered at 128 kbit/s stereo (offered: 32.000 kHz, 44.100 kHz, 48.000 kHz)",
            "out.mp3",
            1},
        ErrorCase{"SampleRateInHighQualityMode",
                  {"export", "@stereo.wav", "@out.mp3", "--hq", "--samplerate", "32000"},
                  "cannot be chosen in high quality mode",
                  "out.mp3",
                  1},
        ErrorCase{"UnknownOutputType",
                  {"import", "@good.mp3", "@out.ogg"},
                  "unknown sound file type (use .wav, .flac or .aiff)",
                  "out.ogg",
                  1},
        ErrorCase{"FloatInFlac",
                  {"import", "@good.mp3", "@out.flac", "--format", "float"},
                  "FLAC holds s16 or s24",
                  "out.flac",
                  1},
        ErrorCase{"StartPastTheEnd",
                  {"import", "-y", "@good.mp3", "@out.wav", "--start", "1000000"},
                  "is past the end (22050 frames)",
                  "out.wav",
                  1},
        ErrorCase{"TrackTooLarge",
                  {"export", "@stereo.wav", "@out.mp3", "--track", "300"},
                  "--track: 300 is not a track number; allowed: 1 to 255, with its total as 3/12",
                  "out.mp3",
                  2},
        ErrorCase{"BitRateNoSourceIsOffered",
                  {"export", "@stereo.wav", "@out.mp3", "--bitrate", "100"},
                  "--bitrate: 100 is not a bit rate; allowed: 8 (mono only), 16, 18, 20, 24, 32,",
                  "out.mp3",
                  2},
        ErrorCase{"BitRateNoSourceIsOfferedInSettings",
                  {"settings", "--bitrate", "100"},
                  "--bitrate: 100 is not a bit rate; allowed: 8 (mono only), 16,",
                  "",
                  2},
        ErrorCase{"GenreNumberBeyondTheListInSettings",
                  {"settings", "--genre", "148"},
                  "--genre: 148 is not a genre number of ID3v1's list; allowed: 0 to 147",
                  "",
                  2},
        ErrorCase{"GenreNumberBeyondTheList",
                  {"tag", "@good.mp3", "--genre", "200"},
                  "--genre: 200 is not a genre number of ID3v1's list; allowed: 0 to 147",
                  "",
                  2},
        ErrorCase{"GenreNumberBeyondTheListInExport",
                  {"export", "@stereo.wav", "@out.mp3", "--genre", "148"},
                  "--genre: 148 is not a genre number of ID3v1's list; allowed: 0 to 147",
                  "out.mp3",
                  2},
        ErrorCase{"TagWithoutFields", {"tag", "@good.mp3"}, "nothing to write", "", 2},
        ErrorCase{"OutputInAMissingFolder",
                  {"export", "@stereo.wav", "@missing/x.mp3"},
                  "missing/x.mp3: no such folder",
                  "",
                  2},
        ErrorCase{
            "ImportIntoAMissingFolder", {"import", "@good.mp3", "@missing/deeper/x.wav"}, "no such folder", "", 2},
        ErrorCase{
            "OutputUnderAFile", {"export", "-y", "@stereo.wav", "@good.mp3/x.mp3"}, "good.mp3 is not a folder", "", 2},
        ErrorCase{"OutputIsTheInput", {"export", "@stereo.wav", "@stereo.wav"}, "is one of the inputs", "", 2},
        ErrorCase{"ModuleMissing", {"--module", "@none.so", "module"}, "none.so", "", 1},
        ErrorCase{"UnknownOption", {"export", "@stereo.wav", "@out.mp3", "--bogus"}, "--bogus", "out.mp3", 2}),
    CaseName());

using BrokenSettingsView = CliTest;

// A module whose settings template is spoilt in its file: the error says why the substitute host could not
// build the view.
TEST_F(BrokenSettingsView, TellsTheUIServicesReason) {
    // The test relies on the settings template being stored as plain text in the module's file. If
    // it were compressed or its opening tag written differently, the assertions below would stop
    // the test before anything is spoilt.
    const std::string module = ReadFileBytes(MP3_MODULE_PATH);
    const std::string opening = "<template name=\"AudioCodecSettings\">";
    const size_t templateStart = module.find(opening);
    ASSERT_NE(templateStart, std::string::npos);
    const size_t bodyStart = templateStart + opening.size();
    const size_t bodyEnd = module.find("</template>", bodyStart);
    ASSERT_NE(bodyEnd, std::string::npos);
    // Both replacements are as long as the bytes they cover: the new name differs in its last
    // letter, and the emptied body is filled with spaces. A change of length would shift
    // everything behind it in the shared library, and loading could then fail for another reason
    // than the one tested.
    const struct {
        const char* name;
        size_t at;
        std::string bytes;  // written over the module's bytes at `at`
        const char* reason;
    } cases[] = {
        {"template renamed", templateStart, "<template name=\"AudioCodecSettingX\">",
         "no loaded UI description has the template \"AudioCodecSettings\""},
        {"template emptied", bodyStart, std::string(bodyEnd - bodyStart, ' '),
         "template \"AudioCodecSettings\" has no controls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the renamed template is intact again when the
        // body is blanked.
        std::string spoilt = module;
        spoilt.replace(c.at, c.bytes.size(), c.bytes);
        const std::string path = PathOf(std::string(c.name) + ".so");
        WriteFileBytes(path, spoilt);
        ProgramRun run;
        run.args = {"--module", path, "settings"};
        const ProgramResult result = RunProgram(run);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(std::string("the module's settings view could not be built: ") + c.reason),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

using Unreadable = CliTest;

TEST_F(Unreadable, InputIsToldInTheSystemsWords) {
    // Permission bits do not stop root from reading, so the export would succeed and the test
    // would fail for no fault of the program.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string locked = MakeTone("locked.wav", 1, 8000, 0.1);
    // Done after the tone is written, since mode 0 denies its owner access as well.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const ProgramResult result = Run({"export", locked, PathOf("out.mp3")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("locked.wav: Permission denied"), std::string::npos) << result.err;
    EXPECT_FALSE(FileExists(PathOf("out.mp3")));
}

using FailingWrite = CliTest;

// A write the system refuses (here a file size limit) fails the conversion and leaves the old file.
TEST_F(FailingWrite, ExportAndImportLeaveNoPartialFile) {
    // Made without a size limit, because the two import cases need a whole MP3 as their input.
    const std::string tone = MakeTone("long.wav", 2, 44100, 10.0);
    ASSERT_EQ(Run({"export", tone, PathOf("long.mp3")}).exitCode, 0);
    const struct {
        std::vector<std::string> args;
        const char* output;
    } cases[] = {{{"export", "-y", tone, PathOf("target.mp3")}, "target.mp3"},
                 {{"import", "-y", PathOf("long.mp3"), PathOf("target.wav")}, "target.wav"},
                 // Written on a thread of its own beside the decoder's workers.
                 {{"import", "-y", "--threads", "4", PathOf("long.mp3"), PathOf("target.wav")}, "target.wav"}};
    for (const auto& c : cases) {
        // Restored for each case, since two of them share target.wav. The -y in their arguments
        // allows the replacement, so the run gets as far as writing.
        WriteFileBytes(PathOf(c.output), kOldContent);
        const std::vector<std::string> before = FolderNames(folder_);
        ProgramRun run;
        run.args = c.args;
        // Small enough to be hit in the middle of the output: over 10 s it leaves room for 48
        // kbit/s, while the decoded tone takes 10 * 44100 * 2 * 2 = 1764000 bytes even at two
        // bytes a sample.
        run.fileSizeLimitBytes = 60000;
        const ProgramResult result = Run(run);
        EXPECT_EQ(result.exitCode, 1) << c.output;
        // The message has to name the file the user asked for, not a temporary one, and "File too
        // large" is the system's text for EFBIG, the error of a write beyond the limit.
        EXPECT_NE(result.err.find("cannot write " + PathOf(c.output) + ": File too large"), std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(ReadFileBytes(PathOf(c.output)), kOldContent);
        EXPECT_EQ(FolderNames(folder_), before);
    }
}

// A full disk, on a small file system of its own (needs the right to mount one).
TEST_F(FailingWrite, FullDiskIsToldInWords) {
    const std::string tone = MakeTone("long.wav", 2, 44100, 10.0);
    const std::string disk = PathOf("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    // 64 KiB for 10 s of sound is about 52 kbit/s, so the disk fills up before an export at a
    // higher rate is done. Where mounting is refused, the test is skipped instead of failing.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no right to mount a file system";
    const ProgramResult result = Run({"export", tone, disk + "/out.mp3"});
    // Listed while the file system is still mounted: unmounting discards what a tmpfs holds, and
    // the bare folder would look empty even if a partial file had been left.
    const std::vector<std::string> left = FolderNames(disk);
    umount(disk.c_str());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_TRUE(left.empty());
}

// The parameter is the number of the signal to send.
class Interruption : public CliTest, public ::testing::WithParamInterface<int> {};

// Ctrl-C or SIGTERM in the middle of an export: no partial file, the existing one untouched.
TEST_P(Interruption, LeavesNoPartialFileAndTheOldOneAsItWas) {
    const int signal = GetParam();
    const std::string tone = MakeTone("long.wav", 2, 44100, 180.0);
    WriteFileBytes(PathOf("out.mp3"), kOldContent);
    const std::vector<std::string> before = FolderNames(folder_);
    // Becomes true when kill reports success. It tells a run that was really interrupted from one
    // that ended, or failed, before the signal could be sent.
    bool signalled = false;
    ProgramRun run;
    // Resampled, which takes its time whatever threads the writer encodes on.
    run.args = {"export", "-y", tone, PathOf("out.mp3"), "--samplerate", "48000"};
    run.whileRunning = [&](pid_t child) {
        // Wait until the output is open, so the export is under way.
        auto writing = [&] {
            // A file the child holds open in the scratch folder that is neither the input nor
            // out.mp3 is taken for the output being written. The slash after the folder keeps a
            // neighbouring folder whose name merely begins the same from matching.
            for (const std::string& path : OpenFilePaths(child)) {
                if (path.rfind(folder_ + "/", 0) == 0 && path != tone && path != PathOf("out.mp3")) return true;
            }
            return false;
        };
        // Polls every 5 ms for at most 2000 rounds, at least 10 s in all, so a child that never
        // opens its output cannot hang the test.
        for (int i = 0; i < 2000 && !signalled; ++i) {
            if (writing()) {
                // The file may have been opened a moment ago, so a little more time lets the
                // export get past that point before it is stopped.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                signalled = kill(child, signal) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const ProgramResult result = Run(run);
    std::vector<std::string> after = FolderNames(folder_);
    // The run may create this file, and it is no part of the export. It is dropped from the later
    // listing alone, so the earlier one must not contain it.
    std::erase(after, "preferences.json");
    // Checked first and fatally, since the status, message and files of a run that got no signal
    // say nothing about interruption.
    ASSERT_TRUE(signalled) << "the export finished or never started: " << result.err;
    // The shell's convention for a program ended by a signal: 128 + 2 = 130 for SIGINT and 128 +
    // 15 = 143 for SIGTERM.
    EXPECT_EQ(result.exitCode, 128 + signal);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(PathOf("out.mp3")), kOldContent);
    EXPECT_EQ(after, before);
}

// The last argument names the tests. A third signal would also be called SIGTERM here, and
// GoogleTest rejects duplicate names, so extend the lambda together with the values.
INSTANTIATE_TEST_SUITE_P(Cli, Interruption, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& testCase) { return testCase.param == SIGINT ? "SIGINT" : "SIGTERM"; });

}  // namespace
}  // namespace cli_test
