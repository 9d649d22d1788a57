// Files made by other encoders and taggers during the test run: the reader reports their format and
// tag, and delivers exactly what libmpg123 itself decodes from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "reader_session.h"
#include "tests/support/generated_audio.h"

namespace {

namespace fs = std::filesystem;
using testaudio::TempDir;
using testreader::ReaderSession;
using testreader::StartsWithThenSilence;

// Turns a generated tone into MP3 files by running external command-line tools, tags some of them
// with a second command, and compares the reader's attributes and samples with the expected values
// and a reference decode. Cases() builds the table of commands, Expand() puts the paths into them,
// and the first test works through the rows one after another in one temporary directory. The
// second test runs no tools: it opens the files of a corpus directory and checks that the accepted
// ones have plausible formats and that reading and seeking them comes to an end.
struct Tag {
    std::optional<std::u16string> title, artist;  // nullopt: not published
    int64_t track = -1;                           // -1: not checked
};

// Rate and channels serve twice, as the format of the tone WAV and as the format the reader must
// report, so a command must not change either. Without a tag the test demands that no title is
// published.
struct Case {
    std::string name;
    int32_t rate, channels;
    std::string makeCommand;  // %in = a tone WAV at rate/channels, %out = the MP3 to make
    std::string tagCommand;   // run on %out afterwards; empty for none
    std::optional<Tag> tag;
};

std::string Expand(std::string command, const std::string& in, const std::string& out) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"%in", in}, {"%out", out}}) {
        // The search goes on behind the inserted path, so a path that itself contains the key is
        // not expanded again and the loop ends.
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size()))
            command.replace(at, key.size(), value);
    }
    return command;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Constant bit rate at every rate, mono and stereo, alternately with and without the Info frame.
    const int32_t rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    // Flipped before each use: 8000/1 gets the Info frame, 8000/2 gets -t. With two channel counts
    // per rate, mono rows keep the frame and stereo rows go without.
    bool infoFrame = false;
    for (const int32_t rate : rates) {
        for (const int32_t channels : {1, 2}) {
            // The bit rate grows with rate and channels: 44100 stereo gives 128, 22050 mono 32,
            // 8000 stereo 32.
            const int32_t kbps = rate >= 32000 ? 64 * channels : rate >= 16000 ? 32 * channels : 16 * channels;
            infoFrame = !infoFrame;
            char khz[16];
            std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);  // lame would pick its own rate for low bit rates
            cases.push_back({"lame cbr " + std::to_string(rate) + "/" + std::to_string(channels), rate, channels,
                             "lame --quiet " + std::string(infoFrame ? "" : "-t ") + "--resample " + khz +
                                 " --cbr -b " + std::to_string(kbps) + " %in %out",
                             "", std::nullopt});
        }
    }
    cases.push_back({"lame vbr", 44100, 2, "lame --quiet -V 2 %in %out", "", std::nullopt});
    cases.push_back({"lame vbr mono 22050", 22050, 1, "lame --quiet -V 6 %in %out", "", std::nullopt});
    cases.push_back({"lame abr", 48000, 2, "lame --quiet --abr 160 %in %out", "", std::nullopt});
    // A larger padding pushes the first audio frame further back in the file; title, artist and
    // samples must come out the same way for each size.
    for (const int padding : {0, 300, 6000, 100000}) {
        cases.push_back({"lame id3v2 padding " + std::to_string(padding), 44100, 2,
                         "lame --quiet -b 128 --id3v2-only --pad-id3v2-size " + std::to_string(padding) +
                             " --tt Padded --ta Nobody %in %out",
                         "", Tag{u"Padded", u"Nobody", -1}});
    }
    // An ID3v1 tag sits at the end of the file, so nothing precedes the audio. Album, year and
    // genre are written too, but only title, artist and track are compared.
    cases.push_back({"lame id3v1", 44100, 2,
                     "lame --quiet -b 128 --id3v1-only --tt 'Lame Title' --ta 'Lame Artist' --tl Album --ty 1999 "
                     "--tn 7 --tg Rock %in %out",
                     "", Tag{u"Lame Title", u"Lame Artist", 7}});
    cases.push_back({"id3v2 tool v1 tag", 32000, 1, "lame --quiet -b 64 %in %out",
                     "id3v2 -1 -t 'Tool Title' -a 'Tool Artist' -T 3 -g 17 %out",
                     Tag{u"Tool Title", u"Tool Artist", 3}});
    cases.push_back({"id3v2 tool both tags", 44100, 1, "lame --quiet -b 64 %in %out", "id3v2 -t 'Both' -a 'Tags' %out",
                     Tag{u"Both", u"Tags", -1}});
    // The artist is nullopt here, which is compared as well: the reader must not publish one.
    cases.push_back({"ffmpeg lame with tags and Xing", 44100, 2,
                     "ffmpeg -v quiet -y -i %in -c:a libmp3lame -b:a 128k -metadata title=Ff %out", "",
                     Tag{u"Ff", std::nullopt, -1}});
    cases.push_back({"ffmpeg lame without Xing or tags", 24000, 1,
                     "ffmpeg -v quiet -y -i %in -c:a libmp3lame -b:a 48k -write_xing 0 -id3v2_version 0 %out", "",
                     std::nullopt});
    cases.push_back(
        {"ffmpeg shine", 48000, 2, "ffmpeg -v quiet -y -i %in -c:a libshine -b:a 128k %out", "", std::nullopt});
    cases.push_back({"sox", 22050, 2, "sox %in -C 64 %out", "", std::nullopt});
    cases.push_back({"sox mono vbr", 16000, 1, "sox %in -C -4.2 %out", "", std::nullopt});
    return cases;
}

TEST(InteropTest, FilesOfOtherToolsDecodeAsTheLibraryDecodesThem) {
    TempDir dir;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string wav = dir.File("tone.wav");
        const std::string mp3 = dir.File("made.mp3");
        // Three tenths of a second in whole frames: 13230 at 44100, and 3307 at 11025, where the
        // division rounds down.
        testaudio::WriteToneWav(wav, c.rate, c.channels, c.rate * 3 / 10);
        // The cases share one file name. Without the removal, a tool that wrote nothing would
        // leave the previous case's MP3 to be tested.
        fs::remove(mp3);
        ASSERT_TRUE(testaudio::Run(Expand(c.makeCommand, wav, mp3))) << Expand(c.makeCommand, wav, mp3);
        if (!c.tagCommand.empty()) {
            ASSERT_TRUE(testaudio::Run(Expand(c.tagCommand, wav, mp3)));
        }

        ReaderSession session(testaudio::ReadFileBytes(mp3));
        ASSERT_EQ(session.openResult, 0);
        EXPECT_EQ(session.attributes->Float("AudioSampleRate"), c.rate);
        EXPECT_EQ(session.Channels(), c.channels);
        if (c.tag) {
            EXPECT_EQ(session.attributes->Text("MediaTrackTitle"), c.tag->title);
            EXPECT_EQ(session.attributes->Text("MediaArtist"), c.tag->artist);
            if (c.tag->track >= 0) {
                EXPECT_EQ(session.attributes->Integer("MediaTrackNumber"), c.tag->track);
            }
        } else {
            EXPECT_FALSE(session.attributes->Has("MediaTrackTitle"));
        }
        const testaudio::Decoded reference = testaudio::ReferenceDecode(mp3);
        // Stops when the reference has another rate, since comparing samples would then say
        // nothing about the reader.
        ASSERT_EQ(reference.sampleRate, c.rate);
        EXPECT_TRUE(StartsWithThenSilence(session.ReadAll(), reference.samples));
    }
}

// Every file of the shared corpus opens or is refused, and reading and seeking it ends.
TEST(InteropTest, EveryCorpusFileOpensOrIsRefusedCleanly) {
    const fs::path directory = fs::path(MP3_CORPUS_DIR) / "files";
    ASSERT_TRUE(fs::is_directory(directory));
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        SCOPED_TRACE(entry.path().filename().string());
        ReaderSession session(testaudio::ReadFileBytes(entry.path().string()));
        // A refusal is a valid outcome here; the count at the end keeps a reader that refuses
        // everything from passing.
        if (session.openResult != 0) continue;
        ++opened;
        const auto rate = session.attributes->Float("AudioSampleRate");
        ASSERT_TRUE(rate);
        EXPECT_TRUE(*rate >= 8000 && *rate <= 48000) << *rate;
        EXPECT_TRUE(session.Channels() == 1 || session.Channels() == 2);
        // Bounds the reading, so that a reader that never comes to an end fails the test rather
        // than hanging it.
        constexpr size_t kFrameLimit = 20'000'000;
        EXPECT_LT(session.ReadAll(4096, kFrameLimit).size(), kFrameLimit);
        // FrameCount() is -1 when no count is published, and -1 / 2 is 0 in integer division, so
        // the target is never negative for such a file.
        session.reader->Seek(session.FrameCount() / 2);
        session.ReadAll(1000, kFrameLimit);
        EXPECT_EQ(session.reader->Seek(0), 0);
        session.ReadAll(333, 10000);
    }
    EXPECT_GT(opened, 50);
}

}  // namespace
