// The live view carrying camera pictures: a recorder whose channels send
// 704 x 576 camera streams, each of its own scene. Each pane must show its own
// channel's picture as FFmpeg would show it: FFmpeg's program decodes the
// channel's stream, deinterlaces it with libpostproc's (-1 4 2 4 -1)/8 filter
// and scales it bilinearly to the pane; the pane matches one of those frames
// (the one it was showing) closely and no frame of another channel.

#include "tests/e2e/ViewerSimFixture.h"

#include "tests/fixtures/ExternalTool.h"
#include "tests/recorder_sim/CameraStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;
using dvr::test::ViewerSimTest;
using namespace std::chrono_literals;

constexpr int kChannels = 4;
constexpr int kFrames = 50;

// FFmpeg's own pictures of one channel's stream at the pane's size, BGRA.
std::vector<QImage> ffmpegPictures(const std::vector<dvr::test::EncodedFrame>& frames, QSize pane,
                                   const std::filesystem::path& folder, int channel)
{
    std::vector<uint8_t> stream;
    for (const auto& f : frames)
        stream.insert(stream.end(), f.payload.begin(), f.payload.end());
    const auto in = folder / ("channel" + std::to_string(channel) + ".h264");
    const auto out = folder / ("channel" + std::to_string(channel) + ".bgra");
    dvr::test::writeFile(in, stream);
    const auto tool = dvr::test::runTool(
        "ffmpeg -v error -y -threads 1 -f h264 -i '" + in.string() + "' -vf 'pp=fd,scale=" +
        std::to_string(pane.width()) + ":" + std::to_string(pane.height()) +
        ":flags=bilinear' -f rawvideo -pix_fmt bgra '" + out.string() + "'");
    EXPECT_EQ(tool.exitCode, 0) << tool.output;
    const std::vector<uint8_t> bytes = dvr::test::readFile(out);
    const size_t pictureBytes = static_cast<size_t>(pane.width()) * pane.height() * 4;
    std::vector<QImage> pictures;
    for (size_t at = 0; at + pictureBytes <= bytes.size(); at += pictureBytes) {
        QImage image(pane, QImage::Format_RGB32);
        for (int y = 0; y < pane.height(); ++y)
            std::memcpy(image.scanLine(y), bytes.data() + at + static_cast<size_t>(y) * pane.width() * 4,
                        static_cast<size_t>(pane.width()) * 4);
        pictures.push_back(image);
    }
    return pictures;
}

// Mean absolute difference of the colour samples below the caption line.
double difference(const QImage& pane, const QImage& reference)
{
    const QImage a = pane.convertToFormat(QImage::Format_RGB32);
    uint64_t sum = 0;
    uint64_t count = 0;
    for (int y = CChildWindow::kCaptionHeight + 2; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const uint8_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const uint8_t*>(reference.constScanLine(y));
        for (int x = 0; x < a.width() * 4; ++x) {
            if (x % 4 == 3)
                continue;
            sum += static_cast<uint64_t>(std::abs(p[x] - q[x]));
            ++count;
        }
    }
    return count ? static_cast<double>(sum) / static_cast<double>(count) : 255.0;
}

double bestMatch(const QImage& pane, const std::vector<QImage>& pictures)
{
    double best = std::numeric_limits<double>::max();
    for (const QImage& p : pictures)
        best = std::min(best, difference(pane, p));
    return best;
}

TEST_F(ViewerSimTest, EachPaneShowsItsOwnChannelsCameraPicture)
{
    std::string error;
    auto camera = dvr::sim::makeCameraStreams(kChannels, 704, 576, kFrames,
                                              dvr::test::outputDir(), error);
    ASSERT_TRUE(camera) << error;
    startRecorder([&](dvr::sim::RecorderConfig& config) {
        config.channels = kChannels;
        config.stream.width = 704;
        config.stream.height = 576;
        config.stream.rateDivisor = 0;
        config.stream.camera = camera;
    });
    makeWindow();
    connectWith(0);

    const QSize paneSize = window->VideoWindow(0)->size();
    const QImage noSignal = dvr::test::noSignalPane(paneSize);
    ASSERT_TRUE(processEventsUntil([&] {
        for (int k = 0; k < kChannels; ++k)
            if (window->VideoWindow(k)->GrabPresented() == noSignal)
                return false;
        return true;
    }, 60s));
    // A few pictures on, past the first key frame.
    processEventsFor(500ms);
    std::vector<QImage> panes;
    for (int k = 0; k < kChannels; ++k)
        panes.push_back(window->VideoWindow(k)->GrabPresented());
    const auto shot = dvr::test::outputDir() / "viewer-camera-streams.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));

    const auto folder = dvr::test::outputDir() / "viewer-camera-streams";
    std::filesystem::create_directories(folder);
    std::vector<std::vector<QImage>> references;
    for (int c = 1; c <= kChannels; ++c) {
        references.push_back(ffmpegPictures(camera->of(c), paneSize, folder, c));
        ASSERT_EQ(references.back().size(), static_cast<size_t>(kFrames)) << "channel " << c;
    }
    for (int k = 0; k < kChannels; ++k) {
        const double own = bestMatch(panes[static_cast<size_t>(k)], references[static_cast<size_t>(k)]);
        EXPECT_LT(own, 3.0) << "pane " << k;
        for (int other = 0; other < kChannels; ++other) {
            if (other == k)
                continue;
            const double theirs =
                bestMatch(panes[static_cast<size_t>(k)], references[static_cast<size_t>(other)]);
            EXPECT_GT(theirs, own + 5.0) << "pane " << k << " against channel " << other + 1;
        }
    }
}

} // namespace
