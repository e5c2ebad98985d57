// The stream thread's decoder: fixture frames decode to their pictures, the
// parameter sets follow a size change, full-size pictures are deinterlaced
// into the decoder's own buffer, and bad input gives no picture and no crash.

#include "media/LiveDeinterlace.h"
#include "tests/fixtures/H264Writer.h"
#include "tests/fixtures/YuvPicture.h"
#include "viewer/live/LiveDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace dvr;
using dvr::test::H264Writer;
using dvr::test::YuvPicture;

YuvPicture copyOf(const LivePicture& p)
{
    YuvPicture out = YuvPicture::filled(p.width, p.height, {});
    for (int r = 0; r < p.height; ++r)
        std::memcpy(&out.y[static_cast<size_t>(r) * p.width], p.planes[0] + r * p.strides[0],
                    static_cast<size_t>(p.width));
    for (int r = 0; r < p.height / 2; ++r) {
        std::memcpy(&out.u[static_cast<size_t>(r) * (p.width / 2)], p.planes[1] + r * p.strides[1],
                    static_cast<size_t>(p.width / 2));
        std::memcpy(&out.v[static_cast<size_t>(r) * (p.width / 2)], p.planes[2] + r * p.strides[2],
                    static_cast<size_t>(p.width / 2));
    }
    return out;
}

YuvPicture deinterlaced(const YuvPicture& in)
{
    YuvPicture out = YuvPicture::filled(in.width, in.height, {});
    const uint8_t* src[3] = {in.y.data(), in.u.data(), in.v.data()};
    const int stride[3] = {in.width, in.width / 2, in.width / 2};
    uint8_t* dst[3] = {out.y.data(), out.u.data(), out.v.data()};
    EXPECT_EQ(LiveDeinterlace(src, stride, dst, stride, in.width, in.height),
              LiveDeinterlaceResult::Done);
    return out;
}

} // namespace

TEST(LiveDecoder, FramesDecodeToTheirPicturesAcrossSizeChanges)
{
    LiveDecoder decoder;
    ASSERT_TRUE(decoder.open());
    // 352 x 240, then 720 x 240 (half picture: not deinterlaced), then 352 x 288.
    for (const auto& [w, h] : {std::pair{352, 240}, std::pair{720, 240}, std::pair{352, 288}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        H264Writer writer(w, h);
        const YuvPicture picture = dvr::test::makeChannelPicture(w == 720 ? 7 : 2, w, h);
        ASSERT_EQ(decoder.Decode(w, h, writer.keyFrame(picture)), LiveDecodeResult::Picture);
        EXPECT_TRUE(copyOf(decoder.picture()) == picture);
        ASSERT_EQ(decoder.Decode(w, h, writer.skipFrame()), LiveDecodeResult::Picture);
        EXPECT_TRUE(copyOf(decoder.picture()) == picture);
    }
}

TEST(LiveDecoder, FullPicturesAreDeinterlacedIntoItsOwnBuffer)
{
    for (const auto& [w, h] : {std::pair{720, 480}, std::pair{704, 576}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        LiveDecoder decoder;
        ASSERT_TRUE(decoder.open());
        H264Writer writer(w, h);
        const YuvPicture picture = dvr::test::makeChannelPicture(4, w, h);
        const YuvPicture expected = deinterlaced(picture);
        ASSERT_FALSE(expected == picture); // the square's edges are filtered
        ASSERT_EQ(decoder.Decode(w, h, writer.keyFrame(picture)), LiveDecodeResult::Picture);
        EXPECT_TRUE(copyOf(decoder.picture()) == expected);
        // The decoder's own picture was left alone: the next P_Skip frame repeats
        // the original, which deinterlaces to the same result again.
        ASSERT_EQ(decoder.Decode(w, h, writer.skipFrame()), LiveDecodeResult::Picture);
        EXPECT_TRUE(copyOf(decoder.picture()) == expected);
    }
}

TEST(LiveDecoder, BadInputGivesNoPicture)
{
    LiveDecoder decoder;
    ASSERT_TRUE(decoder.open());
    H264Writer writer(352, 240);
    const auto key = writer.keyFrame(dvr::test::makeChannelPicture(0, 352, 240));
    EXPECT_EQ(decoder.Decode(4000, 4000, key), LiveDecodeResult::BadSize);
    EXPECT_EQ(decoder.Decode(8, 8, key), LiveDecodeResult::BadSize);
    EXPECT_EQ(decoder.Decode(1920, 1096, key), LiveDecodeResult::BadSize);
    EXPECT_EQ(decoder.Decode(352, 240, {}), LiveDecodeResult::NoPicture);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_EQ(decoder.Decode(352, 240, garbage), LiveDecodeResult::NoPicture);
    const std::vector<uint8_t> cut(key.begin(), key.begin() + static_cast<ptrdiff_t>(key.size() / 3));
    decoder.Decode(352, 240, cut); // concealed or rejected, never read past its end
    // A P frame before any key frame.
    LiveDecoder fresh;
    ASSERT_TRUE(fresh.open());
    H264Writer other(352, 240);
    other.keyFrame(dvr::test::makeChannelPicture(0, 352, 240));
    fresh.Decode(352, 240, other.skipFrame());
    // Afterwards a key frame decodes exactly.
    H264Writer again(352, 240);
    const auto picture = dvr::test::makeChannelPicture(9, 352, 240);
    ASSERT_EQ(decoder.Decode(352, 240, again.keyFrame(picture)), LiveDecodeResult::Picture);
    EXPECT_TRUE(copyOf(decoder.picture()) == picture);
}
