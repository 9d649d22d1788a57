// Where mp3host reads and writes: pipes and FIFOs, folder trees, symbolic and hard links, damaged input,
// interrupted waits, and resampled lengths.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder`, as paths relative to it, sorted.
std::vector<std::string> TreeNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(folder, code))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class Streams : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        MakeTone("a.wav", 2, 44100, 0.3);
        RunOk({"export", PathOf("a.wav"), PathOf("a.mp3")});
    }
    // A shell line with @x for the scratch folder's x and MP3HOST for the program on the built module.
    std::string Resolved(std::string line) const {
        for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at))
            line.replace(at, 1, folder_ + "/");
        const std::string program = std::string(MP3HOST_PATH) + " --module " + MP3_MODULE_PATH;
        for (size_t at = line.find("MP3HOST"); at != std::string::npos; at = line.find("MP3HOST", at))
            line.replace(at, 7, program);
        return line;
    }
    int64_t Mp3FrameCount(const std::string& path) const {
        const std::string count = InfoValue(RunOk({"info", "--attributes", path}).out, "MediaFrameCount");
        return count.empty() ? -1 : std::stoll(count);
    }
};

struct PipeCase {
    const char* name;
    const char* line;    // run by the shell
    const char* output;  // the file made
    int64_t frames;
};
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name << ": " << c.line; }

class Pipes : public Streams, public ::testing::WithParamInterface<PipeCase> {};

// "-" is standard input or output; pipes and FIFOs are read once, to their end, and nothing else is written there.
TEST_P(Pipes, CarryWholeFiles) {
    const PipeCase& c = GetParam();
    ASSERT_EQ(Shell(Resolved(c.line) + " 2>" + PathOf("err.txt") + " && echo ok"), "ok\n")
        << ReadFileBytes(PathOf("err.txt"));
    const std::string output = PathOf(c.output);
    if (fs::path(output).extension() == ".mp3") EXPECT_EQ(Mp3FrameCount(output), c.frames);
    else EXPECT_EQ(ProbeSound(output).frameCount, c.frames);
    EXPECT_EQ(ReadFileBytes(PathOf("err.txt")).find("mp3host:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Pipes,
    ::testing::Values(
        PipeCase{"ExportStandardInToStandardOut", "cat @a.wav | MP3HOST export - - > @out.mp3", "out.mp3", 13230},
        PipeCase{"ImportStandardInToStandardOut", "cat @a.mp3 | MP3HOST import - - > @out.wav", "out.wav", 13230},
        PipeCase{"ImportToFlacOnStandardOut", "cat @a.mp3 | MP3HOST import --type flac - - > @out.flac", "out.flac",
                 13230},
        // A file as standard input: every opening of the input reads it from its start.
        PipeCase{"ExportFromAFileAsStandardIn", "MP3HOST export - - < @a.wav > @out.mp3", "out.mp3", 13230},
        PipeCase{"ImportFromAFileAsStandardIn", "MP3HOST -q import - @out.wav < @a.mp3", "out.wav", 13230},
        PipeCase{"ImportFromDevStdin", "cat @a.mp3 | MP3HOST -q import /dev/stdin @out.wav", "out.wav", 13230},
        PipeCase{"ExportFromAFifo", "mkfifo @in.wav && (cat @a.wav > @in.wav &) && MP3HOST -q export @in.wav @out.mp3",
                 "out.mp3", 13230}),
    CaseName());

// A FIFO nobody writes to: the wait for a writer ends on SIGTERM, and nothing is left behind.
TEST_F(Streams, WaitingForAFifoEndsOnASignal) {
    ASSERT_EQ(mkfifo(PathOf("silent.wav").c_str(), 0644), 0);
    const std::vector<std::string> before = FolderNames(folder_);
    ProgramRun run;
    run.args = {"export", PathOf("silent.wav"), PathOf("out.mp3")};
    std::chrono::steady_clock::time_point signalled;
    run.whileRunning = [&](pid_t child) {
        const auto waiting = [&] {
            if (!CatchesSignal(child, SIGTERM)) return false;
            const std::vector<std::string> paths = OpenFilePaths(child);
            return std::find(paths.begin(), paths.end(), PathOf("silent.wav")) != paths.end();
        };
        EXPECT_TRUE(WaitUntil([&] { return HasEnded(child) || waiting(); })) << "never waited for a writer";
        signalled = std::chrono::steady_clock::now();
        kill(child, SIGTERM);
    };
    const ProgramResult result = Run(run);
    // Bounded from the signal on, so that a slow start under load does not count.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err;
    EXPECT_EQ(FolderNames(folder_), before);
}

// Killed outright while writing (no chance to clean up): the output had no name yet, so nothing is left.
TEST_F(Streams, KilledConversionLeavesNothingBehind) {
    const std::string tone = MakeTone("long.wav", 2, 44100, 120.0);
    const std::vector<std::string> before = FolderNames(folder_);
    bool killed = false;
    ProgramRun run;
    run.args = {"export", tone, PathOf("out.mp3"), "--samplerate", "48000"};
    run.whileRunning = [&](pid_t child) {
        for (int i = 0; i < 4000 && !killed; ++i) {
            for (const std::string& path : OpenFilePaths(child))
                if (path.rfind(folder_ + "/", 0) == 0 && path != tone) killed = kill(child, SIGKILL) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    const ProgramResult result = Run(run);
    ASSERT_TRUE(killed) << result.err;
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(FolderNames(folder_), before);
}

struct FolderCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    const char* outputFolder;
    std::vector<std::string> made;  // the files in it afterwards
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Folders : public Streams, public ::testing::WithParamInterface<FolderCase> {};

// An input folder converts its whole tree (the files of the type, no hidden ones), mirrored into the output folder.
TEST_P(Folders, MirrorTheirTree) {
    const FolderCase& c = GetParam();
    for (const char* folder : {"batch", "batch/sub", "batch/sub/deeper", "mp3s", "mp3s/inner"})
        ASSERT_EQ(mkdir(PathOf(folder).c_str(), 0755), 0);
    MakeTone("batch/one.wav", 1, 22050, 0.2);
    MakeTone("batch/sub/two.wav", 2, 44100, 0.2);
    MakeConverted(MakeTone("three.wav", 2, 48000, 0.2), "batch/sub/deeper/three.flac");
    MakeTone("batch/.hidden.wav", 1, 8000, 0.1);
    WriteFileBytes(PathOf("batch/notes.txt"), "not sound");
    RunOk({"export", PathOf("a.wav"), PathOf("mp3s/inner/x.mp3")});
    fs::copy_file(PathOf("a.mp3"), PathOf("mp3s/y.mp3"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    RunOk(args);
    EXPECT_EQ(TreeNames(PathOf(c.outputFolder)), c.made);
}

INSTANTIATE_TEST_SUITE_P(Cli, Folders,
                         ::testing::Values(FolderCase{"ExportTree",
                                                      {"export", "@batch", "@out"},
                                                      "out",
                                                      {"one.mp3", "sub/deeper/three.mp3", "sub/two.mp3"}},
                                           FolderCase{"ExportTreeAndAFile",
                                                      {"export", "@batch/sub", "@a.wav", "@out/"},
                                                      "out",
                                                      {"a.mp3", "deeper/three.mp3", "two.mp3"}},
                                           FolderCase{"FilesIntoANewFolder",
                                                      {"export", "@a.wav", "@batch/one.wav", "@new/deeper"},
                                                      "new/deeper",
                                                      {"a.mp3", "one.mp3"}},
                                           FolderCase{"ImportTree",
                                                      {"import", "@mp3s", "@decoded", "--type", "flac"},
                                                      "decoded",
                                                      {"inner/x.flac", "y.flac"}}),
                         CaseName());

// A tree of more files than the process may open at once converts: inputs are looked at one by one and opened
// again for their conversion.
TEST_F(Streams, ATreeLargerThanTheDescriptorLimitConverts) {
    constexpr int kFileCount = 80;
    ASSERT_EQ(mkdir(PathOf("many").c_str(), 0755), 0);
    for (int i = 0; i < kFileCount; ++i) MakeTone("many/t" + std::to_string(i) + ".wav", 1, 8000, 0.05, i);
    for (const char* command : {"export", "import"}) {
        ProgramRun run;
        run.args = {"-q",
                    "-j",
                    "4",
                    command,
                    PathOf(std::string(command) == "export" ? "many" : "many-mp3"),
                    PathOf(std::string(command) == "export" ? "many-mp3" : "many-wav")};
        run.openFileLimit = 48;
        const ProgramResult result = Run(run);
        EXPECT_EQ(result.exitCode, 0) << command << ": " << result.err;
    }
    EXPECT_EQ(TreeNames(PathOf("many-wav")).size(), size_t(kFileCount));
}

struct LinkCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    const char* link;               // stays a symbolic link to `target`
    const char* target;             // ends as an MP3 (with a tag when `tagged`)
    bool tagged;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Links : public Streams, public ::testing::WithParamInterface<LinkCase> {};

// A symbolic link is written through: the file it points at changes, the link stays.
TEST_P(Links, AreWrittenThrough) {
    const LinkCase& c = GetParam();
    fs::copy_file(PathOf("a.mp3"), PathOf("real.mp3"));
    fs::create_symlink("real.mp3", PathOf("link.mp3"));
    fs::create_symlink("missing.mp3", PathOf("dangling.mp3"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    RunOk(args);
    EXPECT_TRUE(fs::is_symlink(PathOf(c.link)));
    EXPECT_EQ(fs::read_symlink(PathOf(c.link)).string(), c.target);
    const std::string bytes = ReadFileBytes(PathOf(c.target));
    EXPECT_EQ(Mp3FrameCount(PathOf(c.target)), 13230);
    EXPECT_EQ(bytes.substr(bytes.size() - 128, 3) == "TAG", c.tagged);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Links,
    ::testing::Values(
        LinkCase{"ExportOverALink", {"export", "-y", "@a.wav", "@link.mp3"}, "link.mp3", "real.mp3", false},
        LinkCase{"ExportToADanglingLink", {"export", "@a.wav", "@dangling.mp3"}, "dangling.mp3", "missing.mp3", false},
        LinkCase{"TagThroughALink", {"tag", "@link.mp3", "--title", "T"}, "link.mp3", "real.mp3", true}),
    CaseName());

// A file with two names is tagged in place: both names see the tag, and they stay one file.
TEST_F(Streams, TagOfAHardLinkedFileChangesItInPlace) {
    ASSERT_EQ(link(PathOf("a.mp3").c_str(), PathOf("second.mp3").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(PathOf("a.mp3").c_str(), &before), 0);
    RunOk({"tag", PathOf("second.mp3"), "--title", "Both"});
    struct stat after {
    }, other{};
    ASSERT_EQ(stat(PathOf("a.mp3").c_str(), &after), 0);
    ASSERT_EQ(stat(PathOf("second.mp3").c_str(), &other), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(other.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(InfoValue(RunOk({"info", "--attributes", PathOf("a.mp3")}).out, "MediaTrackTitle"), "Both");
}

// An ID3v2 tag is rewritten with the whole file: a file with two names is refused then, and stays as it was.
TEST_F(Streams, ID3v2TagOfAHardLinkedFileIsRefused) {
    std::string withID3v2 = "ID3\x04";
    withID3v2.append(6, '\0');  // an empty 2.4 tag in front of the audio
    WriteFileBytes(PathOf("v2.mp3"), withID3v2 + ReadFileBytes(PathOf("a.mp3")));
    const struct {
        const char* file;
        bool addID3v2;
    } cases[] = {{"a.mp3", true}, {"v2.mp3", false}};
    for (const auto& c : cases) {
        const std::string path = PathOf(c.file), before = ReadFileBytes(path);
        ASSERT_EQ(link(path.c_str(), (path + ".link").c_str()), 0);
        std::vector<std::string> args = {"tag", path, "--title", "New"};
        if (c.addID3v2) args.push_back("--id3v2");
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << c.file;
        EXPECT_NE(result.err.find("hard links"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(path), before) << c.file;
    }
}

struct DamageCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x; @bad.mp3 is the damaged file
    bool strict;
    int exitCode;
    const char* told;
    const char* output;  // made only when the run succeeds ("" for none)
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name << ": " << Quoted(c.args); }

class Damage : public Streams, public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        Streams::SetUp();
        RunOk({"export", MakeTone("long.wav", 2, 44100, 2.0), PathOf("long.mp3")});
        const std::string whole = ReadFileBytes(PathOf("long.mp3"));
        WriteFileBytes(PathOf("cut.mp3"), whole.substr(0, whole.size() - 200));
        WriteFileBytes(PathOf("junk.mp3"),
                       whole.substr(0, whole.size() / 2) + std::string(700, '\x11') + whole.substr(whole.size() / 2));
    }
};

// A damaged or truncated input gives what can be read with a warning; --strict makes it a failure.
TEST_P(Damage, IsToldAndFailsOnlyWhenStrict) {
    const DamageCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    if (c.strict) args.insert(args.begin(), "--strict");
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    if (*c.output) {
        EXPECT_EQ(FileExists(PathOf(c.output)), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_GT(ProbeSound(PathOf(c.output)).frameCount, 44100);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Damage,
    ::testing::Values(
        DamageCase{"TruncatedImport", {"import", "@cut.mp3", "@out.wav"}, false, 0, "warning: ", "out.wav"},
        DamageCase{"TruncatedImportStrict",
                   {"import", "@cut.mp3", "@out.wav"},
                   true,
                   1,
                   "truncated (the last frame is cut short)",
                   "out.wav"},
        DamageCase{"DamagedImport", {"import", "@junk.mp3", "@out.wav"}, false, 0, "damaged (700 bytes", "out.wav"},
        DamageCase{"TruncatedInfo", {"info", "@cut.mp3"}, false, 0, "truncated", ""},
        DamageCase{"DamagedInfoStrict", {"info", "@junk.mp3"}, true, 1, "damaged", ""}),
    CaseName());

struct ShortSourceCase {
    const char* name;
    const char* make;    // a shell line that makes the source, a second of 16-bit stereo at 44100 Hz
    const char* source;  // the file it makes
    int64_t keptFrames;  // the frames left of it, and half of the next (0: all)
    bool piped;          // read from standard input through a pipe
};
void PrintTo(const ShortSourceCase& c, std::ostream* os) { *os << c.name << ": " << c.make; }

class ShortSources : public Streams, public ::testing::WithParamInterface<ShortSourceCase> {};

// A WAV or AIFF that ends before the frames its header declares gives what it holds with a warning, and with
// --strict fails leaving nothing; the lengths a program writing to a pipe puts there are no length.
TEST_P(ShortSources, AreToldWhereTheHeaderHasALength) {
    const ShortSourceCase& c = GetParam();
    ASSERT_EQ(Shell(Resolved(c.make) + " 2>/dev/null && echo ok"), "ok\n");
    int64_t frames = 44100;
    if (c.keptFrames > 0) {
        const std::string whole = ReadFileBytes(PathOf(c.source));
        const size_t headBytes = whole.size() - size_t(frames) * 4;
        WriteFileBytes(PathOf(c.source), whole.substr(0, headBytes + size_t(c.keptFrames) * 4 + 2));
        frames = c.keptFrames;
    }
    const std::string told = std::string(c.piped ? "standard input" : PathOf(c.source)) +
                             ": truncated (the file ends after " + std::to_string(frames) + " of 44100 frames); ";
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "without --strict");
        const std::string output = PathOf("out.mp3");
        std::remove(output.c_str());
        const std::string source = std::string("@") + c.source;
        std::string line = c.piped ? "cat " + source + " | MP3HOST -q " : "MP3HOST -q ";
        if (strict) line += "--strict ";
        line += "export " + (c.piped ? std::string("-") : source) + " @out.mp3 2>@err.txt; echo $?";
        const std::string status = Shell(Resolved(line));
        const std::string err = ReadFileBytes(PathOf("err.txt"));
        const bool failed = strict && c.keptFrames > 0;
        EXPECT_EQ(status, failed ? "1\n" : "0\n") << err;
        if (c.keptFrames == 0) {
            EXPECT_EQ(err, "");
        } else {
            const std::string end = strict ? "nothing written (--strict)" : "exported what could be read";
            EXPECT_NE(err.find(told + end), std::string::npos) << err;
        }
        ASSERT_EQ(FileExists(output), !failed);
        if (!failed) {
            EXPECT_EQ(Mp3FrameCount(output), frames);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ShortSources,
    ::testing::Values(
        ShortSourceCase{"CutWav", "sox -n -r 44100 -c 2 -b 16 @in.wav synth 1 sine 440", "in.wav", 20000, false},
        ShortSourceCase{"CutWavThroughAPipe", "sox -n -r 44100 -c 2 -b 16 @in.wav synth 1 sine 440", "in.wav", 20000,
                        true},
        ShortSourceCase{"CutAiff", "sox -n -r 44100 -c 2 -b 16 @in.aiff synth 1 sine 440", "in.aiff", 20000, false},
        ShortSourceCase{"WholeWav", "sox -n -r 44100 -c 2 -b 16 @in.wav synth 1 sine 440", "in.wav", 0, false},
        ShortSourceCase{"WholeAiff", "sox -n -r 44100 -c 2 -b 16 @in.aiff synth 1 sine 440", "in.aiff", 0, false},
        // What these programs write to a pipe, whose header they cannot go back to.
        ShortSourceCase{"SoxPipeWav", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 > @in.wav", "in.wav", 0,
                        true},
        ShortSourceCase{"SoxPipeAiff", "sox -n -r 44100 -c 2 -b 16 -t aiff - synth 1 sine 440 > @in.aiff", "in.aiff", 0,
                        true},
        ShortSourceCase{"FfmpegPipeWav", "ffmpeg -v error -f lavfi -i sine=d=1 -ac 2 -f wav - > @in.wav", "in.wav", 0,
                        true},
        ShortSourceCase{"FfmpegPipeAiff", "ffmpeg -v error -f lavfi -i sine=d=1 -ac 2 -f aiff - > @in.aiff", "in.aiff",
                        0, true}),
    CaseName());

// Whole files made by this module and by lame are not taken for damaged ones.
TEST_F(Streams, WholeFilesAreNotDamaged) {
    ASSERT_EQ(Shell("lame -S -b 96 '" + PathOf("a.wav") + "' '" + PathOf("lame.mp3") + "' 2>/dev/null && echo ok"),
              "ok\n");
    ASSERT_EQ(Shell("lame -S -V 2 --add-id3v2 --tt Title '" + PathOf("a.wav") + "' '" + PathOf("vbr.mp3") +
                    "' 2>/dev/null && echo ok"),
              "ok\n");
    // Tags other programs append after the audio: an APEv2 tag (footer only) and a Lyrics3v2 block, then ID3v1.
    std::string ape = "APETAGEX";
    ape += std::string("\xd0\x07\x00\x00\x20\x00\x00\x00", 8) + std::string(16, '\0');
    const std::string lyrics = "LYRICSBEGININD0000210";
    WriteFileBytes(PathOf("tags.mp3"), ReadFileBytes(PathOf("a.mp3")) + ape + lyrics + "000021LYRICS200");
    RunOk({"tag", PathOf("tags.mp3"), "--title", "Tail"});
    for (const char* name : {"a.mp3", "lame.mp3", "vbr.mp3", "tags.mp3"}) {
        const ProgramResult result = RunOk({"--strict", "import", PathOf(name), PathOf(std::string(name) + ".wav")});
        EXPECT_EQ(result.err, "") << name;
    }
    EXPECT_NE(InfoValue(RunOk({"info", PathOf("vbr.mp3")}).out, "bit rate").find("VBR"), std::string::npos);
}

// A preference file that cannot be written fails the run with the reason.
TEST_F(Streams, FailedPreferencesSaveFails) {
    const ProgramResult result = Run({"--prefs", "/proc/mp3host-nowhere/preferences.json", "settings"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write in /proc/mp3host-nowhere"), std::string::npos) << result.err;
}

struct ResampleCase {
    int channelCount, fromRate;
    int64_t frames;
    std::vector<std::string> options;  // the settings that give the other rate
    int toRate;
};
void PrintTo(const ResampleCase& c, std::ostream* os) {
    *os << c.channelCount << " ch " << c.fromRate << " Hz to " << c.toRate << " Hz: " << Quoted(c.options);
}

class Resampling : public Streams, public ::testing::WithParamInterface<ResampleCase> {};

// A resampled export imports with exactly round(N x out / in) frames.
TEST_P(Resampling, GivesTheExactLength) {
    const ResampleCase& c = GetParam();
    const std::string input = MakeTone("in.wav", c.channelCount, c.fromRate, double(c.frames) / c.fromRate);
    std::vector<std::string> args = {"export", input, PathOf("out.mp3")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunOk(args);
    const int64_t expected = (c.frames * c.toRate + c.fromRate / 2) / c.fromRate;
    EXPECT_EQ(Mp3FrameCount(PathOf("out.mp3")), expected);
    RunOk({"import", PathOf("out.mp3"), PathOf("back.wav")});
    EXPECT_EQ(ProbeSound(PathOf("back.wav")).frameCount, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Resampling,
    ::testing::Values(ResampleCase{2, 48000, 120000, {"--samplerate", "44100"}, 44100},
                      ResampleCase{2, 44100, 264600, {"--samplerate", "48000"}, 48000},
                      ResampleCase{1, 8000, 8001, {"--bitrate", "128"}, 32000},
                      ResampleCase{1, 22050, 30011, {"--bitrate", "40", "--samplerate", "24000"}, 24000},
                      ResampleCase{1, 11025, 12345, {"--bitrate", "8", "--samplerate", "8000"}, 8000},
                      ResampleCase{2, 44100, 44101, {"--samplerate", "32000"}, 32000}),
    [](const auto& testCase) {
        return std::to_string(testCase.param.fromRate) + "To" + std::to_string(testCase.param.toRate) + "Frames" +
               std::to_string(testCase.param.frames);
    });

}  // namespace
}  // namespace cli_test

namespace cli_test {
namespace {

struct ReadFaultCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the scratch folder's x
    const char* faulty;             // the file whose reads fail
    long offset;                    // from this offset on
    const char* output;             // must not appear
};
void PrintTo(const ReadFaultCase& c, std::ostream* os) {
    *os << c.name << ": " << Quoted(c.args) << ", reads of " << c.faulty << " fail from " << c.offset;
}

class ReadFaults : public Streams, public ::testing::WithParamInterface<ReadFaultCase> {};

// A read that fails part-way through an input is noticed, told, and leaves no output.
TEST_P(ReadFaults, FailTheRunAndLeaveNoOutput) {
    const ReadFaultCase& c = GetParam();
    RunOk({"export", MakeTone("long.wav", 2, 44100, 3.0), PathOf("long.mp3")});
    ProgramRun run;
    for (const std::string& arg : c.args) run.args.push_back(arg[0] == '@' ? PathOf(arg.substr(1)) : arg);
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.environment = {{"LD_PRELOAD", MP3_READ_FAULT_SHIM},
                       {"MP3HOST_FAULT_PATH", PathOf(c.faulty)},
                       {"MP3HOST_FAULT_OFFSET", std::to_string(c.offset)},
                       // The shim comes before the sanitizer runtime in a sanitizer build.
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    const std::vector<std::string> before = FolderNames(folder_);
    const ProgramResult result = Run(run);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(FileExists(PathOf(c.output)));
    EXPECT_EQ(FolderNames(folder_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ReadFaults,
    ::testing::Values(ReadFaultCase{"Import", {"import", "@long.mp3", "@out.wav"}, "long.mp3", 20000, "out.wav"},
                      ReadFaultCase{
                          "ImportOfTheEnd", {"import", "@long.mp3", "@out.wav"}, "long.mp3", 40000, "out.wav"},
                      ReadFaultCase{"Export", {"export", "@long.wav", "@out.mp3"}, "long.wav", 300000, "out.mp3"}),
    CaseName());

}  // namespace
}  // namespace cli_test
