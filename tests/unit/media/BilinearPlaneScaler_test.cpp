/*
 * Generated planes go through the scaler, and the output is held against the plain kernel,
 * real-number bilinear arithmetic, libswscale and taps worked out by hand. Two further tests check
 * that a refused call leaves the output buffer alone and that one object can change sizes. The
 * pictures come from fixed seeds or formulas, so a failure repeats with the same pixels. The
 * scale() helper builds a new scaler for each call, so only the last test can see anything carried
 * over from one call to the next.
 */
#include "media/BilinearPlaneScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

using dvr::BilinearPlaneScaler;
using dvr::PlaneScalerKernel;
using Bytes = std::vector<uint8_t>;

// Rows lie stride bytes apart and start out as zeros, padding included. Keep stride declared
// before bytes: members are initialised in declaration order, and the size of bytes is computed
// from stride.
struct Plane {
    int width = 0;
    int height = 0;
    int stride = 0;
    Bytes bytes;

    Plane(int w, int h, int padding)
        : width(w), height(h), stride(w + padding), bytes(static_cast<size_t>(stride) * h)
    {
    }
    uint8_t at(int x, int y) const { return bytes[static_cast<size_t>(y) * stride + x]; }
};

// Noise with runs of the extremes 0 and 255, where rounding and saturation
// show first.
Plane noisePlane(int w, int h, int padding, unsigned seed)
{
    Plane p(w, h, padding);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // The row padding is filled too, so a source read beyond the width meets noise and not zeros.
    // A first draw of 0..39 gives 0 and one of 216..255 gives 255, 40 of 256 values or about 16 %
    // each; any other draw is replaced by a second one.
    for (uint8_t& v : p.bytes) {
        const int r = byte(rng);
        v = static_cast<uint8_t>(r < 40 ? 0 : (r > 215 ? 255 : byte(rng)));
    }
    return p;
}

// A smooth picture (gradients and soft waves), on which bilinear scalers agree
// closely whatever their rounding.
Plane smoothPlane(int w, int h)
{
    Plane p(w, h, 0);
    // The two waves add at most 120 to 127.5 or take 120 from it, so values stay between 7.5 and
    // 247.5 and the cast to a byte cannot wrap.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.bytes[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(
                std::lround(127.5 + 60 * std::sin(x / 9.0) + 60 * std::cos(y / 13.0)));
    return p;
}

Plane scale(const Plane& in, int w, int h, int padding, PlaneScalerKernel kernel)
{
    Plane out(w, h, padding);
    BilinearPlaneScaler scaler;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. After a refusal the test goes on with whatever out holds.
    EXPECT_TRUE(scaler.Scale(in.bytes.data(), in.stride, in.width, in.height, out.bytes.data(),
                             out.stride, w, h, kernel));
    return out;
}

std::string sizeName(int sw, int sh, int dw, int dh)
{
    return std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(dw) + "x" +
           std::to_string(dh);
}

struct SizeCase {
    int sw, sh, dw, dh;
};

// Luma and chroma of the one-pane view, CIF pictures enlarged, widths that are
// no multiple of 16, a width kept, a height halved, and planes narrower than
// one vector block.
const SizeCase kSizes[] = {
    {704, 576, 766, 574}, {352, 288, 383, 574}, {352, 288, 766, 574}, {176, 144, 383, 574},
    {720, 480, 766, 574}, {703, 575, 767, 577}, {704, 576, 704, 288}, {13, 9, 15, 20},
    {2, 2, 31, 3},        {1, 1, 17, 1},        {64, 64, 65, 32},
};

TEST(BilinearPlaneScaler, VectorFormGivesThePlainFormsBytes)
{
    if (!BilinearPlaneScaler::HasSsse3())
        GTEST_SKIP() << "no SSSE3 on this processor";
    unsigned seed = 1;
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(sizeName(c.sw, c.sh, c.dw, c.dh));
        // Source and output have different padding (5 and 3), so a kernel that mixed up stride and
        // width, or one stride with the other, would shift rows. The seed changes from case to
        // case, but both kernels get the same plane.
        const Plane in = noisePlane(c.sw, c.sh, 5, seed++);
        const Plane plain = scale(in, c.dw, c.dh, 3, PlaneScalerKernel::Plain);
        const Plane vector = scale(in, c.dw, c.dh, 3, PlaneScalerKernel::Ssse3);
        // Pixels are compared through at(), which leaves the output padding out of the comparison.
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                ASSERT_EQ(vector.at(x, y), plain.at(x, y)) << "at " << x << "," << y;
    }
}

// The exact centre-aligned bilinear value, in real numbers.
double exactValue(const Plane& in, int dw, int dh, int x, int y)
{
    // Sample centres sit at half positions, hence the 0.5 added and taken away. For 2 -> 4, output
    // 1 falls at 1.5 * 2 / 4 - 0.5 = 0.25. Clamping keeps the position at or above 0, so the later
    // cast to int rounds down as needed.
    const auto position = [](int out, int srcSize, int dstSize) {
        const double s = (out + 0.5) * srcSize / dstSize - 0.5;
        return std::clamp(s, 0.0, static_cast<double>(srcSize - 1));
    };
    const double sx = position(x, in.width, dw);
    const double sy = position(y, in.height, dh);
    const int x0 = static_cast<int>(sx);
    const int y0 = static_cast<int>(sy);
    // At the last column or row there is no next sample. The index stays on the edge, where the
    // clamped position has fraction 0, so the repeated sample adds nothing to the result.
    const int x1 = std::min(x0 + 1, in.width - 1);
    const int y1 = std::min(y0 + 1, in.height - 1);
    const double fx = sx - x0;
    const double fy = sy - y0;
    const double top = in.at(x0, y0) * (1 - fx) + in.at(x1, y0) * fx;
    const double bottom = in.at(x0, y1) * (1 - fx) + in.at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST(BilinearPlaneScaler, StaysWithinThreeLevelsOfTheExactBilinearValue)
{
    // Positions are rounded to 1/128 of a sample (up to 255 / 256 of a level
    // per direction between a 0 and a 255) and each of the two steps rounds to
    // 8 bits: under 3 levels off on any content.
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(sizeName(c.sw, c.sh, c.dw, c.dh));
        const Plane in = noisePlane(c.sw, c.sh, 0, 77);
        const Plane out = scale(in, c.dw, c.dh, 0, PlaneScalerKernel::Ssse3);
        double worst = 0;
        // The samples are compared with the unrounded value, so the scaler's own rounding counts
        // towards the limit.
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                worst = std::max(worst, std::abs(out.at(x, y) - exactValue(in, c.dw, c.dh, x, y)));
        EXPECT_LT(worst, 3.0);
    }
}

TEST(BilinearPlaneScaler, AgreesWithFfmpegsBilinearScalerOnSmoothPictures)
{
    const SizeCase cases[] = {{704, 576, 766, 574}, {352, 288, 383, 574}, {352, 240, 760, 568}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(sizeName(c.sw, c.sh, c.dw, c.dh));
        const Plane in = smoothPlane(c.sw, c.sh);
        const Plane ours = scale(in, c.dw, c.dh, 0, PlaneScalerKernel::Ssse3);
        Plane theirs(c.dw, c.dh, 0);
        // Grey pictures have a single plane, so only the first pointer and stride are set below.
        // SWS_ACCURATE_RND asks libswscale for its more exact rounding, which the tolerance of one
        // level relies on.
        SwsContext* context =
            sws_getContext(c.sw, c.sh, AV_PIX_FMT_GRAY8, c.dw, c.dh, AV_PIX_FMT_GRAY8,
                           SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        ASSERT_NE(context, nullptr);
        const uint8_t* src[4] = {in.bytes.data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {in.stride, 0, 0, 0};
        uint8_t* dst[4] = {theirs.bytes.data(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {theirs.stride, 0, 0, 0};
        sws_scale(context, src, srcStride, 0, c.sh, dst, dstStride);
        // The context is released before the comparison, so a failed expectation cannot leak it.
        sws_freeContext(context);
        int worst = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                worst = std::max(worst, std::abs(ours.at(x, y) - theirs.at(x, y)));
        EXPECT_LE(worst, 1);
    }
}

TEST(BilinearPlaneScaler, TapsLineUpSampleCentresAndClampAtTheEdges)
{
    // 2 -> 4: outputs at -0.25, 0.25, 0.75, 1.25 of the source.
    const auto taps = BilinearPlaneScaler::Taps(2, 4);
    // Fatal on a wrong size, because the elements are indexed right after. Weights count 1/128
    // steps towards the next sample: 0.25 * 128 = 32 and 0.75 * 128 = 96. The outer positions
    // -0.25 and 1.25 are clamped to samples 0 and 1 with weight 0.
    ASSERT_EQ(taps.size(), 4u);
    EXPECT_EQ(taps[0].index, 0);
    EXPECT_EQ(taps[0].weight, 0);
    EXPECT_EQ(taps[1].index, 0);
    EXPECT_EQ(taps[1].weight, 32);
    EXPECT_EQ(taps[2].index, 0);
    EXPECT_EQ(taps[2].weight, 96);
    EXPECT_EQ(taps[3].index, 1);
    EXPECT_EQ(taps[3].weight, 0);
    // The same size reads every sample whole.
    const auto same = BilinearPlaneScaler::Taps(704, 704);
    for (int x = 0; x < 704; ++x) {
        EXPECT_EQ(same[static_cast<size_t>(x)].index, x);
        EXPECT_EQ(same[static_cast<size_t>(x)].weight, 0);
    }
    // Halving reads between each pair.
    const auto half = BilinearPlaneScaler::Taps(576, 288);
    // Output 0 lies at 0.5 * 2 - 0.5 = 0.5 and output 287 at 287.5 * 2 - 0.5 = 574.5, both
    // halfway, so the weight is 64. The last pair is 574 and 575, which still lies inside the
    // source.
    EXPECT_EQ(half[0].index, 0);
    EXPECT_EQ(half[0].weight, 64);
    EXPECT_EQ(half[287].index, 574);
    EXPECT_EQ(half[287].weight, 64);
}

TEST(BilinearPlaneScaler, RefusesWhatItCannotScaleWithoutWriting)
{
    const Plane in = noisePlane(64, 32, 0, 3);
    struct Case {
        const char* what;
        bool nullSource;
        int srcStride, dw, dh, dstStride;
    };
    // The source is 64x32. Height 15 is just under half of 32, while exact halving is accepted in
    // kSizes; likewise width 63 is refused where an equal width is allowed. The short strides are
    // one byte less than the row they must hold.
    const Case cases[] = {
        {"narrower output", false, 64, 63, 32, 63},
        {"less than half the height", false, 64, 64, 15, 64},
        {"null source", true, 64, 80, 32, 80},
        {"short source stride", false, 63, 80, 32, 80},
        {"short output stride", false, 64, 80, 32, 79},
        {"empty output", false, 64, 80, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer has 40 rows, more than the tallest case's 32, so a scaler that wrongly went
        // ahead would change the 0xAB fill without leaving the buffer.
        Bytes out(static_cast<size_t>(std::max(c.dstStride, 1)) * 40, 0xAB);
        BilinearPlaneScaler scaler;
        EXPECT_FALSE(scaler.Scale(c.nullSource ? nullptr : in.bytes.data(), c.srcStride, 64, 32,
                                  out.data(), c.dstStride, c.dw, c.dh));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAB; }));
    }
}

TEST(BilinearPlaneScaler, KeepsNoStateBetweenSizes)
{
    // One object used for one size, then another, then the first again gives
    // what fresh objects give.
    const Plane big = noisePlane(704, 576, 0, 9);
    const Plane small = noisePlane(352, 288, 0, 10);
    BilinearPlaneScaler shared;
    // Only the source size changes, so positions kept from the 704x576 picture would point beyond
    // the rows of the 352x288 one.
    for (const Plane* in : {&big, &small, &big}) {
        Plane out(766, 574, 0);
        ASSERT_TRUE(shared.Scale(in->bytes.data(), in->stride, in->width, in->height,
                                 out.bytes.data(), out.stride, 766, 574));
        // The shared object uses Scale's default kernel and the reference names Ssse3, so equality
        // also needs the two to give the same bytes. With no padding, comparing the whole vectors
        // compares pixels only.
        EXPECT_EQ(out.bytes, scale(*in, 766, 574, 0, PlaneScalerKernel::Ssse3).bytes);
    }
}

} // namespace
