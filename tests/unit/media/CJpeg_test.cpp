#include "media/CJpeg.h"

#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/FileHelpers.h"
#include "tests/fixtures/RgbPictures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using dvr::test::RgbPicture;

// The quantisation tables as the file must carry them (zig-zag order).
// clang-format off
const Bytes kLuminance = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    36, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 66, 57,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
// clang-format on
Bytes chrominance()
{
    Bytes table = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66};
    table.resize(64, 99);
    return table;
}
// T.81 Figure 5: the natural place of each zig-zag position.
// clang-format off
const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// clang-format on

// Our own walk over a JPEG file's markers.
struct Segment {
    uint8_t marker = 0;
    Bytes body; // after the length
};
struct MarkerWalk {
    std::vector<Segment> segments; // SOI and EOI have none; SOS is the last
    Bytes scan;                    // the coded data as stored (stuffing kept)
    bool endsWithEoi = false;
    std::string error;
};

MarkerWalk walkMarkers(const Bytes& file)
{
    MarkerWalk walk;
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
        walk.error = "no SOI";
        return walk;
    }
    std::size_t at = 2;
    while (at + 4 <= file.size()) {
        if (file[at] != 0xFF) {
            walk.error = "no marker at " + std::to_string(at);
            return walk;
        }
        Segment segment;
        segment.marker = file[at + 1];
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size()) {
            walk.error = "bad length at " + std::to_string(at);
            return walk;
        }
        segment.body.assign(file.begin() + static_cast<long>(at + 4),
                            file.begin() + static_cast<long>(at + 2 + length));
        walk.segments.push_back(segment);
        at += 2 + length;
        if (segment.marker != 0xDA)
            continue;
        // Coded data up to the next marker: a 0xFF must be a stuffed 0xFF 0x00.
        while (at + 1 < file.size()) {
            if (file[at] == 0xFF && file[at + 1] != 0x00)
                break;
            walk.scan.push_back(file[at]);
            if (file[at] == 0xFF)
                walk.scan.push_back(file[++at]);
            ++at;
        }
        walk.endsWithEoi = at + 2 == file.size() && file[at] == 0xFF && file[at + 1] == 0xD9;
        if (!walk.endsWithEoi)
            walk.error = "the coded data ends without EOI at " + std::to_string(at);
        return walk;
    }
    walk.error = "no SOS";
    return walk;
}

Bytes encode(const RgbPicture& picture)
{
    Bytes rows = dvr::test::bottomUpBgrRows(picture);
    CJpeg jpeg;
    return jpeg.Encode(picture.width, picture.height, rows.data());
}

TEST(CJpegTest, FileHoldsExactlyTheFixedSegmentsAndTables)
{
    struct Case {
        int width, height;
        Bytes sizeBytes; // SOF0's height and width
    };
    const Case cases[] = {
        {766, 574, {0x02, 0x3E, 0x02, 0xFE}},
        {1, 1, {0x00, 0x01, 0x00, 0x01}},
        {7, 9, {0x00, 0x09, 0x00, 0x07}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes file = encode(dvr::test::textPicture(c.width, c.height));
        const MarkerWalk walk = walkMarkers(file);
        ASSERT_EQ(walk.error, "");
        ASSERT_EQ(walk.segments.size(), 5u);
        // No APP0 or any other segment: DQT, DQT, DHT, SOF0, SOS.
        const uint8_t order[] = {0xDB, 0xDB, 0xC4, 0xC0, 0xDA};
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(walk.segments[i].marker, order[i]) << i;

        Bytes dqt0 = {0x00};
        dqt0.insert(dqt0.end(), kLuminance.begin(), kLuminance.end());
        Bytes dqt1 = {0x01};
        const Bytes chroma = chrominance();
        dqt1.insert(dqt1.end(), chroma.begin(), chroma.end());
        EXPECT_EQ(walk.segments[0].body, dqt0);
        EXPECT_EQ(walk.segments[1].body, dqt1);

        // DHT: DC 0, AC 0, DC 1, AC 1 with T.81 K.3's code counts.
        const Bytes& dht = walk.segments[2].body;
        ASSERT_EQ(dht.size(), 0x1A2u - 2);
        const std::pair<uint8_t, Bytes> tables[] = {
            {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
            {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}},
            {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
            {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
        };
        std::size_t at = 0;
        for (const auto& [id, counts] : tables) {
            ASSERT_LT(at + 17, dht.size());
            EXPECT_EQ(dht[at], id);
            const Bytes found(dht.begin() + static_cast<long>(at + 1),
                              dht.begin() + static_cast<long>(at + 17));
            EXPECT_EQ(found, counts);
            std::size_t symbols = 0;
            for (uint8_t n : counts)
                symbols += n;
            at += 17 + symbols;
        }
        EXPECT_EQ(at, dht.size());

        Bytes sof0 = {0x08};
        sof0.insert(sof0.end(), c.sizeBytes.begin(), c.sizeBytes.end());
        const Bytes components = {0x03, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
        sof0.insert(sof0.end(), components.begin(), components.end());
        EXPECT_EQ(walk.segments[3].body, sof0);
        const Bytes sos = {0x03, 1, 0x00, 2, 0x11, 3, 0x11, 0x00, 0x3F, 0x00};
        EXPECT_EQ(walk.segments[4].body, sos);
        EXPECT_TRUE(walk.endsWithEoi);
    }
}

// A black block codes DC -63 (size 6: 1110, then 000000) and the
// luminance end-of-block 1010; chrominance DC 0 and end-of-block are 00 and
// 00. A second black block codes the difference 0 (00, then 1010). The last
// byte is filled with 0 bits.
TEST(CJpegTest, BlackBlocksCodeAsWorkedOutByHand)
{
    const struct {
        int width;
        Bytes scan;
    } cases[] = {
        {8, {0xE0, 0x28, 0x00}},
        {16, {0xE0, 0x28, 0x00, 0xA0, 0x00}},
    };
    for (const auto& c : cases) {
        const MarkerWalk walk = walkMarkers(encode(dvr::test::uniformPicture(c.width, 8, 0, 0, 0)));
        ASSERT_EQ(walk.error, "");
        EXPECT_EQ(walk.scan, c.scan) << c.width;
    }
}

// Uniform pictures decode to 128 + 2q, where q is the quantised DC:
// trunc(trunc(0.7071^2 x 64 (g - 128) / 4) / 16), each step truncated toward
// zero (black gives -63, hence 2; rounding would give 0 and 100 for 0 and 100).
TEST(CJpegTest, UniformPicturesDecodeToTheTruncatedLevels)
{
    const struct {
        uint8_t grey;
        uint8_t decoded;
    } cases[] = {{0, 2}, {100, 102}, {128, 128}, {255, 254}};
    dvr::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.grey));
        const RgbPicture picture = dvr::test::uniformPicture(16, 16, c.grey, c.grey, c.grey);
        dvr::test::writeFile(dir / "uniform.jpg", encode(picture));
        const dvr::test::DjpegResult decoded = dvr::test::decodeWithDjpeg(dir / "uniform.jpg");
        ASSERT_EQ(decoded.exitCode, 0) << decoded.messages;
        EXPECT_EQ(decoded.messages, "");
        ASSERT_TRUE(decoded.picture);
        EXPECT_EQ(decoded.picture->rgb,
                  dvr::test::uniformPicture(16, 16, c.decoded, c.decoded, c.decoded).rgb);
    }
}

// The padding of a 7 x 9 picture codes as mid grey (every added sample 0
// after the level shift): the same coded data as the picture padded by hand
// with RGB 128, 128, 128 to 8 x 16.
TEST(CJpegTest, AddedColumnsAndRowsCodeAsMidGrey)
{
    const RgbPicture small = dvr::test::noisePicture(7, 9, 3);
    RgbPicture padded = dvr::test::uniformPicture(8, 16, 128, 128, 128);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            std::copy_n(small.pixel(x, y), 3, padded.pixel(x, y));
    const MarkerWalk smallWalk = walkMarkers(encode(small));
    const MarkerWalk paddedWalk = walkMarkers(encode(padded));
    ASSERT_EQ(smallWalk.error, "");
    ASSERT_EQ(paddedWalk.error, "");
    EXPECT_EQ(smallWalk.scan, paddedWalk.scan);
}

TEST(CJpegTest, CallersRowsAreTurnedUprightInPlace)
{
    for (const int height : {1, 4, 5}) {
        const RgbPicture picture = dvr::test::noisePicture(3, height, 11);
        Bytes rows = dvr::test::bottomUpBgrRows(picture);
        const std::size_t stride = CJpeg::RowStride(3);
        ASSERT_EQ(stride, 12u);
        Bytes upright;
        for (int y = height - 1; y >= 0; --y)
            upright.insert(upright.end(), rows.begin() + static_cast<long>(stride * y),
                           rows.begin() + static_cast<long>(stride * (y + 1)));
        CJpeg jpeg;
        EXPECT_FALSE(jpeg.Encode(3, height, rows.data()).empty());
        EXPECT_EQ(rows, upright) << height;
    }
}

// The quantisation tables in cjpeg's -qtables form (natural order).
void writeQtables(const std::filesystem::path& path)
{
    std::ofstream out(path);
    for (const Bytes& table : {kLuminance, chrominance()}) {
        Bytes natural(64);
        for (int k = 0; k < 64; ++k)
            natural[static_cast<std::size_t>(kZigZag[k])] = table[static_cast<std::size_t>(k)];
        for (int i = 0; i < 64; ++i)
            out << int(natural[static_cast<std::size_t>(i)]) << (i % 8 == 7 ? "\n" : " ");
    }
}

// djpeg reads every picture without a word, and smooth content keeps 30 dB.
// Beside cjpeg with the same tables (unscaled at quality 50, no subsampling):
// truncating every value toward zero, where cjpeg rounds, costs up to four
// times the error power (6 dB) on busy content, so our files stay within that
// of cjpeg's. Those comparisons use whole blocks, since cjpeg repeats the edge
// pixels into the padding where we pad with mid grey.
TEST(CJpegTest, DjpegDecodesEveryPictureAndQualityFollowsCjpeg)
{
    struct Case {
        const char* name;
        RgbPicture picture;
        double floor;     // the least PSNR of our file, dB
        bool besideCjpeg; // compared with cjpeg's file
    };
    const Case cases[] = {
        {"gradient", dvr::test::gradientPicture(766, 574), 30.0, false},
        {"one-pixel", dvr::test::uniformPicture(1, 1, 200, 40, 90), 0.0, false},
        {"seven-by-nine", dvr::test::gradientPicture(7, 9), 0.0, false},
        {"gradient-blocks", dvr::test::gradientPicture(384, 288), 30.0, true},
        {"text-blocks", dvr::test::textPicture(384, 288), 0.0, true},
        {"noise-blocks", dvr::test::noisePicture(384, 288, 9), 0.0, true},
    };
    dvr::test::TempDir dir;
    writeQtables(dir / "tables.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ours = dir / (std::string(c.name) + ".jpg");
        dvr::test::writeFile(ours, encode(c.picture));
        const dvr::test::DjpegResult decoded = dvr::test::decodeWithDjpeg(ours);
        ASSERT_EQ(decoded.exitCode, 0) << decoded.messages;
        EXPECT_EQ(decoded.messages, "");
        ASSERT_TRUE(decoded.picture);
        ASSERT_EQ(decoded.picture->width, c.picture.width);
        ASSERT_EQ(decoded.picture->height, c.picture.height);
        const double ourPsnr = dvr::test::psnr(*decoded.picture, c.picture);
        EXPECT_GE(ourPsnr, c.floor);
        if (!c.besideCjpeg)
            continue;

        const auto ppm = dir / (std::string(c.name) + ".ppm");
        const auto reference = dir / (std::string(c.name) + "-cjpeg.jpg");
        ASSERT_TRUE(dvr::test::writePpm(ppm, c.picture));
        const dvr::test::ToolResult cjpeg =
            dvr::test::runTool("cjpeg -qtables '" + (dir / "tables.txt").string() +
                               "' -quality 50 -sample 1x1 -outfile '" + reference.string() + "' '" +
                               ppm.string() + "'");
        ASSERT_EQ(cjpeg.exitCode, 0) << cjpeg.output;
        const dvr::test::DjpegResult theirs = dvr::test::decodeWithDjpeg(reference);
        ASSERT_TRUE(theirs.picture);
        const double theirPsnr = dvr::test::psnr(*theirs.picture, c.picture);
        EXPECT_GE(ourPsnr, theirPsnr - 6.0) << "ours " << ourPsnr << " dB, cjpeg " << theirPsnr;
        std::printf("%s: %.2f dB, cjpeg %.2f dB\n", c.name, ourPsnr, theirPsnr);
    }
}

TEST(CJpegTest, SaveFileWritesTheEncodingOrReportsWhyNot)
{
    dvr::test::TempDir dir;
    const RgbPicture picture = dvr::test::gradientPicture(40, 30);
    Bytes rows = dvr::test::bottomUpBgrRows(picture);

    // Saved: the file is the encoding.
    Bytes again = rows;
    CJpeg jpeg;
    ASSERT_EQ(jpeg.SaveFile(dir / "shot.jpg", 40, 30, rows.data()), JpegSaveResult::ok);
    EXPECT_EQ(dvr::test::readFile(dir / "shot.jpg"), jpeg.Encode(40, 30, again.data()));
    EXPECT_EQ(JpegSaveResultText(JpegSaveResult::ok, "x"), "");

    struct Case {
        const char* name;
        std::filesystem::path path;
        int width, height;
        bool nullRows;
        JpegSaveResult expected;
    };
    const Case cases[] = {
        {"missing folder", dir / "missing" / "shot.jpg", 40, 30, false,
         JpegSaveResult::cannotCreate},
        {"no rows", dir / "none.jpg", 40, 30, true, JpegSaveResult::badPicture},
        {"no width", dir / "none.jpg", 0, 30, false, JpegSaveResult::badPicture},
        {"too high", dir / "none.jpg", 1, 65536, false, JpegSaveResult::badPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows = dvr::test::bottomUpBgrRows(picture);
        EXPECT_EQ(jpeg.SaveFile(c.path, c.width, c.height, c.nullRows ? nullptr : rows.data()),
                  c.expected);
        EXPECT_FALSE(std::filesystem::exists(c.path));
        const std::string text = JpegSaveResultText(c.expected, c.path.string());
        EXPECT_FALSE(text.empty());
        if (c.expected == JpegSaveResult::cannotCreate) {
            EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
        }
    }

    // A full disk: the save fails and the file saved before stays whole.
    const Bytes before = dvr::test::readFile(dir / "shot.jpg");
    {
        dvr::test::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        rows = dvr::test::bottomUpBgrRows(picture);
        EXPECT_EQ(jpeg.SaveFile(dir / "shot.jpg", 40, 30, rows.data()),
                  JpegSaveResult::writeFailed);
    }
    EXPECT_EQ(dvr::test::readFile(dir / "shot.jpg"), before);
}

} // namespace
