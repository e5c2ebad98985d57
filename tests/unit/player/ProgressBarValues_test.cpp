/*
 * Runs ProgressBarOf over a table of done and total counts and compares the value and maximum it
 * gives. After the exact match, each row must also keep the value between zero and the maximum.
 */
#include "player/core/ProgressBarValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace dvr::player {
namespace {

TEST(ProgressBarValues, CountsWithinTheIntRangeAndScaledBeyondIt)
{
    constexpr uint64_t intMax = std::numeric_limits<int>::max();
    struct Case {
        uint64_t done;
        uint64_t total;
        ProgressBarValues expected;
    };
    // Totals beyond the int range are halved until they fit, and the done count is divided alike:
    // 6,000,000,000 needs two halvings, giving 1,500,000,000 and 750,000,000.
    const Case cases[] = {
        {0, 0, {0, 0}},
        {0, 1000, {1000, 0}},
        {1000, 1000, {1000, 1000}},
        {1500, 1000, {1000, 1000}}, // past the end: shown full
        {intMax, intMax, {static_cast<int>(intMax), static_cast<int>(intMax)}},
        {1, intMax + 1, {static_cast<int>((intMax + 1) / 2), 0}},
        {3'000'000'000ull, 6'000'000'000ull, {1'500'000'000, 750'000'000}},
        {~0ull, ~0ull, {static_cast<int>(intMax), static_cast<int>(intMax)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        const ProgressBarValues v = ProgressBarOf(c.done, c.total);
        EXPECT_EQ(v, c.expected);
        EXPECT_LE(v.value, v.maximum);
        EXPECT_GE(v.value, 0);
    }
}

} // namespace
} // namespace dvr::player
