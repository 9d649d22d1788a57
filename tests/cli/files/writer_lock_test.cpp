/*
 * Opens one file twice in the same process and checks that a writer lock taken through the first
 * descriptor is refused to the second, leaves the second's reads alone, and ends when the first is
 * closed.
 */
#include "cli/files/writer_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cli/files/file_system.h"
#include "tests/support/generated_audio.h"

namespace {

// Each open of a file is its own holder, as a second mp3host's would be: flock on Linux, LockFileEx on Windows.
TEST(WriterLock, IsRefusedToASecondHolderUntilTheFirstClosesAndNeverHoldsReadersBack) {
    testaudio::TempDir folder;
    const std::string file = folder.File("song.mp3");
    const std::string bytes = "ID3 and frames";
    const int writer = cli::OpenFile(file, O_CREAT | O_RDWR | O_TRUNC, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, bytes.data(), unsigned(bytes.size())), ssize_t(bytes.size()));
    int failure = 0;
    ASSERT_EQ(cli::TryTakeWriterLock(writer, failure), cli::WriterLockAttempt::kTaken) << failure;

    // A separate open has its own offset, which starts at 0 whatever the first descriptor has
    // written, so the read below gets the content from its beginning without a seek.
    const int second = cli::OpenFile(file, O_RDWR);
    ASSERT_GE(second, 0);
    EXPECT_EQ(cli::TryTakeWriterLock(second, failure), cli::WriterLockAttempt::kHeldElsewhere) << failure;
    std::string read(bytes.size(), '\0');
    EXPECT_EQ(::read(second, read.data(), unsigned(read.size())), ssize_t(bytes.size()));
    EXPECT_EQ(read, bytes);

    close(writer);
    EXPECT_EQ(cli::TryTakeWriterLock(second, failure), cli::WriterLockAttempt::kTaken) << failure;
    close(second);
}

}  // namespace
