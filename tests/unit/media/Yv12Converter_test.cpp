#include "media/Yv12Converter.h"

#include <xvid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A YUV 4:2:0 picture of random samples in planes with padded rows.
struct Picture {
    int width, height;
    int strides[3];
    Bytes planes[3];
    const uint8_t* pointers[3];

    Picture(int w, int h, int padding, std::mt19937& rng) : width(w), height(h)
    {
        std::uniform_int_distribution<int> byte(0, 255);
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        strides[0] = w + padding;
        strides[1] = strides[2] = cw + padding;
        planes[0].resize(static_cast<size_t>(strides[0]) * h);
        planes[1].resize(static_cast<size_t>(strides[1]) * ch);
        planes[2].resize(static_cast<size_t>(strides[2]) * ch);
        for (int i = 0; i < 3; ++i) {
            for (uint8_t& b : planes[i])
                b = static_cast<uint8_t>(byte(rng));
            pointers[i] = planes[i].data();
        }
    }
};

// xvidcore's conversion of the whole even part in one call, alpha set to 255
// afterwards: what the converter must give, however it splits the work.
Bytes wholePictureConversion(const Picture& p, int dstStride)
{
    const int w = p.width & ~1;
    const int h = p.height & ~1;
    Bytes block(static_cast<size_t>(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        std::memcpy(&block[static_cast<size_t>(y) * w],
                    &p.planes[0][static_cast<size_t>(y) * p.strides[0]], static_cast<size_t>(w));
    uint8_t* v = block.data() + static_cast<size_t>(w) * h;
    uint8_t* u = v + static_cast<size_t>(w / 2) * (h / 2);
    for (int y = 0; y < h / 2; ++y) {
        std::memcpy(v + static_cast<size_t>(y) * (w / 2),
                    &p.planes[2][static_cast<size_t>(y) * p.strides[2]],
                    static_cast<size_t>(w / 2));
        std::memcpy(u + static_cast<size_t>(y) * (w / 2),
                    &p.planes[1][static_cast<size_t>(y) * p.strides[1]],
                    static_cast<size_t>(w / 2));
    }
    Bytes out(static_cast<size_t>(dstStride) * h, 0x5A);
    xvid_gbl_convert_t convert{};
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_YV12;
    convert.input.plane[0] = block.data();
    convert.input.stride[0] = w;
    convert.output.csp = XVID_CSP_BGRA;
    convert.output.plane[0] = out.data();
    convert.output.stride[0] = dstStride;
    convert.width = w;
    convert.height = h;
    EXPECT_GE(xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * dstStride + 4 * x + 3] = 0xFF;
    return out;
}

TEST(Yv12Converter, MatchesOneWholePictureConversionOfXvidcore)
{
    ASSERT_TRUE(dvr::Yv12Converter::IsAvailable());
    std::mt19937 rng(17);
    struct Case {
        int width, height, padding, dstPadding;
    };
    // Heights below, at and between multiples of the band; widths that are
    // not multiples of 8 or 16; odd sizes (the last row and column are left);
    // the narrowest picture taken.
    const Case cases[] = {
        {704, 576, 0, 0}, {704, 576, 64, 16}, {706, 578, 10, 8}, {352, 288, 32, 0},
        {33, 35, 3, 4},   {16, 2, 0, 0},      {18, 64, 0, 12},   {1920, 1088, 0, 0},
        {16, 31, 1, 0},   {720, 66, 0, 0},
    };
    dvr::Yv12Converter converter;
    for (const Case& c : cases) {
        const Picture p(c.width, c.height, c.padding, rng);
        const int dstStride = (c.width & ~1) * 4 + c.dstPadding;
        const Bytes expected = wholePictureConversion(p, dstStride);
        Bytes out(expected.size(), 0x5A);
        ASSERT_TRUE(
            converter.Convert(p.pointers, p.strides, c.width, c.height, out.data(), dstStride));
        ASSERT_EQ(out, expected) << c.width << " x " << c.height;
    }
}

// Target rows with room past a width that is no multiple of 16 (xvidcore's
// vector conversion then ran such rows whole and walked outside the pictures):
// the rows come out as a conversion into unpadded rows gives them, and the
// padding stays untouched.
TEST(Yv12Converter, PaddedTargetRowsOfWidthsOffSixteen)
{
    std::mt19937 rng(23);
    struct Case {
        int width, height, dstPadding;
    };
    const Case cases[] = {
        {46, 29, 8}, {30, 16, 8}, {26, 8, 24}, {706, 10, 56}, {44, 18, 64}, {33, 35, 60},
    };
    dvr::Yv12Converter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Picture p(c.width, c.height, 0, rng);
        const int rowBytes = (c.width & ~1) * 4;
        const Bytes tight = wholePictureConversion(p, rowBytes);
        const int dstStride = rowBytes + c.dstPadding;
        Bytes out(static_cast<size_t>(dstStride) * (c.height & ~1), 0x5A);
        ASSERT_TRUE(
            converter.Convert(p.pointers, p.strides, c.width, c.height, out.data(), dstStride));
        for (int y = 0; y < (c.height & ~1); ++y) {
            const auto row = out.begin() + static_cast<std::ptrdiff_t>(y) * dstStride;
            ASSERT_TRUE(std::equal(row, row + rowBytes,
                                   tight.begin() + static_cast<std::ptrdiff_t>(y) * rowBytes))
                << "row " << y;
            ASSERT_TRUE(std::all_of(row + rowBytes, row + dstStride,
                                    [](uint8_t b) { return b == 0x5A; }))
                << "row " << y;
        }
    }
}

TEST(Yv12Converter, RefusesWhatItCannotConvert)
{
    std::mt19937 rng(3);
    const Picture p(16, 16, 0, rng);
    Bytes out(16 * 16 * 4);
    dvr::Yv12Converter converter;
    // xvidcore writes past the rows of pictures narrower than 16 pixels.
    EXPECT_FALSE(converter.Convert(p.pointers, p.strides, 14, 16, out.data(), 64));
    EXPECT_FALSE(converter.Convert(p.pointers, p.strides, 1, 16, out.data(), 64));
    EXPECT_FALSE(converter.Convert(p.pointers, p.strides, 16, 1, out.data(), 64));
    EXPECT_FALSE(converter.Convert(p.pointers, p.strides, 16, 16, nullptr, 64));
    EXPECT_FALSE(converter.Convert(p.pointers, p.strides, 16, 16, out.data(), 63));
    EXPECT_TRUE(converter.Convert(p.pointers, p.strides, 16, 16, out.data(), 64));
}

} // namespace
