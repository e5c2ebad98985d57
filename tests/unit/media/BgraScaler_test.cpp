#include "media/BgraScaler.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes whose last one lies right before an inaccessible page: FFmpeg reading
// past them faults (the sanitizers do not see inside FFmpeg).
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) : m_size(size)
    {
        constexpr size_t kPage = 4096;
        const size_t body = (size + kPage - 1) / kPage * kPage;
        m_mapSize = body + kPage;
        void* map = mmap(nullptr, m_mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (map == MAP_FAILED)
            return;
        m_map = static_cast<uint8_t*>(map);
        if (mprotect(m_map + body, kPage, PROT_NONE) != 0) {
            munmap(m_map, m_mapSize);
            m_map = nullptr;
        }
    }
    ~GuardedBytes()
    {
        if (m_map)
            munmap(m_map, m_mapSize);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* data() const { return m_map ? m_map + (m_mapSize - 4096 - m_size) : nullptr; }

private:
    size_t m_size;
    size_t m_mapSize = 0;
    uint8_t* m_map = nullptr;
};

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

// The conversion also reads whole groups of samples past rows that are no
// multiple of 8: past the last row of a plane that must not happen. Planes
// whose last row ends at an inaccessible page are converted as FFmpeg
// converts padded copies of them in one call.
TEST(BgraScaler, ReadsNothingBehindThePicture)
{
    struct Case {
        int width, height, dstWidth, dstHeight;
    };
    const Case cases[] = {
        {57, 60, 57, 60},     {708, 404, 708, 404}, {17, 18, 17, 18},   {21, 22, 21, 22},
        {362, 290, 362, 290}, {16, 16, 16, 16},     {57, 60, 191, 143}, {21, 23, 383, 287},
    };
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> byte(16, 235);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                     std::to_string(c.dstWidth) + "x" + std::to_string(c.dstHeight));
        const int widths[3] = {c.width, (c.width + 1) / 2, (c.width + 1) / 2};
        const int heights[3] = {c.height, (c.height + 1) / 2, (c.height + 1) / 2};
        Bytes padded[3];
        const uint8_t* paddedPlanes[3];
        const uint8_t* guardedPlanes[3];
        std::vector<std::unique_ptr<GuardedBytes>> guarded;
        for (int i = 0; i < 3; ++i) {
            const size_t bytes = static_cast<size_t>(widths[i]) * heights[i];
            padded[i].resize(bytes + 64);
            std::generate(padded[i].begin(), padded[i].end(), [&] { return byte(rng); });
            guarded.push_back(std::make_unique<GuardedBytes>(bytes));
            ASSERT_NE(guarded.back()->data(), nullptr);
            std::memcpy(guarded.back()->data(), padded[i].data(), bytes);
            paddedPlanes[i] = padded[i].data();
            guardedPlanes[i] = guarded.back()->data();
        }
        const size_t outBytes = static_cast<size_t>(c.dstWidth) * 4 * c.dstHeight;
        // FFmpeg's own conversion of the whole padded picture into a padded target.
        Bytes expected(outBytes + 256), out(outBytes);
        SwsContext* whole =
            sws_getContext(c.width, c.height, AV_PIX_FMT_YUV420P, c.dstWidth, c.dstHeight,
                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        ASSERT_NE(whole, nullptr);
        const uint8_t* const wholeSrc[4] = {paddedPlanes[0], paddedPlanes[1], paddedPlanes[2],
                                            nullptr};
        const int wholeStrides[4] = {widths[0], widths[1], widths[2], 0};
        uint8_t* const wholeDst[4] = {expected.data(), nullptr, nullptr, nullptr};
        const int wholeDstStrides[4] = {c.dstWidth * 4, 0, 0, 0};
        EXPECT_EQ(sws_scale(whole, wholeSrc, wholeStrides, 0, c.height, wholeDst, wholeDstStrides),
                  c.dstHeight);
        sws_freeContext(whole);
        expected.resize(outBytes);
        dvr::BgraScaler scaler;
        // A read past a plane ends the child process with a fault.
        EXPECT_EXIT(
            {
                dvr::BgraScaler own;
                const bool done =
                    own.ScaleYuv420(guardedPlanes, widths, c.width, c.height, out.data(),
                                    c.dstWidth * 4, c.dstWidth, c.dstHeight);
                std::exit(done ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        ASSERT_TRUE(scaler.ScaleYuv420(guardedPlanes, widths, c.width, c.height, out.data(),
                                       c.dstWidth * 4, c.dstWidth, c.dstHeight));
        EXPECT_TRUE(out == expected);
    }
}

// A context is built once per pair of sizes, also for a destination of odd
// width (FFmpeg changes such a context's flags, which its own cache took
// for a new request every time), and gives the same pixels each time.
TEST(BgraScaler, KeepsItsContextWhileTheSizesStay)
{
    constexpr int kWidth = 64, kHeight = 48;
    Bytes luma(kWidth * kHeight), chroma(kWidth * kHeight / 4, 100);
    for (size_t i = 0; i < luma.size(); ++i)
        luma[i] = static_cast<uint8_t>(16 + i % 200);
    const uint8_t* const planes[3] = {luma.data(), chroma.data(), chroma.data()};
    const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
    struct Pane {
        int width, height;
        uint64_t built; // contexts built once the pane has been scaled to three times
    };
    const Pane panes[] = {{19, 15, 1}, {19, 15, 1}, {32, 24, 2}, {19, 15, 3}, {64, 48, 4}};
    dvr::BgraScaler scaler;
    for (const Pane& pane : panes) {
        Bytes first;
        for (int i = 0; i < 3; ++i) {
            Bytes out(static_cast<size_t>(pane.width) * pane.height * 4);
            ASSERT_TRUE(scaler.ScaleYuv420(planes, strides, kWidth, kHeight, out.data(),
                                           pane.width * 4, pane.width, pane.height));
            if (i == 0)
                first = out;
            EXPECT_TRUE(out == first) << pane.width << "x" << pane.height;
        }
        EXPECT_EQ(scaler.ContextsBuilt(), pane.built) << pane.width << "x" << pane.height;
    }
}

} // namespace
