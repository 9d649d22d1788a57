/*
 * Checks the three host streams against one shared script and then for what is particular to each.
 * The script writes ten counting bytes to an empty stream and seeks and reads among them, so that
 * a byte's value tells the offset it came from. Memory streams are then tested for growth past
 * their end, and file streams for reopening, large offsets and open errors. The faulty stream
 * wraps a memory stream and spoils calls picked by number, which lets a test foresee exactly which
 * call fails or moves fewer bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apphost/faulty_stream.h"
#include "apphost/file_stream.h"
#include "apphost/memory_stream.h"

using apphost::FaultyStream;
using apphost::FileStream;
using apphost::MemoryStream;

namespace {

// Byte i holds i, wrapping after 255. The sizes used here stay at 200 or below, so each value
// stands for one offset.
std::vector<uint8_t> Counting(size_t byteCount) {
    std::vector<uint8_t> bytes(byteCount);
    for (size_t i = 0; i < byteCount; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// Starts from -1, which no valid position equals, so a Tell that leaves its output alone is
// noticed.
int64_t Position(IHostStream& stream) {
    int64_t position = -1;
    EXPECT_EQ(stream.Tell(&position), kResultOk);
    return position;
}

// Runs the same script on any stream: the behaviour callers rely on from every stream.
void ExpectStreamBasics(IHostStream& stream) {
    // The stream must be empty and at position 0 on entry. It is left holding exactly these ten
    // bytes, which both callers compare afterwards.
    const std::vector<uint8_t> bytes = Counting(10);
    int32_t moved = -1;
    ASSERT_EQ(stream.Write(bytes.data(), 10, &moved), kResultOk);
    EXPECT_EQ(moved, 10);
    int64_t position = -1;
    // Four back from the end of ten bytes is position 6. The read of 8 below therefore gets only
    // the bytes 6, 7, 8 and 9.
    ASSERT_EQ(stream.Seek(-4, IHostStream::kFromEnd, &position), kResultOk);
    EXPECT_EQ(position, 6);
    uint8_t got[8] = {};
    ASSERT_EQ(stream.Read(got, 8, &moved), kResultOk) << "a read at the end delivers fewer bytes, not a failure";
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(got[0], 6);
    EXPECT_EQ(got[3], 9);
    EXPECT_EQ(Position(stream), 10);
    EXPECT_NE(stream.Seek(-11, IHostStream::kFromEnd, &position), kResultOk) << "before the start";
    EXPECT_EQ(Position(stream), 10) << "a failed seek leaves the position";
    // The second seek counts from where the first one ended: 2 + 3 = 5. Both also show that the
    // resulting position may be left unasked by passing null.
    ASSERT_EQ(stream.Seek(2, IHostStream::kFromStart, nullptr), kResultOk);
    ASSERT_EQ(stream.Seek(3, IHostStream::kFromCurrent, nullptr), kResultOk);
    EXPECT_EQ(Position(stream), 5);
    EXPECT_NE(stream.Seek(0, 7, nullptr), kResultOk) << "unknown origin";
    // A negative count and a null buffer must be reported as failures by the stream itself.
    EXPECT_NE(stream.Read(got, -1, &moved), kResultOk);
    EXPECT_NE(stream.Read(nullptr, 1, &moved), kResultOk);
}

// Reserves a unique path for one test and removes the file at the end. Declare it before the
// streams that open the path, so that they are released before the file is removed.
class TempFile {
public:
    TempFile() {
        // mkstemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/apphost_stream_XXXXXX";
        const int descriptor = mkstemp(pattern);
        // Only the name is wanted; the streams open the file by path themselves.
        if (descriptor >= 0) close(descriptor);
        path_ = pattern;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(MemoryStream, BehavesAsAStream) {
    auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream());
    ExpectStreamBasics(*stream.get());
    EXPECT_EQ(stream->Bytes(), Counting(10));
}

TEST(MemoryStream, WritingBeyondTheEndGrowsItWithZeros) {
    auto stream = RefPtr<MemoryStream>::Adopt(new MemoryStream(Counting(4)));
    EXPECT_EQ(Position(*stream.get()), 0) << "starts at the beginning";
    // Seeking past the end is allowed and changes no bytes. From position 6 the write fills
    // offsets 4 and 5 with zeros and brings the size to 8.
    ASSERT_EQ(stream->Seek(2, IHostStream::kFromEnd, nullptr), kResultOk);
    const uint8_t tail[2] = {0xAA, 0xBB};
    ASSERT_EQ(stream->Write(tail, 2, nullptr), kResultOk);
    EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{0, 1, 2, 3, 0, 0, 0xAA, 0xBB}));
    // The end of this write would be INT64_MAX + 1, which overflows. The seek still succeeds; the
    // write has to fail and leave the eight bytes as they were.
    ASSERT_EQ(stream->Seek(INT64_MAX - 1, IHostStream::kFromStart, nullptr), kResultOk);
    EXPECT_NE(stream->Write(tail, 2, nullptr), kResultOk) << "a position that memory cannot reach";
    EXPECT_EQ(stream->Bytes().size(), 8u);
}

TEST(FileStream, BehavesAsAStreamAndKeepsWhatWasWritten) {
    TempFile file;
    std::string error;
    {
        auto stream = FileStream::Open(file.Path(), FileStream::Mode::kCreate, error);
        ASSERT_TRUE(stream) << error;
        ExpectStreamBasics(*stream.get());
    }
    auto reopened = FileStream::Open(file.Path(), FileStream::Mode::kRead, error);
    ASSERT_TRUE(reopened) << error;
    // The buffer is larger than the ten bytes expected, so surplus bytes in the file would show in
    // the comparison.
    std::vector<uint8_t> got(16);
    int32_t moved = 0;
    ASSERT_EQ(reopened->Read(got.data(), 16, &moved), kResultOk);
    got.resize(moved);
    EXPECT_EQ(got, Counting(10));
    EXPECT_NE(reopened->Write(got.data(), 1, nullptr), kResultOk) << "opened for reading only";
}

TEST(FileStream, SeeksBeyondFourGigabytes) {
    TempFile file;
    std::string error;
    auto stream = FileStream::Open(file.Path(), FileStream::Mode::kCreate, error);
    ASSERT_TRUE(stream) << error;
    // Cut to 32 bits this offset would be 7, so an offset narrowed anywhere on the way gives a
    // different position.
    const int64_t far = (int64_t{1} << 32) + 7;
    int64_t position = 0;
    ASSERT_EQ(stream->Seek(far, IHostStream::kFromStart, &position), kResultOk);
    EXPECT_EQ(position, far);
    const uint8_t byte = 0x5A;
    // The seek alone stores nothing. This one byte makes the file more than 4 GB long, mostly as a
    // hole, which a file system may refuse; the test is then skipped, not failed.
    if (stream->Write(&byte, 1, nullptr) != kResultOk) GTEST_SKIP() << "file system refuses sparse large files";
    ASSERT_EQ(stream->Seek(-1, IHostStream::kFromEnd, &position), kResultOk);
    EXPECT_EQ(position, far);
    uint8_t got = 0;
    ASSERT_EQ(stream->Read(&got, 1, nullptr), kResultOk);
    EXPECT_EQ(got, byte);
}

TEST(FileStream, ReportsWhyAFileCannotBeOpened) {
    std::string error;
    for (auto mode : {FileStream::Mode::kRead, FileStream::Mode::kReadWrite}) {
        // Without this, the message from the first mode could satisfy the check for the second.
        error.clear();
        EXPECT_FALSE(FileStream::Open("/nonexistent/dir/file.mp3", mode, error));
        EXPECT_NE(error.find("/nonexistent/dir/file.mp3"), std::string::npos) << error;
    }
}

TEST(FaultyStream, SpoilsExactlyTheChosenCallsOfEachKind) {
    auto inner = RefPtr<IHostStream>::Adopt(new MemoryStream(Counting(100)));
    auto faulty = RefPtr<FaultyStream>::Adopt(new FaultyStream(inner));
    // Calls are numbered from 1, separately for reads, seeks and writes. So read 2 fails and read
    // 3 is shortened, seek 1 fails, write 1 fails and write 2 is shortened.
    faulty->FailRead(2);
    faulty->ShortenRead(3);
    faulty->FailSeek(1);
    faulty->FailWrite(1);
    faulty->ShortenWrite(2);

    uint8_t got[10] = {};
    int32_t moved = -1;
    EXPECT_EQ(faulty->Read(got, 10, &moved), kResultOk);
    EXPECT_EQ(moved, 10);
    EXPECT_NE(faulty->Read(got, 10, &moved), kResultOk);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(Position(*faulty.get()), 10) << "a failed read moves nothing";
    EXPECT_EQ(faulty->Read(got, 10, &moved), kResultOk) << "a shortened read still reports success";
    // With no kept count chosen, half goes through: 5 of 10 here and 2 of 4 in the write below.
    // The position advances by just that much, from 10 to 15.
    EXPECT_EQ(moved, 5);
    EXPECT_EQ(got[0], 10);
    EXPECT_EQ(Position(*faulty.get()), 15);

    EXPECT_NE(faulty->Seek(0, IHostStream::kFromStart, nullptr), kResultOk);
    EXPECT_EQ(Position(*faulty.get()), 15);
    EXPECT_EQ(faulty->Seek(0, IHostStream::kFromStart, nullptr), kResultOk);

    const uint8_t ones[4] = {1, 1, 1, 1};
    EXPECT_NE(faulty->Write(ones, 4, &moved), kResultOk);
    EXPECT_EQ(faulty->Write(ones, 4, &moved), kResultOk);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(faulty->Write(ones, 4, &moved), kResultOk);
    EXPECT_EQ(moved, 4);

    // Spoiled calls count like the others. The Tell calls made through Position are not counted as
    // seeks, so only the two explicit ones appear.
    EXPECT_EQ(faulty->ReadCalls(), 3);
    EXPECT_EQ(faulty->SeekCalls(), 2);
    EXPECT_EQ(faulty->WriteCalls(), 3);
}

TEST(FaultyStream, KeepsTheChosenByteCountOfAShortenedRead) {
    auto faulty =
        RefPtr<FaultyStream>::Adopt(new FaultyStream(RefPtr<IHostStream>::Adopt(new MemoryStream(Counting(200)))));
    faulty->ShortenRead(1);
    // Replaces the half with a fixed count. The inner stream holds 200 bytes, so a result of 127
    // comes from the shortening and not from reaching the end.
    faulty->SetKeptByteCount(127);
    uint8_t got[128];
    int32_t moved = 0;
    EXPECT_EQ(faulty->Read(got, 128, &moved), kResultOk);
    EXPECT_EQ(moved, 127);
}

}  // namespace
