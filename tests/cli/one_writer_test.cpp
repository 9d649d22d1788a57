// Two mp3host writers on one file: the second waits for the first and works from what the first wrote, so
// no change that is reported written is missing from the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// The ID3v2 frames mutagen finds (ID3v1 left out), as "APIC:" and "TXXX:REPLAYGAIN_TRACK_GAIN" keys.
std::string FrameKeys(const std::string& path) {
    return Shell(
        "/usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; "
        "print(\" \".join(sorted(ID3(sys.argv[1], load_v1=False).keys())))' '" +
        path + "' 2>&1");
}

bool Holds(const std::string& keys, const std::string& key) { return keys.find(key) != std::string::npos; }

// The file open and the program asleep between its tries of the lock: it cannot pass the lock while the test
// holds it.
bool WaitsForTheLock(pid_t child, const std::string& path) {
    bool opened = false;
    for (const std::string& open : OpenFilePaths(child)) opened = opened || open == path;
    std::ifstream wchan("/proc/" + std::to_string(child) + "/wchan");
    std::string blockedIn;
    std::getline(wchan, blockedIn);
    return opened && blockedIn.find("nanosleep") != std::string::npos;
}

class OneWriter : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // A minute of noise: the copy a picture forces and the measurement take long enough to overlap.
        Shell("sox -n -r 44100 -c 2 -b 16 " + PathOf("noise.wav") + " synth 60 pinknoise vol 0.5");
        RunOk({"export", "-q", PathOf("noise.wav"), PathOf("original.mp3")});
        Shell("ffmpeg -v quiet -y -f lavfi -i color=c=blue:s=200x200 -frames:v 1 " + PathOf("cover.png"));
    }
};

// What the report saw: gain and tag --picture on one file. The picture starts at delays swept across the
// moment gain writes its frames (timed from one run of each), so that some runs overlap whatever the load.
TEST_F(OneWriter, TwoWritersNeverLoseAChangeTheyReport) {
    const std::string song = PathOf("song.mp3");
    auto fresh = [&] {
        std::filesystem::copy_file(PathOf("original.mp3"), song, std::filesystem::copy_options::overwrite_existing);
    };
    auto timed = [&](const std::vector<std::string>& args) {
        fresh();
        const auto start = std::chrono::steady_clock::now();
        RunOk(args);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    };
    const std::vector<std::string> gainArgs = {"gain", song},
                                   pictureArgs = {"tag", "--picture", PathOf("cover.png"), song};
    const auto gainTime = timed(gainArgs), pictureTime = timed(pictureArgs);
    const auto earliest = std::max(gainTime - 2 * pictureTime, decltype(gainTime)(0));
    const auto span = 3 * pictureTime;
    constexpr int kSteps = 32;
    for (int step = 0; step < kSteps; ++step) {
        fresh();
        const auto delay = earliest + span * step / kSteps;
        ProgramResult gain, picture;
        std::thread gainRun([&] { gain = Run(gainArgs); });
        std::thread pictureRun([&] {
            std::this_thread::sleep_for(delay);
            picture = Run(pictureArgs);
        });
        gainRun.join();
        pictureRun.join();
        const std::string keys = FrameKeys(song);
        SCOPED_TRACE("picture started " + std::to_string(delay.count()) + " us later; frames: " + keys);
        EXPECT_EQ(gain.exitCode, 0) << gain.err;
        EXPECT_EQ(picture.exitCode, 0) << picture.err;
        EXPECT_TRUE(Holds(keys, "TXXX:REPLAYGAIN_TRACK_GAIN"));
        EXPECT_TRUE(Holds(keys, "APIC:"));
    }
}

// A writer that holds the lock (as another mp3host does) and puts a new file in place before it lets go:
// the waiting mp3host says so on the terminal, then changes the new file, keeping what the other wrote.
TEST_F(OneWriter, AWaitingWriterChangesTheFileTheOtherLeft) {
    const std::string song = PathOf("song.mp3"), replacement = PathOf("replacement.mp3");
    std::filesystem::copy_file(PathOf("original.mp3"), song);
    std::filesystem::copy_file(PathOf("original.mp3"), replacement);
    RunOk({"tag", replacement, "--artist", "Other Writer", "--id3v2"});
    const int held = open(song.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ProgramRun run;
    run.args = {"tag", song, "--title", "Waited"};
    run.stderrOnTerminal = true;
    run.whileRunning = [&](pid_t child) {
        EXPECT_TRUE(WaitUntil([&] { return HasEnded(child) || WaitsForTheLock(child, song); }));
        EXPECT_FALSE(HasEnded(child));
        std::filesystem::rename(replacement, song);
        close(held);
    };
    const ProgramResult result = Run(run);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("waiting for another mp3host to finish with " + song), std::string::npos) << result.err;
    const std::string info = RunOk({"info", song}).out;
    EXPECT_EQ(InfoValue(info, "  title"), "Waited") << info;
    EXPECT_EQ(InfoValue(info, "  artist"), "Other Writer") << info;
}

// A wait that the user ends writes nothing.
TEST_F(OneWriter, WaitingEndsWithAnInterruption) {
    const std::string song = PathOf("song.mp3");
    std::filesystem::copy_file(PathOf("original.mp3"), song);
    const std::string before = ReadFileBytes(song);
    const int held = open(song.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ProgramRun run;
    run.args = {"tag", song, "--title", "Never"};
    run.whileRunning = [&](pid_t child) {
        EXPECT_TRUE(WaitUntil([&] { return HasEnded(child) || WaitsForTheLock(child, song); }));
        kill(child, SIGINT);
    };
    const ProgramResult result = Run(run);
    close(held);
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(song), before);
}

}  // namespace
}  // namespace cli_test
