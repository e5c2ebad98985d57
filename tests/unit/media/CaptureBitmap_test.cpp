/*
 * Random 32-bit pictures go through BitmapToDib and SaveDibFile, and the tests judge the bytes
 * that reach the disk. Headers and pixels are decoded here by hand, so a mistake in the code under
 * test cannot hide itself, and ffmpeg, which must be on the path, serves as a second reader. Bad
 * input is tried as well: BitmapToDib must answer with an empty vector and SaveDibFile with false.
 */
#include "media/CaptureBitmap.h"

#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const Bytes& b, std::size_t at)
{
    // Widening to uint32_t before the shift keeps a top byte of 0x80 or more out of the sign bit
    // of int. at() throws when the file is too short for the field, so the test fails instead of
    // reading past the end.
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
           uint32_t{b.at(at + 3)} << 24;
}
uint16_t le16(const Bytes& b, std::size_t at)
{
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Top-down 32-bit pixels (blue, green, red, 0xFF), random, with `padding`
// spare bytes after each row.
Bytes randomPixels(int width, int height, int padding, unsigned seed)
{
    // The fixed seed makes a failure repeatable. Spare row bytes stay random, so a converter that
    // took them for pixels would fail the comparison.
    std::mt19937 rng(seed);
    Bytes pixels(static_cast<std::size_t>(width * 4 + padding) * height);
    for (uint8_t& b : pixels)
        b = static_cast<uint8_t>(rng());
    // With 0xFF in the fourth byte, the 32-bit case can tell a cleared byte from a copied one: the
    // file must hold 0 there.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * (width * 4 + padding) + x * 4 + 3)] = 0xFF;
    return pixels;
}

// The bitmap file, read back by our own walk over its fields, and by ffmpeg:
// both see the picture's pixels.
TEST(CaptureBitmap, FileHoldsThePictureBottomUpWithoutColourTable)
{
    struct Case {
        int width, height, bits, padding;
        std::size_t fileSize; // 0: not checked
    };
    const Case cases[] = {
        {766, 574, 32, 0, 1758790},
        {766, 574, 24, 8, 14 + 40 + 2300 * 574},
        {3, 2, 24, 4, 14 + 40 + 12 * 2},
        {1, 1, 32, 0, 14 + 40 + 4},
    };
    dvr::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
                     std::to_string(c.bits));
        const std::size_t stride = static_cast<std::size_t>(c.width) * 4 + c.padding;
        const Bytes pixels = randomPixels(c.width, c.height, c.padding, 17);
        const Bytes dib = dvr::BitmapToDib(pixels.data(), c.width, c.height, stride, c.bits);
        const auto path = dir / "Capture.bmp";
        // The cases share one path and run from the largest file to the smallest, so the size
        // check also catches a tail left from the previous picture.
        ASSERT_TRUE(dvr::SaveDibFile(path, dib));
        const Bytes file = dvr::test::readFile(path);
        ASSERT_EQ(file.size(), c.fileSize);

        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(le32(file, 2), file.size());
        EXPECT_EQ(le32(file, 6), 0u);   // reserved
        EXPECT_EQ(le32(file, 10), 54u); // pixels right after the headers
        EXPECT_EQ(le32(file, 14), 40u);
        EXPECT_EQ(le32(file, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(le32(file, 22), static_cast<uint32_t>(c.height)); // positive: bottom-up
        EXPECT_EQ(le16(file, 26), 1);
        EXPECT_EQ(le16(file, 28), c.bits);
        EXPECT_EQ(le32(file, 30), 0u); // BI_RGB
        // Rows round up to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
        // 12 bytes, 9 of them pixels.
        const std::size_t row = ((static_cast<std::size_t>(c.width) * c.bits + 31) / 32) * 4;
        EXPECT_EQ(le32(file, 34), row * c.height);
        for (std::size_t at = 38; at < 54; at += 4)
            EXPECT_EQ(le32(file, at), 0u) << at;

        const std::size_t bytes = static_cast<std::size_t>(c.bits) / 8;
        Bytes rgb; // top-down red, green, blue
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* in = &pixels[y * stride + x * 4];
                // The top row comes last in the file: in the 3x2 picture at 24 bits, pixel (0, 0)
                // sits at 54 + 1 * 12 + 0 = 66.
                const std::size_t at = 54 + (c.height - 1 - y) * row + x * bytes;
                ASSERT_EQ(file[at], in[0]);
                ASSERT_EQ(file[at + 1], in[1]);
                ASSERT_EQ(file[at + 2], in[2]);
                if (c.bits == 32) {
                    ASSERT_EQ(file[at + 3], 0);
                }
                rgb.insert(rgb.end(), {in[2], in[1], in[0]});
            }
        for (int y = 0; y < c.height; ++y) // row padding is zero
            for (std::size_t at = c.width * bytes; at < row; ++at)
                ASSERT_EQ(file[54 + y * row + at], 0);

        const auto raw = dir / "capture.rgb";
        const dvr::test::ToolResult ffmpeg =
            dvr::test::runTool("ffmpeg -v error -y -i '" + path.string() +
                               "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'");
        ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
        EXPECT_EQ(dvr::test::readFile(raw), rgb);
    }
}

TEST(CaptureBitmap, RefusesWhatItCannotWrite)
{
    const Bytes pixels = randomPixels(4, 4, 0, 1);
    // Each of these calls spoils one argument of a valid 4x4 picture, whose rows need a stride of
    // at least 4 * 4 = 16 bytes.
    EXPECT_TRUE(dvr::BitmapToDib(pixels.data(), 4, 4, 16, 16).empty());
    EXPECT_TRUE(dvr::BitmapToDib(pixels.data(), 0, 4, 16, 32).empty());
    EXPECT_TRUE(dvr::BitmapToDib(pixels.data(), 4, -1, 16, 32).empty());
    EXPECT_TRUE(dvr::BitmapToDib(nullptr, 4, 4, 16, 32).empty());
    EXPECT_TRUE(dvr::BitmapToDib(pixels.data(), 4, 4, 12, 32).empty()); // rows overlap

    dvr::test::TempDir dir;
    EXPECT_FALSE(dvr::SaveDibFile(dir / "empty.bmp", {}));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.bmp"));
    const Bytes dib = dvr::BitmapToDib(pixels.data(), 4, 4, 16, 32);
    // The parent directory does not exist, and saving must fail rather than create it.
    EXPECT_FALSE(dvr::SaveDibFile(dir / "missing" / "Capture.bmp", dib));
}

} // namespace
