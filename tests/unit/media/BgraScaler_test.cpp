#include "media/BgraScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// FFmpeg's vector colour conversion writes whole groups of pixels past the end
// of rows that are no multiple of 16; behind the picture's last row that would
// be someone else's memory (the sanitizers do not see inside FFmpeg).
TEST(BgraScaler, WritesNothingBehindThePicture)
{
    struct Case {
        int srcWidth, srcHeight, dstWidth, dstHeight;
    };
    const Case cases[] = {
        {704, 576, 766, 574}, {352, 240, 380, 284}, {720, 480, 508, 379}, {704, 576, 200, 150},
        {704, 576, 189, 141}, {360, 288, 360, 288}, {362, 290, 362, 290}, {704, 576, 766, 575},
        {176, 144, 198, 100}, {352, 288, 34, 18},
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(16, 235);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) + " to " +
                     std::to_string(c.dstWidth) + "x" + std::to_string(c.dstHeight));
        const int chromaWidth = (c.srcWidth + 1) / 2;
        const int chromaHeight = (c.srcHeight + 1) / 2;
        Bytes y(static_cast<size_t>(c.srcWidth) * c.srcHeight);
        Bytes u(static_cast<size_t>(chromaWidth) * chromaHeight);
        Bytes v(u.size());
        for (Bytes* plane : {&y, &u, &v})
            std::generate(plane->begin(), plane->end(), [&] { return byte(rng); });
        const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int strides[3] = {c.srcWidth, chromaWidth, chromaWidth};

        constexpr size_t kGuard = 512;
        const size_t pictureBytes = static_cast<size_t>(c.dstWidth) * 4 * c.dstHeight;
        Bytes out(pictureBytes + kGuard, 0xEE);
        dvr::BgraScaler scaler;
        // Twice: the second put runs on the cached contexts.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(scaler.ScaleYuv420(planes, strides, c.srcWidth, c.srcHeight, out.data(),
                                           c.dstWidth * 4, c.dstWidth, c.dstHeight));
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(pictureBytes),
                                    out.end(), [](uint8_t b) { return b == 0xEE; }));
        }
        // Every pixel was written: all opaque.
        int unwritten = 0;
        for (size_t a = 3; a < pictureBytes; a += 4)
            unwritten += out[a] != 255 ? 1 : 0;
        EXPECT_EQ(unwritten, 0);
    }
}

} // namespace
