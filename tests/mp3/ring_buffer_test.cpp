/*
 * Checks a ring buffer that keeps one slot unused, so that a full ring can be told from an empty
 * one. Values pushed at the write position come back in order at the read position, and both wrap
 * at the end of the storage. The bulk calls return how many elements they handled, which may be
 * fewer than asked for. Each test builds its own ring.
 */
#include "mp3/ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Counts up from first and wraps after 255, so element 256 of a sequence from 0 is 0 again.
std::vector<uint8_t> Sequence(int32_t count, uint8_t first = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(RingBufferTest, OneSlotStaysFree) {
    RingBuffer<uint8_t> ring(4096);
    const std::vector<uint8_t> bytes = Sequence(5000);
    EXPECT_EQ(ring.FreeSpace(), 4096);
    // FreeSpace counts the slot that is never filled: an empty ring reports 4096 but takes 4095,
    // and a full one still reports 1.
    EXPECT_EQ(ring.PushMany(bytes.data(), 5000), 4095);
    EXPECT_EQ(ring.FreeSpace(), 1);
    EXPECT_EQ(ring.Stored(), 4095);
    EXPECT_EQ(ring.PushMany(bytes.data(), 10), 0);
    EXPECT_FALSE(ring.Push(1));
}

TEST(RingBufferTest, PushFailsOnlyWhenTheNextSlotIsTheReadPosition) {
    RingBuffer<uint32_t> ring(8);
    for (uint32_t i = 0; i < 6; ++i) ASSERT_TRUE(ring.Push(i));  // write position at capacity - 2
    // The write position moves from 6 to 7. One more push would wrap it to 0, where the read
    // position still is, so that push is refused.
    EXPECT_TRUE(ring.Push(6));
    EXPECT_FALSE(ring.Push(7));
}

TEST(RingBufferTest, PeekLeavesTheContentsAndSkipDropsThem) {
    RingBuffer<uint8_t> ring(4096);
    const std::vector<uint8_t> bytes = Sequence(100);
    ring.PushMany(bytes.data(), 100);
    std::vector<uint8_t> out(1024);
    const int32_t freeBefore = ring.FreeSpace();
    EXPECT_EQ(ring.Peek(out.data(), 1024), 100);
    EXPECT_EQ(ring.FreeSpace(), freeBefore);
    EXPECT_EQ(ring.Skip(30), 30);
    EXPECT_EQ(ring.Stored(), 70);
    EXPECT_EQ(ring.Peek(out.data(), 1), 1);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(ring.Skip(1000), 70);
    EXPECT_EQ(ring.Stored(), 0);
    EXPECT_EQ(ring.Skip(5), 0);
}

TEST(RingBufferTest, SetCapacityEmptiesTheRing) {
    RingBuffer<float> ring(16);
    const float samples[5] = {1, 2, 3, 4, 5};
    ring.PushMany(samples, 5);
    // The five stored samples are dropped, although they would fit into the new capacity.
    EXPECT_TRUE(ring.SetCapacity(100));
    EXPECT_EQ(ring.Stored(), 0);
    EXPECT_EQ(ring.FreeSpace(), 100);
    // Zero is a valid capacity; only a negative one is refused.
    EXPECT_TRUE(ring.SetCapacity(0));
    EXPECT_EQ(ring.FreeSpace(), 0);
    EXPECT_FALSE(ring.SetCapacity(-1));
}

TEST(RingBufferTest, AnEmptyRingWithoutStorageTakesAndGivesNothing) {
    RingBuffer<uint8_t> ring;
    uint8_t byte = 7;
    EXPECT_EQ(ring.Capacity(), 0);
    EXPECT_FALSE(ring.Push(byte));
    EXPECT_EQ(ring.PushMany(&byte, 1), 0);
    EXPECT_EQ(ring.Peek(&byte, 1), 0);
    EXPECT_EQ(ring.ReadMany(&byte, 1), 0);
    EXPECT_EQ(ring.Skip(1), 0);
}

// Block sizes that are prime to the capacity make every transfer cross the end of the storage sooner or later.
TEST(RingBufferTest, TransfersAcrossTheEndKeepTheOrder) {
    struct Case {
        int32_t capacity, pushBlock, readBlock;
    };
    for (const Case c : {Case{7, 3, 2}, Case{16, 15, 4}, Case{4096, 4095, 1024}, Case{13, 5, 12}}) {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.pushBlock << "/" << c.readBlock);
        RingBuffer<uint32_t> ring(c.capacity);
        uint32_t nextIn = 0, nextOut = 0;
        std::vector<uint32_t> block(static_cast<size_t>(std::max(c.pushBlock, c.readBlock)));
        for (int round = 0; round < 200; ++round) {
            std::iota(block.begin(), block.begin() + c.pushBlock, nextIn);
            // Values that were not accepted are offered again in the next round. With 7/3/2 the
            // ring holds 4 before round five and has room for 2 more, so nextIn grows by 2, not 3.
            nextIn += static_cast<uint32_t>(ring.PushMany(block.data(), c.pushBlock));
            const int32_t got = ring.ReadMany(block.data(), c.readBlock);
            for (int32_t i = 0; i < got; ++i) ASSERT_EQ(block[static_cast<size_t>(i)], nextOut++);
            ASSERT_EQ(ring.Stored(), static_cast<int32_t>(nextIn - nextOut));
        }
        // Guards against a loop that passes because little or nothing was transferred.
        EXPECT_GT(nextOut, static_cast<uint32_t>(c.capacity) * 3);
    }
}

TEST(RingBufferTest, ClearEmptiesWithoutFreeing) {
    RingBuffer<uint8_t> ring(8);
    const std::vector<uint8_t> bytes = Sequence(5);
    ring.PushMany(bytes.data(), 5);
    ring.Clear();
    EXPECT_EQ(ring.Stored(), 0);
    EXPECT_EQ(ring.Capacity(), 8);
    // Without Clear only 2 of these would fit, since capacity 8 holds 7 and 5 were stored.
    EXPECT_EQ(ring.PushMany(bytes.data(), 5), 5);
}

}  // namespace
