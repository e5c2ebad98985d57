// The queue of decoded sound: order, the bound that pushes the oldest out,
// generations that drop a block decoded before the queue was emptied, pops cut
// to the buffer, and a producer and a consumer on two threads.

#include "media/PcmBlockQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using dvr::PcmBlockQueue;

std::vector<uint8_t> blockOf(uint8_t value, size_t size = 8)
{
    return std::vector<uint8_t>(size, value);
}

uint8_t popValue(PcmBlockQueue& queue)
{
    uint8_t out[8] = {};
    return queue.PopInto(out, sizeof out) > 0 ? out[0] : 0;
}

TEST(PcmBlockQueue, KeepsOrderAndDropsTheOldestWhenFull)
{
    PcmBlockQueue queue(96);
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(queue.Append(blockOf(static_cast<uint8_t>(i))), std::min(i, 96));
    EXPECT_EQ(queue.Count(), 96u);
    // 1..4 were pushed out; 5..100 remain in order.
    for (int i = 5; i <= 100; ++i)
        EXPECT_EQ(popValue(queue), i);
    EXPECT_EQ(queue.Count(), 0u);
    uint8_t out[8] = {0xEE};
    EXPECT_EQ(queue.PopInto(out, sizeof out), 0);
    EXPECT_EQ(out[0], 0xEE); // nothing written when empty
}

TEST(PcmBlockQueue, PopsIntoTheBufferItIsGiven)
{
    PcmBlockQueue queue(4);
    queue.Append(blockOf(7, 300));
    std::vector<uint8_t> small(256, 0);
    EXPECT_EQ(queue.PopInto(small.data(), 256), 256); // cut to the buffer
    EXPECT_EQ(queue.Count(), 0u);
    queue.Append(blockOf(8, 16));
    EXPECT_EQ(queue.PopInto(nullptr, 256), 0);
    EXPECT_EQ(queue.PopInto(small.data(), 0), 0);
    EXPECT_EQ(queue.Count(), 1u); // a pop that could not copy takes nothing
}

TEST(PcmBlockQueue, ABlockFromBeforeTheQueueWasEmptiedIsDropped)
{
    PcmBlockQueue queue(8);
    const uint64_t before = queue.Generation();
    EXPECT_EQ(queue.AppendIfCurrent(before, blockOf(1)), 1u);
    const uint64_t after = queue.Clear();
    EXPECT_NE(after, before);
    EXPECT_EQ(queue.Generation(), after);
    EXPECT_FALSE(queue.AppendIfCurrent(before, blockOf(2)).has_value());
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.AppendIfCurrent(after, blockOf(3)), 1u);
}

TEST(PcmBlockQueue, AProducerAndAConsumerOnTwoThreads)
{
    PcmBlockQueue queue(16);
    constexpr int kBlocks = 5000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < kBlocks; ++i) {
            // Waits for room as the player's audio thread does.
            while (queue.Count() >= 16)
                queue.WaitForCountAtMost(8, std::chrono::milliseconds(50));
            std::vector<uint8_t> block(4);
            for (int b = 0; b < 4; ++b)
                block[static_cast<size_t>(b)] = static_cast<uint8_t>(i >> (8 * b));
            queue.Append(block);
        }
        done = true;
    });
    int expected = 0;
    while (expected < kBlocks) {
        uint8_t out[4];
        if (queue.PopInto(out, 4) == 4) {
            const int value = out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24);
            ASSERT_EQ(value, expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(done);
}

} // namespace
