#include "cli/files/reserved_space.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ReserveCase {
    const char* name;
    int64_t reserved;  // bytes reserved before the writes
    size_t written;    // bytes then written
};

class ReservedSpace : public testing::TestWithParam<ReserveCase> {};

// Reserving changes no byte and no length, and the room not written into is given back.
TEST_P(ReservedSpace, LeavesTheBytesAndTheLengthAsWritten) {
    const ReserveCase& c = GetParam();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int descriptor = fileno(file);
    cli::ReserveFileSpace(descriptor, c.reserved);
    struct stat status {};
    ASSERT_EQ(fstat(descriptor, &status), 0);
    EXPECT_EQ(status.st_size, 0);
    std::vector<char> bytes(c.written);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 1);
    ASSERT_EQ(write(descriptor, bytes.data(), unsigned(bytes.size())), ssize_t(bytes.size()));
    cli::ReleaseUnusedSpace(descriptor);
    ASSERT_EQ(fstat(descriptor, &status), 0);
    EXPECT_EQ(status.st_size, off_t(c.written));
#ifndef _WIN32
    // Blocks of 512 bytes; a file system may round up to its own blocks and keep one of its index.
    EXPECT_LE(int64_t(status.st_blocks) * 512, int64_t(c.written) + 64 * 1024);
#endif
    std::vector<char> back(c.written);
    ASSERT_EQ(lseek(descriptor, 0, SEEK_SET), 0);
    ASSERT_EQ(read(descriptor, back.data(), unsigned(back.size())), ssize_t(back.size()));
    EXPECT_EQ(back, bytes);
    std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReservedSpace,
                         testing::Values(ReserveCase{"Nothing", 0, 5000}, ReserveCase{"Exact", 100000, 100000},
                                         ReserveCase{"MoreThanWritten", 8 << 20, 5000},
                                         ReserveCase{"LessThanWritten", 4096, 300000},
                                         ReserveCase{"NothingWritten", 1 << 20, 0}),
                         [](const testing::TestParamInfo<ReserveCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
