// The video window's puts on a full PAL picture (704 x 576), each beside
// FFmpeg's own conversion of the same picture measured in the same run:
//  - PutFrame into a 16-pane cell (191 x 143) and into the full 766 x 576
//    surface, against a plain sws_scale to the same size (the window's
//    overhead is its lock and its back image);
//  - PutYV12 at the picture's size, against sws_scale to BGRA at that size;
//  - a put followed by a present (the hand-over to the UI thread);
//  - the paint's composition of a presented picture, without and with its
//    caption line (what the caption costs the UI thread).

#include "bench/BenchMain.h"
#include "media/widgets/CChildWindow.h"

#include "tests/fixtures/YuvPicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;

// The test pictures' channel picture, laid out with FFmpeg-like strides.
struct Picture {
    dvr::test::YuvPicture source = dvr::test::makeChannelPicture(3, kWidth, kHeight);
    const uint8_t* planes[3] = {source.y.data(), source.u.data(), source.v.data()};
    int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
};

QSize paneSize(const benchmark::State& state)
{
    return QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

// A window of the program's surface size laid out as a pane of `pane`
// (not shown: nothing is painted).
std::unique_ptr<CChildWindow> makeWindow(ChildWindowMode mode, QSize pane)
{
    const bool viewer = mode == ChildWindowMode::Viewer;
    auto window = std::make_unique<CChildWindow>(
        viewer ? CChildWindow::kViewerSurfaceWidth : CChildWindow::kPlayerSurfaceWidth,
        viewer ? CChildWindow::kViewerSurfaceHeight : CChildWindow::kPlayerSurfaceHeight, mode);
    window->resize(pane);
    window->UpdateScreenRect();
    return window;
}

void BM_PutFrame(benchmark::State& state)
{
    const Picture picture;
    const auto window = makeWindow(ChildWindowMode::Viewer, paneSize(state));
    for (auto _ : state) {
        if (window->PutFrame(picture.planes, picture.strides, kWidth, kHeight) !=
            CChildWindow::Result::Done)
            state.SkipWithError("PutFrame failed");
    }
}
BENCHMARK(BM_PutFrame)->ArgNames({"w", "h"})->Args({191, 143})->Args({766, 576});

void BM_FfmpegScaleReference(benchmark::State& state)
{
    const Picture picture;
    const QSize size = paneSize(state);
    SwsContext* context =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, size.width(), size.height(),
                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(static_cast<size_t>(size.width()) * size.height() * 4);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {size.width() * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, picture.planes, picture.strides, 0, kHeight, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(context);
}
BENCHMARK(BM_FfmpegScaleReference)
    ->ArgNames({"w", "h"})
    ->Args({191, 143})
    ->Args({766, 576})
    ->Args({704, 576});

void BM_PutYV12(benchmark::State& state)
{
    const Picture picture;
    const auto window = makeWindow(ChildWindowMode::Player, QSize(191, 143));
    for (auto _ : state) {
        if (window->PutYV12(picture.planes, picture.strides, kWidth, kHeight) !=
            CChildWindow::Result::Done)
            state.SkipWithError("PutYV12 failed");
    }
}
BENCHMARK(BM_PutYV12);

void BM_PutFrameAndPresent(benchmark::State& state)
{
    const Picture picture;
    const auto window = makeWindow(ChildWindowMode::Viewer, QSize(191, 143));
    ChildOsd osd;
    osd.showOsd = 1;
    osd.channelNo = 3;
    osd.text = "2024-05-01 12:34:56";
    for (auto _ : state) {
        window->PutFrame(picture.planes, picture.strides, kWidth, kHeight);
        window->Present(osd);
        // The UI thread takes the posted repaint (the window is hidden, so
        // nothing is painted).
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PutFrameAndPresent);

// What the UI thread's paint composes for a presented picture of the
// one-channel pane (766 x 574): the picture, then (arg 1) the caption line,
// into an image of the pane's size as the backing store would receive it.
void BM_ComposePresented(benchmark::State& state)
{
    const Picture picture;
    const auto window = makeWindow(ChildWindowMode::Viewer, QSize(766, 574));
    ChildOsd osd;
    osd.showOsd = static_cast<int32_t>(state.range(0));
    osd.channelNo = 1;
    osd.text = "2024-05-01 12:34:56";
    window->PutFrame(picture.planes, picture.strides, kWidth, kHeight);
    window->Present(osd);
    for (auto _ : state)
        benchmark::DoNotOptimize(window->GrabPresented());
}
BENCHMARK(BM_ComposePresented)->ArgName("caption")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    return dvr::bench::runBenchmarks(argc, argv);
}
