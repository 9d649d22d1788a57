// mp3host gain against Debian's loudgain on the same lame and FFmpeg files, the frames it writes read back by
// ffprobe and the id3v2 tool, and the audio bytes compared before and after.
//
// loudgain decodes with FFmpeg, which trims the LAME tag's delay and padding as the module's gapless import
// does (the short files below would differ by about 0.1 dB otherwise), but it converts to 16-bit integers
// first, which clips a decode beyond full scale, and it reports true peaks only. So its values are the
// reference for files that stay below full scale, its peaks for --true-peak; sample peaks are compared with
// FFmpeg's own float decode (astats).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Json = nlohmann::json;

// What loudgain -O prints for one file, or "Album".
struct LoudgainRow {
    // truePeak is a linear amplitude, since the tests hold it directly against the JSON's
    // track_peak; the loudness is in LUFS and the gain in dB.
    double loudnessLufs = 0, truePeak = 0, gainDb = 0;
};

// Runs loudgain inside the folder, so each row is keyed by the name exactly as passed in,
// subfolder included. -a treats all the names as one album and adds the "Album" row; the names go
// into single quotes and so must not contain one.
std::map<std::string, LoudgainRow> Loudgain(const std::string& folder, const std::vector<std::string>& names) {
    std::string command = "cd '" + folder + "' && loudgain -q -a -O";
    for (const std::string& name : names) command += " '" + name + "'";
    std::istringstream lines(Shell(command + " 2>/dev/null"));
    std::map<std::string, LoudgainRow> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        // Skips the heading row and any line too short for cells[8] below.
        if (cells.size() < 9 || cells[0] == "File") continue;
        // atof stops at the first character that is no part of a number, so a unit after the value
        // does no harm: "-5.20 dB" gives -5.2.
        rows[cells[0]] = {std::atof(cells[1].c_str()), std::atof(cells[3].c_str()), std::atof(cells[8].c_str())};
    }
    return rows;
}

// The sample peak of FFmpeg's float decode (trimmed as ours), linear.
double FfmpegSamplePeak(const std::string& path) {
    // astats reports through FFmpeg's log, hence the info level and 2>&1. With the per-channel
    // values switched off, the first "Peak level dB" in the text is the overall one.
    const std::string text = Shell("ffmpeg -nostdin -v info -i '" + path +
                                   "' -af astats=measure_overall=Peak_level:measure_perchannel=none -f null - 2>&1");
    const size_t at = text.find("Peak level dB: ");
    // No linear peak is negative, so a missing measurement fails the comparison instead of passing
    // for silence.
    if (at == std::string::npos) return -1;
    // 15 is the length of the label searched for. The value is dB relative to full scale: -6.02
    // gives 10^(-0.301), about 0.5, and anything above 0 dB gives more than 1.
    return std::pow(10.0, std::atof(text.c_str() + at + 15) / 20.0);
}

// One JSON object per line, by file name (without the folder).
std::map<std::string, Json> JsonByName(const std::string& out) {
    std::map<std::string, Json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // parse throws on a line that is not JSON, so a table or message mixed into standard
        // output fails the test here.
        const Json object = Json::parse(line);
        const std::string file = object.at("file");
        // Without a slash rfind gives npos, and npos + 1 is 0, which keeps the whole name. Two
        // files of the same name in different folders would share one entry, the later replacing
        // the earlier, so the tests name theirs apart.
        objects[file.substr(file.rfind('/') + 1)] = object;
    }
    return objects;
}

// The file's bytes after its ID3v2 tag (the audio, and an ID3v1 tag).
std::string AfterID3v2(const std::string& bytes) {
    // Ten bytes is the length of an ID3v2 header; anything shorter, or without the "ID3" mark,
    // counts as having no tag and is returned whole.
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return bytes;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The size has seven bits in each byte and leaves out the ten header bytes: 00 00 02 01 means
    // 2 * 128 + 1 = 257, so the audio starts at 267.
    const size_t size = (size_t(b[6]) << 21) | (size_t(b[7]) << 14) | (size_t(b[8]) << 7) | b[9];
    // Only version 2.4 has a footer, another ten bytes that the size does not include either.
    const size_t footer = b[3] == 4 && (b[5] & 0x10) ? 10 : 0;
    // substr throws when its start lies past the end; the limit turns a tag size larger than the
    // file into an empty result.
    return bytes.substr(std::min(bytes.size(), 10 + size + footer));
}

// The byte after "ID3" is the major version, 3 or 4 for the tags made here; 0 means the file does
// not start with a tag.
int ID3v2Version(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return bytes.compare(0, 3, "ID3") == 0 ? bytes[3] : 0;
}

class Gain : public CliTest {
protected:
    // A sound in the scratch folder, encoded by `maker` (lame or ffmpeg) into `name`. Loud: compressed noise
    // and a sweep with peaks near -3 dBFS; quiet: the same 27 dB down, uncompressed.
    std::string MakeMp3(const std::string& name, const std::string& maker, int channelCount, int sampleRate,
                        double seconds, bool loud) {
        const std::string wav = PathOf(name + ".wav"), mp3 = PathOf(name);
        Shell("sox -n -r " + std::to_string(sampleRate) + " -c " + std::to_string(channelCount) + " -b 16 '" + wav +
              "' synth " + std::to_string(seconds) + " pinknoise sine 300-3000 " +
              (loud ? "compand 0.01,0.1 6:-40,-6,-2 gain -n -3" : "gain -n -30") + " 2>/dev/null");
        if (maker == "lame") Shell("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'");
        else Shell("ffmpeg -nostdin -v error -y -i '" + wav + "' -c:a libmp3lame -b:a 128k '" + mp3 + "'");
        std::remove(wav.c_str());
        EXPECT_TRUE(FileExists(mp3)) << maker << " made no " << mp3;
        return mp3;
    }
};

// One file of the comparison with loudgain; the fields are passed to MakeMp3 as they are.
struct Source {
    const char* name;
    const char* maker;
    int channelCount, sampleRate;
    double seconds;
    bool loud;
};

// The short files show the trimming: with the encoder's delay and padding they measure about 0.1 dB lower.
const Source kSources[] = {
    {"lame_stereo_44k_loud.mp3", "lame", 2, 44100, 4, true},
    {"lame_mono_48k_quiet.mp3", "lame", 1, 48000, 4, false},
    {"lame_stereo_48k_short_loud.mp3", "lame", 2, 48000, 0.7, true},
    {"ffmpeg_mono_44k_loud.mp3", "ffmpeg", 1, 44100, 4, true},
    {"ffmpeg_stereo_48k_quiet.mp3", "ffmpeg", 2, 48000, 4, false},
    {"ffmpeg_mono_48k_short_quiet.mp3", "ffmpeg", 1, 48000, 0.7, false},
};

// All six files lie directly in the scratch folder, so the program takes them as one album, the
// same set loudgain gets on its command line. Both program runs are dry, so the second measures
// the same bytes as the first and as loudgain.
TEST_F(Gain, TrackAndAlbumValuesMatchLoudgainOnTheSameFiles) {
    std::vector<std::string> names;
    for (const Source& source : kSources) {
        MakeMp3(source.name, source.maker, source.channelCount, source.sampleRate, source.seconds, source.loud);
        names.push_back(source.name);
    }
    const auto reference = Loudgain(folder_, names);
    // One row for each file and one for the album, seven for the six sources. It stops the test
    // here because the lookups below throw on a missing row.
    ASSERT_EQ(reference.size(), names.size() + 1) << "loudgain measured no album";
    const auto truePeak = JsonByName(RunOk({"-q", "gain", "--dry-run", "--json", "--true-peak", folder_}).out);
    const auto samplePeak = JsonByName(RunOk({"-q", "gain", "--dry-run", "--json", folder_}).out);
    ASSERT_EQ(truePeak.size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const LoudgainRow& theirs = reference.at(name);
        const Json& ours = truePeak.at(name);
        EXPECT_EQ(ours.at("result"), "dry run");
        // The tolerance is a fifth of the 0.1 dB or so that untrimmed delay and padding would cost
        // the short files, so losing the trimming fails here.
        EXPECT_NEAR(ours.at("track_gain_db").get<double>(), theirs.gainDb, 0.02);
        EXPECT_NEAR(ours.at("track_peak").get<double>(), theirs.truePeak, 0.002);
        EXPECT_NEAR(ours.at("album_gain_db").get<double>(), reference.at("Album").gainDb, 0.02);
        EXPECT_NEAR(ours.at("album_peak").get<double>(), reference.at("Album").truePeak, 0.002);
        const Json& sample = samplePeak.at(name);
        // --true-peak may change the peak only, so the gains of the two runs must be equal, not
        // just near.
        EXPECT_EQ(sample.at("track_gain_db"), ours.at("track_gain_db"));
        EXPECT_NEAR(sample.at("track_peak").get<double>(), FfmpegSamplePeak(PathOf(name)), 0.002);
        // A true peak also looks between the samples, so it can equal the sample peak but not fall
        // below it.
        EXPECT_LE(sample.at("track_peak").get<double>(), ours.at("track_peak").get<double>());
        EXPECT_EQ(FfprobeTags(PathOf(name)).count("REPLAYGAIN_TRACK_GAIN"), 0u) << "a dry run wrote";
    }
}

// The measure runs on workers by fixed positions: what a run prints and writes is the same for every
// thread count, and the gains those of libebur128's own pass (which the true peaks take).
TEST_F(Gain, ValuesAndFramesAreTheSameForEveryThreadCount) {
    const Source sources[] = {
        {"set/a/stereo_44k.mp3", "lame", 2, 44100, 21, true},       {"set/a/mono_48k.mp3", "lame", 1, 48000, 13, false},
        {"set/a/stereo_48k.mp3", "lame", 2, 48000, 7, true},        {"set/b/mono_44k.mp3", "lame", 1, 44100, 9, true},
        {"set/b/stereo_44k_quiet.mp3", "lame", 2, 44100, 3, false},
    };
    Shell("mkdir -p '" + PathOf("set/a") + "' '" + PathOf("set/b") + "'");
    for (const Source& source : sources)
        MakeMp3(source.name, source.maker, source.channelCount, source.sampleRate, source.seconds, source.loud);
    const std::string set = PathOf("set");
    Shell("cp -r '" + set + "' '" + PathOf("copy") + "'");
    const std::string one = RunOk({"gain", "--threads", "1", "--dry-run", set}).out;
    const std::string json = RunOk({"-q", "gain", "--threads", "1", "--dry-run", "--json", set}).out;
    EXPECT_NE(one.find("(album)"), std::string::npos) << one;
    for (const char* threads : {"2", "15"}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(RunOk({"gain", "--threads", threads, "--dry-run", set}).out, one);
        EXPECT_EQ(RunOk({"-q", "gain", "--threads", threads, "--dry-run", "--json", set}).out, json);
    }
    const auto sample = JsonByName(json);
    const auto truePeak =
        JsonByName(RunOk({"-q", "gain", "--threads", "1", "--dry-run", "--json", "--true-peak", set}).out);
    ASSERT_EQ(sample.size(), std::size(sources));
    for (const auto& [name, values] : sample) {
        SCOPED_TRACE(name);
        EXPECT_EQ(values.at("track_gain_db"), truePeak.at(name).at("track_gain_db"));
        EXPECT_EQ(values.at("album_gain_db"), truePeak.at(name).at("album_gain_db"));
    }
    RunOk({"-q", "gain", "--threads", "1", set});
    RunOk({"-q", "gain", "--threads", "15", PathOf("copy")});
    for (const Source& source : sources) {
        const std::string name = std::string(source.name).substr(4);
        EXPECT_EQ(ReadFileBytes(PathOf("copy/" + name)), ReadFileBytes(PathOf(source.name))) << name;
    }
}

TEST_F(Gain, FramesAreWhatPlayersReadTheAudioAndOtherFramesStayAndASecondRunChangesNothing) {
    // A 2.3 tag with a picture, lyrics and an old lower-case gain; no ID3v2 tag at all; FFmpeg's 2.4 tag.
    const std::string source = PathOf("tagged.wav"), tagged = PathOf("tagged.mp3"), cover = PathOf("cover.png");
    Shell("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 1 pinknoise gain -n -6");
    Shell("ffmpeg -nostdin -v quiet -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 '" + cover + "'");
    Shell("lame --quiet --add-id3v2 --tt Title --ti '" + cover + "' '" + source + "' '" + tagged + "'");
    Shell("id3v2 --USLT 'la la la' --TXXX 'replaygain_track_gain:+9.99 dB' '" + tagged + "'");
    std::remove(cover.c_str());
    std::remove(source.c_str());
    ASSERT_EQ(ID3v2Version(tagged), 3);
    const std::string bare = MakeMp3("bare.mp3", "lame", 1, 48000, 1, false);
    const std::string ffmpeg = MakeMp3("ffmpeg.mp3", "ffmpeg", 2, 48000, 1, false);
    std::map<std::string, std::string> before;
    for (const std::string& path : {tagged, bare, ffmpeg}) before[path] = ReadFileBytes(path);

    const ProgramResult run = Run({"gain", "--json", folder_});
    EXPECT_NE(run.err.find("(album)"), std::string::npos) << "the table goes to standard error beside the objects";
    const auto values = JsonByName(run.out);
    std::map<std::string, std::string> written;
    for (const std::string& path : {tagged, bare, ffmpeg}) {
        SCOPED_TRACE(path);
        const Json& ours = values.at(path.substr(path.rfind('/') + 1));
        EXPECT_EQ(ours.at("result"), "written");
        EXPECT_EQ(ours.at("status"), "done");
        written[path] = ReadFileBytes(path);
        EXPECT_EQ(AfterID3v2(written[path]), AfterID3v2(before[path])) << "the audio changed";
        const auto tags = FfprobeTags(path);
        char gain[32], peak[32];
        std::snprintf(gain, sizeof gain, "%.2f dB", ours.at("track_gain_db").get<double>());
        std::snprintf(peak, sizeof peak, "%.6f", ours.at("track_peak").get<double>());
        EXPECT_EQ(tags.at("REPLAYGAIN_TRACK_GAIN"), gain);
        EXPECT_EQ(tags.at("REPLAYGAIN_TRACK_PEAK"), peak);
        std::snprintf(gain, sizeof gain, "%.2f dB", ours.at("album_gain_db").get<double>());
        std::snprintf(peak, sizeof peak, "%.6f", ours.at("album_peak").get<double>());
        EXPECT_EQ(tags.at("REPLAYGAIN_ALBUM_GAIN"), gain);
        EXPECT_EQ(tags.at("REPLAYGAIN_ALBUM_PEAK"), peak);
        EXPECT_NE(RunOk({"info", path})
                      .out.find("replaygain track " + tags.at("REPLAYGAIN_TRACK_GAIN") + ", peak " +
                                tags.at("REPLAYGAIN_TRACK_PEAK")),
                  std::string::npos);
    }
    EXPECT_EQ(ID3v2Version(tagged), 3);
    EXPECT_EQ(ID3v2Version(bare), 4);
    EXPECT_EQ(ID3v2Version(ffmpeg), 4);
    const std::string listing = Shell("id3v2 -l '" + tagged + "'");
    EXPECT_NE(listing.find("APIC"), std::string::npos) << listing;
    EXPECT_NE(listing.find("la la la"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Title"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("+9.99"), std::string::npos) << "the old gain stayed beside the new\n" << listing;

    EXPECT_NE(RunOk({"gain", folder_}).out.find("written to 0 files, 3 already had them"), std::string::npos);
    for (const std::string& path : {tagged, bare, ffmpeg}) EXPECT_EQ(ReadFileBytes(path), written[path]) << path;

    RunOk({"gain", "--track-only", "-q", folder_});
    EXPECT_EQ(FfprobeTags(tagged).count("REPLAYGAIN_ALBUM_GAIN"), 0u);
    EXPECT_EQ(FfprobeTags(tagged).count("REPLAYGAIN_TRACK_GAIN"), 1u);
    RunOk({"gain", "--remove", folder_});
    for (const std::string& path : {tagged, bare, ffmpeg}) {
        EXPECT_EQ(FfprobeTags(path).count("REPLAYGAIN_TRACK_GAIN"), 0u) << path;
        EXPECT_EQ(AfterID3v2(ReadFileBytes(path)), AfterID3v2(before[path])) << path;
    }
    EXPECT_NE(Shell("id3v2 -l '" + tagged + "'").find("APIC"), std::string::npos);
}

// loudgain -a -k -K 0 -s e on copies of the same files: the gains lowered where the peak would pass full scale,
// the reference and the ranges under the same names and in the same form; a tag made new takes the version asked,
// a tag the file has keeps its own.
TEST_F(Gain, ClipPreventionAndExtendedFramesMatchLoudgainAndOnlyANewTagTakesTheVersionAsked) {
    Shell("mkdir '" + PathOf("ours") + "' '" + PathOf("theirs") + "'");
    // Quiet, but for a click near full scale: its gain would push that above.
    std::vector<float> samples = Tone(1, 44100, 6);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] *= i >= 132300 && i < 132400 ? 1.7f : 0.03f;
    WriteWav(PathOf("spiky.wav"), 1, 44100, samples);
    Shell("lame --quiet '" + PathOf("spiky.wav") + "' '" + PathOf("ours/spiky.mp3") + "'");
    MakeMp3("ours/loud.mp3", "lame", 2, 44100, 6, true);
    Shell("ffmpeg -nostdin -v error -i '" + PathOf("ours/loud.mp3") + "' -c copy -id3v2_version 4 -metadata title=T '" +
          PathOf("ours/tagged.mp3") + "'");
    const std::vector<std::string> names = {"spiky.mp3", "loud.mp3", "tagged.mp3"};
    for (const std::string& name : names) Shell("cp '" + PathOf("ours/" + name) + "' '" + PathOf("theirs/") + "'");
    Shell("cd '" + PathOf("theirs") + "' && loudgain -q -a -k -K 0 -s e *.mp3 >/dev/null 2>&1");

    const auto values = JsonByName(RunOk({"-q", "gain", "--json", "--true-peak", "--clip-prevention", "--extended",
                                          "--id3v2-version", "3", PathOf("ours")})
                                       .out);
    EXPECT_TRUE(values.at("spiky.mp3").at("lowered").get<bool>());
    auto number = [](const std::string& text) { return std::atof(text.c_str()); };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto ours = FfprobeTags(PathOf("ours/" + name)), theirs = FfprobeTags(PathOf("theirs/" + name));
        for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_TRACK_RANGE",
                                "REPLAYGAIN_ALBUM_RANGE", "REPLAYGAIN_REFERENCE_LOUDNESS"}) {
            ASSERT_EQ(theirs.count(key), 1u) << key;
            ASSERT_EQ(ours.count(key), 1u) << key;
            const std::string& text = ours.at(key);
            EXPECT_EQ(text.substr(text.find(' ')), theirs.at(key).substr(theirs.at(key).find(' '))) << key;
            EXPECT_NEAR(number(text), number(theirs.at(key)), 0.02) << key;
        }
        EXPECT_EQ(ours.at("REPLAYGAIN_REFERENCE_LOUDNESS"), "-18.00 LUFS");
        EXPECT_NEAR(number(ours.at("REPLAYGAIN_TRACK_PEAK")), number(theirs.at("REPLAYGAIN_TRACK_PEAK")), 0.002);
        for (const char* which : {"TRACK", "ALBUM"}) {
            const double peak = number(ours.at(std::string("REPLAYGAIN_") + which + "_PEAK"));
            const double gain = number(ours.at(std::string("REPLAYGAIN_") + which + "_GAIN"));
            EXPECT_LE(peak * std::pow(10.0, gain / 20.0), 1.0) << which;
        }
    }
    EXPECT_LT(number(FfprobeTags(PathOf("ours/spiky.mp3")).at("REPLAYGAIN_TRACK_GAIN")), 3.0) << "not lowered";
    EXPECT_EQ(ID3v2Version(PathOf("ours/spiky.mp3")), 3);
    EXPECT_EQ(ID3v2Version(PathOf("ours/loud.mp3")), 3);
    EXPECT_EQ(ID3v2Version(PathOf("ours/tagged.mp3")), 4);
    EXPECT_EQ(FfprobeTags(PathOf("ours/tagged.mp3")).at("title"), "T");

    // Sample peaks measure the range beside their own loudness blocks: the same range as libebur128's true-peak pass.
    const auto samplePeaks = JsonByName(RunOk({"-q", "gain", "--json", "--dry-run", "--extended", PathOf("ours")}).out);
    for (const std::string& name : names)
        EXPECT_EQ(samplePeaks.at(name).at("track_range_lu"), values.at(name).at("track_range_lu")) << name;

    // Measured again without --extended, the extended frames go: they would no longer match.
    RunOk({"-q", "gain", PathOf("ours")});
    EXPECT_EQ(FfprobeTags(PathOf("ours/loud.mp3")).count("REPLAYGAIN_TRACK_RANGE"), 0u);
    EXPECT_EQ(FfprobeTags(PathOf("ours/loud.mp3")).count("REPLAYGAIN_REFERENCE_LOUDNESS"), 0u);
}

TEST_F(Gain, EachFolderIsAnAlbumUnlessAllAreOne) {
    Shell("mkdir '" + PathOf("loud") + "' '" + PathOf("quiet") + "'");
    MakeMp3("loud/a.mp3", "lame", 2, 44100, 2, true);
    MakeMp3("quiet/b.mp3", "lame", 2, 44100, 2, false);
    const auto perFolder = JsonByName(RunOk({"-q", "gain", "--json", "--dry-run", folder_}).out);
    // An album of one file has that file's own gain, so exact equality is right. Had the two
    // folders been joined, files 27 dB apart in peak would have shared one album gain and neither
    // would match.
    EXPECT_EQ(perFolder.at("a.mp3").at("album_gain_db"), perFolder.at("a.mp3").at("track_gain_db"));
    EXPECT_EQ(perFolder.at("b.mp3").at("album_gain_db"), perFolder.at("b.mp3").at("track_gain_db"));
    // One argument is a folder and the other a single file from elsewhere; --album has to join
    // them all the same.
    const auto oneAlbum =
        JsonByName(RunOk({"-q", "gain", "--json", "--dry-run", "--album", PathOf("loud"), PathOf("quiet/b.mp3")}).out);
    // loudgain makes one album of everything on its command line, so it can serve as the reference
    // for the joined run only.
    const auto reference = Loudgain(folder_, {"loud/a.mp3", "quiet/b.mp3"});
    EXPECT_EQ(oneAlbum.at("a.mp3").at("album_gain_db"), oneAlbum.at("b.mp3").at("album_gain_db"));
    EXPECT_NEAR(oneAlbum.at("b.mp3").at("album_gain_db").get<double>(), reference.at("Album").gainDb, 0.02);
}

TEST_F(Gain, AFileDecodingBeyondFullScaleIsMeasuredUnclippedAndAGainThatWouldClipIsWarned) {
    const std::string square = PathOf("square.mp3"), spiky = PathOf("spiky.mp3");
    Shell("sox -n -r 44100 -c 2 -b 16 '" + PathOf("square.wav") +
          "' synth 2 square 220 square 330 gain -0.1 "
          "2>/dev/null && lame --quiet '" +
          PathOf("square.wav") + "' '" + square + "'");
    // Quiet, but for a click near full scale: its gain would push that above.
    std::vector<float> samples = Tone(1, 44100, 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] *= i >= 44100 && i < 44200 ? 1.7f : 0.06f;
    WriteWav(PathOf("spiky.wav"), 1, 44100, samples);
    Shell("lame --quiet '" + PathOf("spiky.wav") + "' '" + spiky + "'");
    const std::string table = RunOk({"gain", "--dry-run", "--track-only", square, spiky}).out;
    EXPECT_NE(table.find("spiky.mp3  clips\n"), std::string::npos) << table;
    EXPECT_NE(table.find("square.mp3\n"), std::string::npos) << "a negative gain pushes no peak up\n" << table;
    const auto values = JsonByName(RunOk({"-q", "gain", "--dry-run", "--json", square, spiky}).out);
    EXPECT_TRUE(values.at("spiky.mp3").at("clips").get<bool>());
    EXPECT_FALSE(values.at("square.mp3").at("clips").get<bool>());
    EXPECT_GT(values.at("square.mp3").at("track_peak").get<double>(), 1.1);
    EXPECT_NEAR(values.at("square.mp3").at("track_peak").get<double>(), FfmpegSamplePeak(square), 0.002);
}

TEST_F(Gain, BadFilesAreToldAndOnlyCompletelyMeasuredFilesWritten) {
    const std::string good = MakeMp3("good.mp3", "lame", 2, 44100, 2, true);
    const std::string cut = MakeMp3("cut.mp3", "lame", 2, 44100, 2, true);
    WriteFileBytes(cut, ReadFileBytes(cut).substr(0, 20000));
    WriteWav(PathOf("fake.mp3"), 1, 8000, Tone(1, 8000, 0.5));
    const std::string goodBytes = ReadFileBytes(good), cutBytes = ReadFileBytes(cut);

    struct Case {
        std::vector<std::string> options;
        bool goodWritten, cutWritten;
        std::string told;
    };
    const Case cases[] = {
        // Damage is measured as far as it decodes; --strict refuses the file, and then its album.
        {{"--strict", "--dry-run"},
         false,
         false,
         "cut.mp3: truncated (the last frame is cut short); not measured (--strict)"},
        {{"--strict"}, false, false, "good.mp3: the album's values need every file of it"},
        {{"--strict", "--track-only"}, true, false, "cut.mp3: truncated"},
        {{}, true, true, "warning: " + cut + ": truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Quoted(c.options));
        WriteFileBytes(good, goodBytes);
        WriteFileBytes(cut, cutBytes);
        std::vector<std::string> args = {"gain", folder_};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << "fake.mp3 is no MP3";
        EXPECT_NE(result.err.find("fake.mp3: not an MP3 file (the module's reader refused it); skipped"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(good) != goodBytes, c.goodWritten);
        EXPECT_EQ(ReadFileBytes(cut) != cutBytes, c.cutWritten);
        EXPECT_EQ(AfterID3v2(ReadFileBytes(cut)), cutBytes);
    }

    // A file that cannot be written (its new tag does not fit it, and the copy may not grow) stays as it was.
    WriteFileBytes(good, goodBytes);
    ProgramRun run;
    run.args = {"gain", good};
    run.fileSizeLimitBytes = long(goodBytes.size());
    const ProgramResult refused = Run(run);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("good.mp3"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFileBytes(good), goodBytes);
}

}  // namespace
}  // namespace cli_test
