#include "viewer/search/core/IncomingBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

using dvr::IncomingBlock;

namespace {

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Feeds `data` in receives of at most `step` bytes, as a socket may give them.
void feed(IncomingBlock& block, const std::vector<uint8_t>& data, size_t step)
{
    size_t at = 0;
    while (!block.complete()) {
        const std::span<uint8_t> piece = block.nextPiece();
        ASSERT_FALSE(piece.empty());
        ASSERT_LE(piece.size(), IncomingBlock::kPiece);
        const size_t n = std::min({step, piece.size(), data.size() - at});
        std::memcpy(piece.data(), data.data() + at, n);
        block.received(n);
        at += n;
    }
}

} // namespace

TEST(IncomingBlock, AStatedLengthReservesNothingBeyondWhatArrives)
{
    // 8 MiB stated, nothing sent yet: room for the first receive only.
    IncomingBlock block(8u << 20);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(block.nextPiece().size(), IncomingBlock::kPiece);
    EXPECT_LE(block.capacity(), IncomingBlock::kPiece);

    // A thousand bytes arrive: still about one receive's worth.
    block.received(1000);
    EXPECT_EQ(block.have(), 1000u);
    block.nextPiece();
    EXPECT_LE(block.capacity(), 2 * (1000 + IncomingBlock::kPiece));

    // However much arrives, the buffer stays within twice that and a piece.
    const std::vector<uint8_t> some = pattern(3u << 20);
    IncomingBlock growing(8u << 20);
    size_t at = 0;
    while (at < some.size()) {
        const std::span<uint8_t> piece = growing.nextPiece();
        const size_t n = std::min(piece.size(), some.size() - at);
        std::memcpy(piece.data(), some.data() + at, n);
        growing.received(n);
        at += n;
        EXPECT_LE(growing.capacity(), 2 * (growing.have() + IncomingBlock::kPiece));
    }
    EXPECT_FALSE(growing.complete());
}

TEST(IncomingBlock, PiecesOfAnySizeMakeTheWholeBlock)
{
    const std::vector<uint8_t> data = pattern(123457);
    for (const size_t step : {size_t{3}, size_t{4096}, IncomingBlock::kPiece - 1,
                              IncomingBlock::kPiece, size_t{1} << 20}) {
        IncomingBlock block(data.size());
        feed(block, data, step);
        EXPECT_TRUE(block.complete()) << step;
        EXPECT_TRUE(block.nextPiece().empty()) << step;
        EXPECT_LE(block.capacity(), data.size()) << step;
        EXPECT_EQ(block.take(), data) << step;
    }
}

TEST(IncomingBlock, EmptyBlockAndOverlongReports)
{
    IncomingBlock empty(0);
    EXPECT_TRUE(empty.complete());
    EXPECT_TRUE(empty.nextPiece().empty());
    EXPECT_TRUE(empty.take().empty());

    // A report of more than the piece held counts only the piece.
    IncomingBlock block(10);
    const std::span<uint8_t> piece = block.nextPiece();
    ASSERT_EQ(piece.size(), 10u);
    std::iota(piece.begin(), piece.end(), uint8_t{1});
    block.received(50);
    EXPECT_TRUE(block.complete());
    EXPECT_EQ(block.take(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A report without a piece asked for adds nothing.
    IncomingBlock unasked(10);
    unasked.received(5);
    EXPECT_EQ(unasked.have(), 0u);
}
