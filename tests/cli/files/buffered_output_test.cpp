/*
 * Checks a gathering writer against a plain string that receives the same bytes. The first test
 * writes, seeks, reads and asks for positions through one object, keeping the string in step, and
 * compares the file itself only after a flush. The second uses a device that refuses bytes, to pin
 * down when a failed write shows and that its reason stays. Both draw their bytes from one pattern
 * helper, so a misplaced piece shows as a mismatch.
 */
#include "cli/files/buffered_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/generated_audio.h"

namespace {

using cli::BufferedOutput;

// The bytes repeat after 23, which does not divide a power of two, so a piece shifted by 4096 or
// 8192 bytes does not match itself.
std::string Pattern(size_t length, char first) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = char(first + i % 23);
    return bytes;
}

std::string Contents(int descriptor) {
    std::string bytes;
    char buffer[65536];
    // Moves the descriptor's own position, so call it only when the output under test has nothing
    // more to write.
    lseek(descriptor, 0, SEEK_SET);
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(got));
    return bytes;
}

// As a sound file writer uses it: data in pieces of any size, then the header written again at the start, the
// length and position asked on the way.
TEST(BufferedOutputTest, GivesTheFileWhatWasWrittenWhereverItWasWritten) {
    testaudio::TempDir dir;
    const int descriptor = open(dir.File("out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    BufferedOutput output(descriptor);
    std::string expected;
    for (size_t length : {size_t(44), size_t(1), size_t(8190), BufferedOutput::kBlockBytes - 1,
                          BufferedOutput::kBlockBytes, size_t(3), 3 * BufferedOutput::kBlockBytes + 5, size_t(8192)}) {
        // The first letter shifts with the length so far: 'a' at 0, 'c' at 44 (44 % 7 is 2), 'd'
        // at 45.
        const std::string piece = Pattern(length, char('a' + expected.size() % 7));
        ASSERT_EQ(output.Write(piece.data(), piece.size()), piece.size());
        expected += piece;
        EXPECT_EQ(output.Tell(), off_t(expected.size()));
    }
    EXPECT_EQ(output.Length(), int64_t(expected.size()));

    const std::string header = Pattern(44, 'H');
    ASSERT_EQ(output.Seek(0, SEEK_SET), 0);
    ASSERT_EQ(output.Write(header.data(), header.size()), header.size());
    expected.replace(0, header.size(), header);
    EXPECT_EQ(output.Tell(), off_t(header.size()));
    char read[8] = {};
    // No flush stands between the write and this read. It must give bytes 44 to 51: the one-byte
    // second piece and the first seven bytes of the third.
    ASSERT_EQ(output.Read(read, sizeof read), ssize_t(sizeof read));
    EXPECT_EQ(std::string(read, sizeof read), expected.substr(header.size(), sizeof read));

    // The read left the position at 52, so without this seek the tail would overwrite old bytes
    // instead of extending the file.
    ASSERT_EQ(output.Seek(0, SEEK_END), off_t(expected.size()));
    const std::string tail = Pattern(100, 'T');
    ASSERT_EQ(output.Write(tail.data(), tail.size()), tail.size());
    expected += tail;
    EXPECT_EQ(output.Length(), int64_t(expected.size()));
    ASSERT_TRUE(output.Flush());
    EXPECT_EQ(output.WriteErrno(), 0);
    EXPECT_TRUE(Contents(descriptor) == expected);
    close(descriptor);
}

TEST(BufferedOutputTest, KeepsTheFirstFailedWritesReasonAndTakesNothingAfterIt) {
    // On Linux this device opens normally and fails writes with ENOSPC.
    const int descriptor = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) GTEST_SKIP() << "no /dev/full";
    BufferedOutput output(descriptor);
    const std::string small = Pattern(1000, 'a');
    // Gathered, the bytes fail only when they go out.
    EXPECT_EQ(output.Write(small.data(), small.size()), small.size());
    EXPECT_FALSE(output.Flush());
    EXPECT_EQ(output.WriteErrno(), ENOSPC);
    EXPECT_EQ(output.Write(small.data(), small.size()), 0u);
    const std::string large = Pattern(BufferedOutput::kBlockBytes, 'b');
    EXPECT_EQ(output.Write(large.data(), large.size()), 0u);
    EXPECT_EQ(output.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(output.WriteErrno(), ENOSPC);
    close(descriptor);

    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    // A fresh object is needed, because the first one already holds its error and would refuse the
    // block for that reason.
    BufferedOutput direct(full);
    EXPECT_EQ(direct.Write(large.data(), large.size()), 0u) << "a block as large as the buffer goes out at once";
    EXPECT_EQ(direct.WriteErrno(), ENOSPC);
    close(full);
}

}  // namespace
