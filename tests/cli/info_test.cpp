// mp3host info against other readers of the same files: the LAME tag's encoder, settings, delay and padding as
// mediainfo reads them, one bit rate in every form of the output, and frame names in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"

namespace cli_test {
namespace {

using Json = nlohmann::json;

// mediainfo's "Encoding settings" in lame's own spelling: "--lowpass", and no -V beside a constant or average
// rate (mediainfo derives one from the quality field, which LAME fills with its default VBR quality then).
std::string MediainfoSettings(const std::string& path) {
    std::string text = Shell("mediainfo --Inform='Audio;%Encoded_Library_Settings%' " + Quote(path));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::istringstream words(text);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    const bool variable = text.find("--vbr") != std::string::npos;
    std::vector<std::string> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "-V" && !variable) {
            ++i;
            continue;
        }
        kept.push_back(tokens[i] == "-lowpass" ? std::string("--lowpass") : tokens[i]);
    }
    std::string settings;
    for (const std::string& token : kept) settings.append(settings.empty() ? "" : " ").append(token);
    return settings;
}

struct EncoderCase {
    const char* name;
    std::string make;  // how the file is made from source.wav into the named file
    int channelCount, sampleRate;
    const char* version;  // the encoder the tag names, as far as known in advance (FFmpeg's library and its version)
    bool settings;        // whether the tag tells them (FFmpeg's holds the delay and padding only)
};

void PrintTo(const EncoderCase& c, std::ostream* out) { *out << c.name; }

class EncoderFacts : public CliTest, public ::testing::WithParamInterface<EncoderCase> {};

// The version and settings are mediainfo's; delay and padding are what a decoder trims: the untrimmed frames
// less both are the source's frames.
TEST_P(EncoderFacts, AreTheLameTagsAsMediainfoReadsThem) {
    const EncoderCase& c = GetParam();
    const std::string source = MakeTone("source.wav", c.channelCount, c.sampleRate, 1.3);
    const std::string mp3 = PathOf("out.mp3");
    Shell(c.make + " " + Quote(source) + " " + Quote(mp3) + " 2>/dev/null");
    ASSERT_TRUE(FileExists(mp3)) << c.make;

    const std::string text = RunOk({"info", mp3}).out;
    EXPECT_EQ(InfoValue(text, "encoder").compare(0, std::strlen(c.version), c.version), 0) << text;
    const Json format = Json::parse(RunOk({"info", "--json", mp3}).out).at("format");
    const Json& encoder = format.at("encoder");
    EXPECT_EQ(encoder.at("version"), InfoValue(text, "encoder"));
    if (c.settings) {
        EXPECT_EQ(InfoValue(text, "settings"), MediainfoSettings(mp3)) << text;
        EXPECT_EQ(encoder.at("settings"), MediainfoSettings(mp3));
    } else {
        EXPECT_EQ(InfoValue(text, "settings"), "") << text;
    }
    const int64_t untrimmed =
        Json::parse(RunOk({"info", "--json", "--no-gapless", mp3}).out).at("format").at("frames").get<int64_t>();
    const int64_t sourceFrames = std::llround(1.3 * format.at("sample_rate").get<double>());
    EXPECT_EQ(untrimmed - encoder.at("delay_samples").get<int64_t>() - encoder.at("padding_samples").get<int64_t>(),
              sourceFrames);
    EXPECT_EQ(format.at("frames").get<int64_t>(), sourceFrames);
    EXPECT_NE(InfoValue(text, "gapless").find("delay " + std::to_string(encoder.at("delay_samples").get<int>())),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    LameAndFfmpeg, EncoderFacts,
    ::testing::Values(EncoderCase{"lame_cbr", "lame --quiet -b 128", 2, 44100, "LAME3.100", true},
                      EncoderCase{"lame_abr_mono", "lame --quiet --abr 96 -m m", 1, 22050, "LAME3.100", true},
                      EncoderCase{"lame_vbr_best", "lame --quiet -V 2 -q 0", 2, 48000, "LAME3.100", true},
                      EncoderCase{"lame_vbr_resampled", "lame --quiet -V 6 --resample 32", 1, 44100, "LAME3.100", true},
                      EncoderCase{"ffmpeg", "ffmpeg -nostdin -v error -y -i", 2, 44100, "Lavc", false}),
    CaseName());

class Info : public CliTest {};

// Every file of the corpus: the plain text, the JSON and the reader's "AudioInfo" give the same bit rate, but
// where the reader knows only the first frame of a varying stream, which the text then says.
TEST_F(Info, GivesOneBitRateFigureInTextJsonAndAttributes) {
    const std::string corpus = std::string(MP3_CORPUS_DIR) + "/files";
    std::map<std::string, std::string> textLines, attributeTexts;
    std::map<std::string, int> jsonKbps;
    // The value after a line's key and its spaces.
    auto byFile = [](const std::string& out, const std::string& key, std::map<std::string, std::string>& into) {
        std::istringstream lines(out);
        std::string file;
        for (std::string line; std::getline(lines, line);) {
            const size_t value = line.find_first_not_of(' ', key.size());
            if (value == std::string::npos) continue;
            if (line.rfind("file ", 0) == 0) file = line.substr(value);
            else if (line.rfind(key, 0) == 0) into[file] = line.substr(value);
        }
    };
    byFile(Run({"info", corpus}).out, "bit rate", textLines);
    byFile(Run({"info", "--attributes", corpus}).out, "AudioInfo", attributeTexts);
    std::istringstream lines(Run({"info", "--json", corpus}).out);
    for (std::string line; std::getline(lines, line);) {
        const Json json = Json::parse(line);
        if (json.contains("format") && json.at("format").contains("bit_rate_kbps"))
            jsonKbps[json.at("file")] = json.at("format").at("bit_rate_kbps");
    }
    ASSERT_GT(textLines.size(), 50u);
    int averagedCount = 0;
    for (const auto& [file, line] : textLines) {
        SCOPED_TRACE(file + ": " + line);
        if (line.find("kbit/s") == std::string::npos) continue;
        const int kbps = std::atoi(line.c_str());
        EXPECT_EQ(jsonKbps.at(file), kbps);
        if (line.find("of the frames") != std::string::npos) {
            ++averagedCount;
            EXPECT_NE(
                line.find("announces the first frame's " + std::to_string(std::atoi(attributeTexts.at(file).c_str()))),
                std::string::npos);
            continue;
        }
        EXPECT_EQ(std::atoi(attributeTexts.at(file).c_str()), kbps) << attributeTexts.at(file);
    }
    EXPECT_GT(averagedCount, 0) << "the corpus has VBR streams without a header";
}

// Frames beside the fields are named as people name them; the JSON keeps the ID beside the name.
TEST_F(Info, NamesFramesInWords) {
    const std::string mp3 = PathOf("named.mp3");
    Shell("lame --quiet " + Quote(MakeTone("tone.wav", 1, 44100, 0.3)) + " " + Quote(mp3));
    Shell(
        "/usr/bin/python3 -c 'import sys\n"
        "from mutagen.id3 import ID3, TIT2, TPE2, TCOM, TXXX, TSRC\n"
        "t = ID3()\n"
        "t.add(TIT2(encoding=3, text=\"Song\")); t.add(TPE2(encoding=3, text=\"Ann Other\"))\n"
        "t.add(TCOM(encoding=3, text=\"Bo\")); t.add(TSRC(encoding=3, text=\"XX0000000001\"))\n"
        "t.add(TXXX(encoding=3, desc=\"MOOD\", text=\"calm\"))\n"
        "t.save(sys.argv[1], v2_version=4)' " +
        Quote(mp3));
    const std::string text = RunOk({"info", mp3}).out;
    for (const char* row : {"  title    Song\n", "  album artist Ann Other\n", "  composer Bo\n",
                            "  ISRC     XX0000000001\n", "  text     MOOD: calm\n"})
        EXPECT_NE(text.find(row), std::string::npos) << row << text;
    EXPECT_EQ(text.find("TPE2"), std::string::npos) << text;
    const Json frames = Json::parse(RunOk({"info", "--json", mp3}).out).at("tags").at("ID3v2.4").at("frames");
    const auto albumArtist =
        std::find_if(frames.begin(), frames.end(), [](const Json& f) { return f.at("id") == "TPE2"; });
    ASSERT_NE(albumArtist, frames.end()) << frames.dump();
    EXPECT_EQ(albumArtist->at("name"), "album artist");
}

}  // namespace
}  // namespace cli_test
