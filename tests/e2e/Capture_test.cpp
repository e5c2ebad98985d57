// CAPTURE in both main windows: C:\Capture.bmp holds the video area as the
// window shows it (read by our own parser and by ffmpeg), the capture dialog
// runs modally on the same picture, SAVE and CLOSE work from there; the
// viewer's CAPTURE does nothing while the remote search owns the recorder; a
// capture file that cannot be written, or one replaced meanwhile, changes
// nothing the dialog shows or saves.

#include "tests/e2e/PlayerTestEnvironment.h"
#include "tests/e2e/ViewerTestEnvironment.h"

#include "media/widgets/BmpDisplay.h"
#include "media/widgets/CCapture.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "player/CRV_Pylo_FilePlayerDlg.h"
#include "player/core/PlayerWindowIds.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/connection/ConnectionView.h"
#include "viewer/core/MainWindowControls.h"

#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/RgbPictureOfImage.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cstdio>

#include <functional>
#include <optional>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

const QRect kVideoArea(18, 18, 766, 574);

uint32_t le32(const Bytes& b, std::size_t at)
{
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
           uint32_t{b.at(at + 3)} << 24;
}

// Our own reading of a 32-bit bottom-up bitmap file without colour table.
std::optional<QImage> readBitmap(const std::filesystem::path& path)
{
    const Bytes file = dvr::test::readFile(path);
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || le32(file, 2) != file.size() ||
        le32(file, 14) != 40 || (file[28] | file[29] << 8) != 32 || le32(file, 30) != 0)
        return std::nullopt;
    const int width = static_cast<int>(le32(file, 18));
    const int height = static_cast<int>(le32(file, 22));
    const std::size_t offset = le32(file, 10);
    if (width <= 0 || height <= 0 ||
        offset + std::size_t(width) * 4 * std::size_t(height) != file.size())
        return std::nullopt;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &file[offset + (std::size_t(height - 1 - y) * width + x) * 4];
            if (p[3] != 0)
                return std::nullopt;
            picture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    return picture;
}

// ffmpeg's reading of the same file, as RGB.
std::optional<QImage> ffmpegBitmap(const std::filesystem::path& path)
{
    const auto raw = path.parent_path() / "ffmpeg.rgb";
    const dvr::test::ToolResult run =
        dvr::test::runTool("ffmpeg -v error -y -i '" + path.string() +
                           "' -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'");
    const Bytes rgb = dvr::test::readFile(raw);
    if (run.exitCode != 0 || rgb.size() != 766u * 574u * 3u)
        return std::nullopt;
    QImage picture(766, 574, QImage::Format_RGB32);
    for (int y = 0; y < 574; ++y)
        for (int x = 0; x < 766; ++x) {
            const uint8_t* p = &rgb[(std::size_t(y) * 766 + x) * 3];
            picture.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return picture;
}

QImage rgb32(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Puts a channel picture into `pane` and presents it with a caption.
void showPicture(CChildWindow& pane, int channel, bool yv12)
{
    const dvr::test::YuvPicture picture = dvr::test::makeChannelPicture(channel, 352, 288);
    const uint8_t* planes[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
    const int strides[3] = {picture.width, picture.chromaWidth(), picture.chromaWidth()};
    const auto result = yv12 ? pane.PutYV12(planes, strides, picture.width, picture.height)
                             : pane.PutFrame(planes, strides, picture.width, picture.height);
    ASSERT_EQ(result, CChildWindow::Result::Done);
    ChildOsd osd{};
    osd.showOsd = 1;
    osd.channelNo = channel;
    osd.text = "2024/05/17 12:34:56";
    ASSERT_EQ(pane.Present(osd), CChildWindow::Result::Done);
}

// Runs `during` inside the capture dialog that clicking CAPTURE opens, then
// closes it with CLOSE. Returns whether the dialog ran.
bool clickCapture(CSkinButton* capture, BmpDisplay& dialog, const std::function<void()>& during)
{
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (QApplication::activeModalWidget() != &dialog)
            return;
        ran = true;
        during();
        dialog.Button(dialog.Ids().closeButton)->click();
    });
    capture->click();
    return ran;
}

// What both programs' CAPTURE must do in `window`, whose pane `pane` shows
// a picture: the file and the dialog hold the video area as the window
// draws it, the pane's pixels among them; SAVE writes that picture even
// after another program has replaced the file.
void checkCapture(QWidget& window, CSkinButton* capture, BmpDisplay& dialog, CChildWindow& pane,
                  const std::filesystem::path& driveC, const std::string& name)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage grab = rgb32(window.grab(kVideoArea).toImage());
    const QImage paneShot = rgb32(pane.GrabPresented());
    const QRect paneArea(pane.geometry().topLeft() - kVideoArea.topLeft(), pane.size());

    const auto file = driveC / "Capture.bmp";
    dialog.SetSavePathChooser(
        [&](QWidget*) { return QString::fromStdString((driveC / "saved").string()); });
    std::optional<QImage> shown;
    std::optional<QImage> written;
    std::optional<QImage> readByFfmpeg;
    std::uintmax_t fileSize = 0;
    const bool ran = clickCapture(capture, dialog, [&] {
        shown = dialog.Picture();
        fileSize = std::filesystem::file_size(file);
        written = readBitmap(file);
        readByFfmpeg = ffmpegBitmap(file);
        rgb32(dialog.grab().toImage())
            .save(QString::fromStdString(
                (dvr::test::outputDir() / ("capture-dialog-" + name + ".png")).string()));
        // Another program's capture, all grey, lands in the shared file.
        Bytes replaced = dvr::test::readFile(file);
        std::fill(replaced.begin() + 54, replaced.end(), 0x40);
        dvr::test::writeFile(file, replaced);
        dialog.Button(dialog.Ids().saveButton)->click();
    });
    ASSERT_TRUE(ran);

    EXPECT_EQ(fileSize, 1758790u);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, grab);
    EXPECT_EQ(written->copy(paneArea), paneShot);
    ASSERT_TRUE(readByFfmpeg);
    EXPECT_EQ(*readByFfmpeg, grab);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, grab);

    // The JPEG holds the captured picture, not the grey file.
    const dvr::test::DjpegResult decoded = dvr::test::decodeWithDjpeg(driveC / "saved.JPG");
    ASSERT_EQ(decoded.exitCode, 0) << decoded.messages;
    ASSERT_TRUE(decoded.picture);
    const double toCapture = dvr::test::psnr(*decoded.picture, dvr::test::toRgbPicture(grab));
    const double toGrey =
        dvr::test::psnr(*decoded.picture, dvr::test::uniformPicture(766, 574, 0x40, 0x40, 0x40));
    EXPECT_GE(toCapture, 20.0);
    EXPECT_GE(toCapture, toGrey + 10.0) << toCapture << " " << toGrey;
    std::printf("saved JPEG: %.1f dB to the capture, %.1f dB to the grey file\n", toCapture,
                toGrey);
}

// Where C:\Capture.bmp cannot be written (here a folder of that name stands
// in the way), the dialog still shows the picture just taken.
void checkUnwritableFile(QWidget& window, CSkinButton* capture, BmpDisplay& dialog,
                         const std::filesystem::path& driveC)
{
    window.show();
    const QImage grab = rgb32(window.grab(kVideoArea).toImage());
    const auto file = driveC / "Capture.bmp";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    std::optional<QImage> shown;
    ASSERT_TRUE(clickCapture(capture, dialog, [&] { shown = dialog.Picture(); }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, grab);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    std::filesystem::remove(file);
}

TEST(ViewerCapture, WritesTheVideoAreaAndRunsTheDialogOnIt)
{
    dvr::test::ViewerTestEnvironment env;
    // The start-up repaint shows every pane again without its caption: it
    // is over before the picture goes in.
    dvr::ViewerTiming timing;
    timing.repaintDelay = std::chrono::milliseconds(1);
    CRV_PYLO_NetViewerDlg window(nullptr, timing);
    ASSERT_TRUE(dvr::test::processEventsUntil(
        [&] { return !window.Timers().IsActive(dvr::kRepaintTimerId); }));
    showPicture(*window.VideoWindow(5), 6, false);
    checkCapture(window, window.Button(dvr::control::kCapture), window.CaptureDialog(),
                 *window.VideoWindow(5), env.driveC(), "viewer");
    EXPECT_TRUE(env.messages().isEmpty());
    checkUnwritableFile(window, window.Button(dvr::control::kCapture), window.CaptureDialog(),
                        env.driveC());
    EXPECT_TRUE(env.messages().isEmpty());
}

TEST(ViewerCapture, DoesNothingWhileTheRemoteSearchOwnsTheRecorder)
{
    dvr::test::ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();
    window.Connection()->state().setSearching(true);
    bool opened = false;
    QTimer::singleShot(0, &window.CaptureDialog(), [&] {
        opened = window.CaptureDialog().isVisible();
        window.CaptureDialog().reject();
    });
    window.Button(dvr::control::kCapture)->click();
    dvr::test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(std::filesystem::exists(env.driveC() / "Capture.bmp"));

    window.Connection()->state().setSearching(false);
    EXPECT_TRUE(clickCapture(window.Button(dvr::control::kCapture), window.CaptureDialog(), [] {}));
    EXPECT_TRUE(std::filesystem::exists(env.driveC() / "Capture.bmp"));
}

TEST(PlayerCapture, WritesTheVideoAreaAndRunsTheDialogOnIt)
{
    dvr::test::PlayerTestEnvironment env;
    auto window = env.makeWindow();
    // The start-up STOP is over before the picture goes in.
    ASSERT_TRUE(dvr::test::processEventsUntil(
        [&] { return !window->Timers().IsActive(dvr::player::kStopTimerId); }));
    showPicture(*window->ChannelWindow(1), 0, true);
    checkCapture(*window, window->Button(dvr::player::control::kCapture), window->CaptureDialog(),
                 *window->ChannelWindow(1), env.driveC(), "player");
    EXPECT_TRUE(env.messages().isEmpty());
    checkUnwritableFile(*window, window->Button(dvr::player::control::kCapture),
                        window->CaptureDialog(), env.driveC());
    EXPECT_TRUE(env.messages().isEmpty());
}

} // namespace
