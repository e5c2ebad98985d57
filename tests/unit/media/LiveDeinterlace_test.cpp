/*
 * Checks LiveDeinterlace, a vertical five-line filter on the odd lines of a 4:2:0 picture, against
 * three references: a floating-point formula per pixel, ffmpeg's postproc filter and values worked
 * out by hand. Random pictures with chosen padding go through one helper that calls the filter,
 * and the destination is then compared byte by byte. The last two tests pass sizes, strides and
 * pointers that must be refused, and check that a refusal leaves the planes as they were.
 */
#include "media/LiveDeinterlace.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace dvr;

using Bytes = std::vector<uint8_t>;

// A 4:2:0 picture: three planes, each in its own exactly sized allocation, with
// strides that may be longer than the plane's width.
struct Yuv {
    std::array<int, 3> width{};
    std::array<int, 3> height{};
    std::array<int, 3> stride{};
    // With a separate vector for each plane, an access past the end of one falls outside its
    // allocation, where a memory checker can see it.
    std::array<Bytes, 3> plane;

    Yuv(int w, int h, int padding)
    {
        for (int i = 0; i < 3; ++i) {
            width[i] = i == 0 ? w : w / 2;
            height[i] = i == 0 ? h : h / 2;
            // The padding is added after the chroma width is halved, so it is the same number of
            // bytes in each plane: width 704 with padding 32 gives strides 736, 384 and 384.
            stride[i] = width[i] + padding;
            plane[i].resize(static_cast<size_t>(stride[i]) * height[i]);
        }
    }
    // x may run past the width up to the stride; the check of the padding bytes relies on that.
    uint8_t at(int i, int x, int y) const { return plane[i][y * stride[i] + x]; }
    std::array<const uint8_t*, 3> in() const
    {
        return {plane[0].data(), plane[1].data(), plane[2].data()};
    }
    std::array<uint8_t*, 3> out() { return {plane[0].data(), plane[1].data(), plane[2].data()}; }
};

// Fills the padding as well as the picture. The generator is passed by reference, so successive
// pictures differ while a fixed seed repeats the whole sequence.
Yuv randomYuv(int w, int h, int padding, std::mt19937& rng)
{
    Yuv p(w, h, padding);
    std::uniform_int_distribution<int> byte(0, 255);
    for (Bytes& b : p.plane) {
        for (uint8_t& v : b) {
            v = static_cast<uint8_t>(byte(rng));
        }
    }
    return p;
}

// Width and height are separate from the pictures' own, so that the refusal tests can pass sizes
// that do not match them.
LiveDeinterlaceResult run(const Yuv& src, Yuv& dst, int width, int height,
                          LiveDeinterlaceKernel kernel = LiveDeinterlaceKernel::Avx2)
{
    const auto in = src.in();
    const auto out = dst.out();
    return LiveDeinterlace(in.data(), src.stride.data(), out.data(), dst.stride.data(), width,
                           height, kernel);
}

// The filter as a formula per pixel: even lines are copied; odd lines weigh the
// lines y-2 .. y+2 by -1, 4, 2, 4, -1, divide by 8 rounding halves up, and clip;
// lines outside the plane repeat the nearest edge line.
uint8_t expectedPixel(const Yuv& src, int i, int x, int y)
{
    if (y % 2 == 0) {
        return src.at(i, x, y);
    }
    const auto in = [&](int line) {
        const int clamped = line < 0 ? 0 : (line >= src.height[i] ? src.height[i] - 1 : line);
        return static_cast<double>(src.at(i, x, clamped));
    };
    // The weights add up to 8, so a flat area keeps its value. With bytes as input the result can
    // reach from -63.75 to 318.75, which is why it is clipped at both ends below.
    const double value = (-in(y - 2) + 4 * in(y - 1) + 2 * in(y) + 4 * in(y + 1) - in(y + 2)) / 8.0;
    // Same as adding 4 to the sum and shifting right by 3: a sum of 255 gives 31.875 and so 32.
    // Halves go up for negative values too, so -0.5 becomes 0.
    const double rounded = std::floor(value + 0.5);
    return static_cast<uint8_t>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
}

// Both forms, each against the formula (the AVX2 one only where the processor
// runs it).
TEST(LiveDeinterlace, MatchesThePerPixelFormulaOnRandomPlanes)
{
    for (const LiveDeinterlaceKernel kernel :
         {LiveDeinterlaceKernel::Plain, LiveDeinterlaceKernel::Avx2}) {
        if (kernel == LiveDeinterlaceKernel::Avx2 && !LiveDeinterlaceHasAvx2()) {
            continue;
        }
        SCOPED_TRACE(kernel == LiveDeinterlaceKernel::Plain ? "plain" : "AVX2");
        struct Case {
            int width, height, srcPadding, dstPadding;
        };
        const Case cases[] = {
            {4, 4, 0, 0},     {8, 4, 3, 0},       {4, 8, 0, 5},       {12, 20, 1, 7},
            {16, 16, 16, 0},  {36, 12, 0, 1},     {100, 40, 28, 4},   {704, 576, 32, 0},
            {720, 480, 0, 0}, {704, 480, 64, 64}, {1920, 1088, 0, 0},
        };
        // Seeded again for each kernel, so both filter the same pictures.
        std::mt19937 rng(2024);
        for (const Case& c : cases) {
            const Yuv src = randomYuv(c.width, c.height, c.srcPadding, rng);
            const Yuv srcBefore = src;
            // The destination starts as noise: padding bytes must keep it.
            Yuv dst = randomYuv(c.width, c.height, c.dstPadding, rng);
            const Yuv dstBefore = dst;
            ASSERT_EQ(run(src, dst, c.width, c.height, kernel), LiveDeinterlaceResult::Done);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(src.plane[i], srcBefore.plane[i]) << "source plane " << i << " touched";
                for (int y = 0; y < dst.height[i]; ++y) {
                    // Runs to the stride, not the width, so that a write into the padding is
                    // caught.
                    for (int x = 0; x < dst.stride[i]; ++x) {
                        const uint8_t want =
                            x < dst.width[i] ? expectedPixel(src, i, x, y) : dstBefore.at(i, x, y);
                        ASSERT_EQ(dst.at(i, x, y), want) << c.width << "x" << c.height << " plane "
                                                         << i << " x " << x << " y " << y;
                    }
                }
            }
        }
    }
}

TEST(LiveDeinterlace, AgreesWithFfmpegPostprocDeinterlacerWithinRounding)
{
    // libpostproc's "fd" filter is the same (-1, 4, 2, 4, -1) / 8 filter on the
    // odd lines with the same edge lines; it rounds some results one lower.
    // Even lines must match exactly, odd lines within one.
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{720, 480}}) {
        std::mt19937 rng(static_cast<unsigned>(width));
        // No padding, because raw yuv420p is read as the planes back to back, with no gaps between
        // lines.
        const Yuv src = randomYuv(width, height, 0, rng);
        Yuv ours(width, height, 0);
        ASSERT_EQ(run(src, ours, width, height), LiveDeinterlaceResult::Done);

        test::TempDir dir;
        std::vector<unsigned char> raw;
        for (const Bytes& plane : src.plane) {
            raw.insert(raw.end(), plane.begin(), plane.end());
        }
        test::writeFile(dir / "in.yuv", raw);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size +
                                    " -i '" + (dir / "in.yuv").string() +
                                    "' -vf pp=fd -f rawvideo -pix_fmt yuv420p '" +
                                    (dir / "out.yuv").string() + "'";
        // A missing ffmpeg, or one without the pp filter, fails the test here; it is not skipped.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<unsigned char> theirs = test::readFile(dir / "out.yuv");
        ASSERT_EQ(theirs.size(), raw.size());

        size_t offset = 0;
        for (int i = 0; i < 3; ++i) {
            for (int y = 0; y < ours.height[i]; ++y) {
                for (int x = 0; x < ours.width[i]; ++x) {
                    const int a = ours.at(i, x, y);
                    // ffmpeg's output is one block: offset is where the current plane starts, and
                    // the width serves as line length since nothing is padded.
                    const int b = theirs[offset + y * ours.width[i] + x];
                    ASSERT_LE(std::abs(a - b), y % 2 ? 1 : 0)
                        << size << " plane " << i << " x " << x << " y " << y;
                }
            }
            offset += ours.plane[i].size();
        }
        // Filtering at all: the odd lines of random planes differ from the source.
        EXPECT_NE(ours.plane[0], src.plane[0]);
    }
}

TEST(LiveDeinterlace, EdgeLinesAndClippingByHand)
{
    // One column of a 4 x 4 picture (chroma 2 x 2, all 128).
    //   line 1 = (-L0 + 4 L0 + 2 L1 + 4 L2 - L3 + 4) >> 3  (line -1 repeats line 0)
    //   line 3 = (-L1 + 4 L2 + 2 L3 + 4 L3 - L3 + 4) >> 3  (lines 4, 5 repeat line 3)
    struct Column {
        std::array<uint8_t, 4> in;
        uint8_t line1, line3;
    };
    // The last column shows a flat area staying flat: -200 + 800 + 400 + 800 - 200 + 4 = 1604, and
    // 1604 >> 3 = 200.
    const Column columns[] = {
        {{0, 255, 0, 255}, 32, 128}, // (510 - 255 + 4) >> 3; (-255 + 1275 + 4) >> 3
        {{0, 0, 0, 255}, 0, 159},    // -251 clips to 0; 1279 >> 3
        {{0, 0, 255, 255}, 96, 255}, // 768 >> 3; 2299 >> 3 clips to 255
        {{200, 200, 200, 200}, 200, 200},
    };
    Yuv src(4, 4, 0);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            src.plane[0][y * 4 + x] = columns[x].in[y];
        }
    }
    for (int i = 1; i < 3; ++i) {
        std::fill(src.plane[i].begin(), src.plane[i].end(), 128);
    }
    Yuv dst(4, 4, 0);
    ASSERT_EQ(run(src, dst, 4, 4), LiveDeinterlaceResult::Done);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dst.at(0, x, 0), columns[x].in[0]);
        EXPECT_EQ(dst.at(0, x, 1), columns[x].line1) << "column " << x;
        EXPECT_EQ(dst.at(0, x, 2), columns[x].in[2]);
        EXPECT_EQ(dst.at(0, x, 3), columns[x].line3) << "column " << x;
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(dst.plane[i], Bytes(4, 128));
    }
}

TEST(LiveDeinterlace, RefusesSizesAndPlanesItCannotFilterAndWritesNothing)
{
    struct Case {
        int width, height;
        LiveDeinterlaceResult result;
    };
    // 0 x 0 and -4 x 8 divide evenly by 4, so it takes a separate check for positive sizes to turn
    // them away. 4 x 2 fails on its height alone.
    const Case cases[] = {
        {718, 576, LiveDeinterlaceResult::SizeNotMultipleOf4},
        {704, 574, LiveDeinterlaceResult::SizeNotMultipleOf4},
        {6, 4, LiveDeinterlaceResult::SizeNotMultipleOf4},
        {4, 2, LiveDeinterlaceResult::SizeNotMultipleOf4},
        {0, 0, LiveDeinterlaceResult::BadPicture},
        {0, 8, LiveDeinterlaceResult::BadPicture},
        {-4, 8, LiveDeinterlaceResult::BadPicture},
        {8, -4, LiveDeinterlaceResult::BadPicture},
    };
    std::mt19937 rng(3);
    // Large enough for each positive size in the table, so a refusal comes from the size itself
    // and not from a stride below the width.
    const Yuv src = randomYuv(720, 576, 0, rng);
    for (const Case& c : cases) {
        Yuv dst = randomYuv(720, 576, 0, rng);
        const Yuv before = dst;
        EXPECT_EQ(run(src, dst, c.width, c.height), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(dst.plane, before.plane);
    }
}

TEST(LiveDeinterlace, RefusesBadPlanesAndDestinationsOverSource)
{
    std::mt19937 rng(4);
    const Yuv src = randomYuv(16, 8, 0, rng);
    const Yuv srcBefore = src;
    Yuv dst = randomYuv(16, 8, 0, rng);
    const Yuv before = dst;
    auto in = src.in();
    auto out = dst.out();
    auto srcStride = src.stride;
    auto dstStride = dst.stride;
    // Captures by reference, so each call sees the pointers and strides as they stand at that
    // moment. The steps below spoil one of them, call, and restore it, which ties each result to
    // one cause.
    const auto call = [&] {
        return LiveDeinterlace(in.data(), srcStride.data(), out.data(), dstStride.data(), 16, 8);
    };

    in[1] = nullptr;
    EXPECT_EQ(call(), LiveDeinterlaceResult::BadPicture) << "null source plane";
    in = src.in();
    out[2] = nullptr;
    EXPECT_EQ(call(), LiveDeinterlaceResult::BadPicture) << "null destination plane";
    out = dst.out();
    srcStride[0] = 15;
    EXPECT_EQ(call(), LiveDeinterlaceResult::BadPicture) << "luma stride below the width";
    srcStride = src.stride;
    // Chroma is 16 / 2 = 8 wide, so 7 is one byte short.
    dstStride[2] = 7;
    EXPECT_EQ(call(), LiveDeinterlaceResult::BadPicture) << "chroma stride below half width";
    dstStride = dst.stride;
    EXPECT_EQ(LiveDeinterlace(nullptr, srcStride.data(), out.data(), dstStride.data(), 16, 8),
              LiveDeinterlaceResult::BadPicture);
    EXPECT_EQ(dst.plane, before.plane);

    // The decoder's own picture as destination: in place would corrupt the
    // reference of every following frame.
    Yuv shared = randomYuv(16, 8, 0, rng);
    const Yuv sharedBefore = shared;
    const auto sharedIn = shared.in();
    const auto sharedOut = shared.out();
    EXPECT_EQ(LiveDeinterlace(sharedIn.data(), shared.stride.data(), sharedOut.data(),
                              shared.stride.data(), 16, 8),
              LiveDeinterlaceResult::BadPicture);
    // A destination chroma plane that starts inside the source luma plane.
    out = dst.out();
    out[1] = const_cast<uint8_t*>(src.plane[0].data()) + 40;
    EXPECT_EQ(call(), LiveDeinterlaceResult::BadPicture) << "overlapping planes";
    EXPECT_EQ(shared.plane, sharedBefore.plane);
    EXPECT_EQ(src.plane, srcBefore.plane);
    EXPECT_EQ(dst.plane, before.plane);
}

} // namespace
