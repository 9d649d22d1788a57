/*
 * Checks that reading at a given offset neither uses nor moves the descriptor's own position,
 * fails when fewer bytes are left than asked for, and refuses a descriptor that has no offsets.
 */
#include "cli/files/read_at.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cli/files/file_system.h"
#include "tests/support/generated_audio.h"

namespace {

// The header checks read at offsets of a source that libsndfile has opened and reads on from its own position.
TEST(ReadAt, GivesTheBytesAtAnOffsetAndLeavesTheReadPosition) {
    testaudio::TempDir folder;
    const std::string file = folder.File("source.wav");
    const std::string bytes = "RIFF....WAVEfmt data";
    const int descriptor = cli::OpenFile(file, O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, bytes.data(), unsigned(bytes.size())), ssize_t(bytes.size()));
    ASSERT_EQ(lseek(descriptor, 4, SEEK_SET), 4);

    char at[4] = {};
    EXPECT_TRUE(cli::ReadAt(descriptor, 8, at, sizeof at));
    EXPECT_EQ(std::string(at, sizeof at), "WAVE");
    // Offset 18 of 20 leaves two bytes where four are wanted, and a part is not enough.
    EXPECT_FALSE(cli::ReadAt(descriptor, int64_t(bytes.size()) - 2, at, sizeof at));

    char next[4] = {};
    // Still at 4, where the seek put it, after one full and one failed read.
    EXPECT_EQ(read(descriptor, next, sizeof next), ssize_t(sizeof next));
    EXPECT_EQ(std::string(next, sizeof next), "....");
    close(descriptor);
}

TEST(ReadAt, RefusesAPipe) {
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(ends), 0);
#endif
    // With four bytes waiting, the refusal cannot come from an empty pipe.
    ASSERT_EQ(write(ends[1], "RIFF", 4), 4);
    char at[4] = {};
    EXPECT_FALSE(cli::ReadAt(ends[0], 0, at, sizeof at));
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
