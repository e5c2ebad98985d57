// The capture dialog of both programs: skin, buttons and the picture; SAVE
// as JPEG (checked with djpeg), PRINT (to a PDF printer, checked with
// poppler's tools), dragging, and the ways it ends. Also the grab of a
// window's video area that CAPTURE takes.

#include "media/widgets/BmpDisplay.h"
#include "media/widgets/CCapture.h"
#include "media/widgets/CaptureGrab.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/MessageBoxes.h"
#include "resources/SkinLayout.h"

#include "tests/fixtures/ExternalTool.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/RgbPictureOfImage.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using dvr::test::processEventsUntil;

const QRgb kQuadrants[4] = {qRgb(200, 30, 30), qRgb(30, 170, 40), qRgb(40, 60, 210),
                            qRgb(230, 210, 40)};

// Four flat quadrants (red, green, blue, yellow from the top left, row by
// row) under a soft ramp: easy to place and smooth enough for JPEG.
QImage quadrantPicture(int width = 766, int height = 574)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb base = kQuadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            const int ramp = (x + y) * 20 / (width + height);
            picture.setPixel(x, y,
                             qRgb(qRed(base) + ramp, qGreen(base) + ramp, qBlue(base) + ramp));
        }
    return picture;
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QRect toQRect(const dvr::skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// Records the message boxes asked for while it lives and answers OK.
struct MessageLog {
    QStringList texts;
    dvr::ui::MessageHandler old;
    MessageLog()
    {
        old = dvr::ui::SetMessageHandler([this](const dvr::ui::MessageRequest& request) {
            texts.push_back(request.text);
            return dvr::ui::MessageResult::Ok;
        });
    }
    ~MessageLog() { dvr::ui::SetMessageHandler(old); }
};

TEST(BmpDisplay, BothProgramsShowTheSkinButtonsAndTheWholePicture)
{
    dvr::test::qtApp();
    struct Case {
        const char* name;
        std::unique_ptr<BmpDisplay> dialog;
    };
    Case cases[] = {{"player", std::make_unique<BmpDisplay>()},
                    {"viewer", std::make_unique<CCapture>()}};
    const QImage picture = quadrantPicture();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpDisplay& dialog = *c.dialog;
        const CaptureDialogIds& ids = dialog.Ids();
        EXPECT_EQ(dialog.size(), QSize(802, 683));
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0))); // rounded outline
        EXPECT_TRUE(dialog.mask().contains(QPoint(400, 300)));

        namespace layout = dvr::skin::capture;
        const std::pair<int, std::pair<const char*, dvr::skin::Rect>> buttons[] = {
            {ids.saveButton, {"SAVE", layout::SaveButton}},
            {ids.printButton, {"PRINT", layout::PrintButton}},
            {ids.closeButton, {"CLOSE", layout::CloseButton}},
        };
        for (const auto& [id, place] : buttons) {
            CSkinButton* button = dialog.Button(id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_EQ(button->text(), place.first);
            EXPECT_EQ(button->geometry(), toQRect(place.second));
        }
        EXPECT_EQ(dialog.PictureFrame()->geometry(), QRect(18, 18, 766, 572));

        dialog.SetPicture(picture);
        dialog.show();
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString::fromStdString(
            (dvr::test::outputDir() / (std::string("capture-dialog-") + c.name + ".png"))
                .string()));
        // The picture fills the frame: each quadrant's middle, and its corners.
        const QRect frame(18, 18, 766, 572);
        for (int q = 0; q < 4; ++q) {
            const QPoint middle(frame.left() + frame.width() / 4 + (q % 2) * frame.width() / 2,
                                frame.top() + frame.height() / 4 + (q / 2) * frame.height() / 2);
            EXPECT_LE(colourDistance(shot.pixel(middle), kQuadrants[q]), 20) << q;
        }
        EXPECT_LE(colourDistance(shot.pixel(frame.topLeft()), kQuadrants[0]), 20);
        EXPECT_LE(colourDistance(shot.pixel(frame.bottomRight()), kQuadrants[3]), 20);
        // Around it, the skin.
        const QImage skin = dvr::ui::skinPicture(ids.skinSet, ids.skinNormal);
        EXPECT_EQ(shot.pixel(8, 300), skin.pixel(8, 300));
        EXPECT_EQ(shot.pixel(400, 600), skin.pixel(400, 600));
        dialog.hide();
    }
}

// SAVE writes the picture as a JPEG file that djpeg reads back close to it;
// a name typed without extension gets ".JPG".
TEST(BmpDisplay, SaveWritesTheJpegOfThePicture)
{
    dvr::test::qtApp();
    dvr::test::TempDir dir;
    BmpDisplay dialog;
    const QImage picture = quadrantPicture();
    dialog.SetPicture(picture);
    QString typed;
    int asked = 0;
    dialog.SetSavePathChooser([&](QWidget* parent) {
        EXPECT_EQ(parent, &dialog);
        ++asked;
        return typed;
    });
    MessageLog boxes;

    const struct {
        const char* typed;
        const char* saved;
    } names[] = {{"capture", "capture.JPG"}, {"keep.jpg", "keep.jpg"}, {"v1.2", "v1.2"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        typed = QString::fromStdString((dir / n.typed).string());
        dialog.Button(dialog.Ids().saveButton)->click();
        const auto saved = dir / n.saved;
        EXPECT_EQ(dialog.SavedPath().toStdString(), saved.string());
        const dvr::test::DjpegResult decoded = dvr::test::decodeWithDjpeg(saved);
        ASSERT_EQ(decoded.exitCode, 0) << decoded.messages;
        EXPECT_EQ(decoded.messages, "");
        ASSERT_TRUE(decoded.picture);
        EXPECT_GE(dvr::test::psnr(*decoded.picture, dvr::test::toRgbPicture(picture)), 30.0);
    }
    EXPECT_EQ(asked, 3);
    // The dialog's picture stays as it was (the JPEG writer turned a copy).
    EXPECT_EQ(dialog.Picture(), picture);

    // Cancelled: nothing is written.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    typed.clear();
    dialog.OnSave();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
    EXPECT_TRUE(boxes.texts.isEmpty());

    // A file that cannot be written is reported by name.
    typed = QString::fromStdString((dir / "missing" / "shot.jpg").string());
    dialog.OnSave();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(typed)) << boxes.texts[0].toStdString();
}

TEST(BmpDisplay, PrintPlacesThePictureAtTheTopLeftHalfTheCrossedSizes)
{
    dvr::test::qtApp();
    // Width from half the printable height, height from half its width.
    EXPECT_EQ(PrintedPictureRect(QSize(4800, 6600)), QRect(0, 0, 3300, 2400));
    QImage sheet(300, 500, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        DrawPrintedPicture(painter, sheet.size(), quadrantPicture());
    }
    // Drawn into 250 x 150 at (0, 0).
    EXPECT_LE(colourDistance(sheet.pixel(2, 2), kQuadrants[0]), 20);
    EXPECT_LE(colourDistance(sheet.pixel(247, 147), kQuadrants[3]), 20);
    EXPECT_EQ(sheet.pixel(251, 10), qRgb(255, 255, 255));
    EXPECT_EQ(sheet.pixel(10, 151), qRgb(255, 255, 255));
}

// The value of "Key:   value" in pdfinfo's report.
std::string infoField(const std::string& report, const std::string& key)
{
    const std::string start = key + ":";
    std::size_t at = report.find(start);
    if (at == std::string::npos || (at > 0 && report[at - 1] != '\n'))
        return {};
    at = report.find_first_not_of(' ', at + start.size());
    const std::size_t end = report.find('\n', at);
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(BmpDisplay, PrintGoesToThePrinterChosenWithItsDocumentName)
{
    dvr::test::qtApp();
    dvr::test::TempDir dir;
    BmpDisplay dialog;
    dialog.SetPicture(quadrantPicture());
    const auto pdf = dir / "print.pdf";
    bool print = false;
    std::optional<QRectF> paintRect; // the printable area, in points
    dialog.SetPrinterChooser([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        paintRect = printer.pageLayout().paintRect(QPageLayout::Point);
        return print;
    });
    MessageLog boxes;

    // Cancelled: nothing printed.
    dialog.Button(dialog.Ids().printButton)->click();
    ASSERT_TRUE(paintRect);
    EXPECT_FALSE(std::filesystem::exists(pdf));

    print = true;
    dialog.Button(dialog.Ids().printButton)->click();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(boxes.texts.isEmpty());
    const dvr::test::ToolResult info = dvr::test::runTool("pdfinfo '" + pdf.string() + "'");
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(infoField(info.output, "Title"), "Print1:Test") << info.output;
    EXPECT_EQ(infoField(info.output, "Pages"), "1") << info.output;

    // Rendered at 72 dpi (a pixel a point): the picture from the printable
    // area's corner, half its height wide and half its width high.
    const auto page = dir / "page";
    const dvr::test::ToolResult render = dvr::test::runTool(
        "pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + page.string() + "'");
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const std::optional<dvr::test::RgbPicture> sheet = dvr::test::readPpm(page.string() + ".ppm");
    ASSERT_TRUE(sheet);
    QImage(sheet->rgb.data(), sheet->width, sheet->height, sheet->width * 3, QImage::Format_RGB888)
        .save(
            QString::fromStdString((dvr::test::outputDir() / "capture-printed-page.png").string()));
    const auto at = [&](double x, double y) {
        const uint8_t* p = sheet->pixel(static_cast<int>(x), static_cast<int>(y));
        return qRgb(p[0], p[1], p[2]);
    };
    const QRectF target(paintRect->topLeft(),
                        QSizeF(paintRect->height() / 2, paintRect->width() / 2));
    const double w = target.width();
    const double h = target.height();
    for (int q = 0; q < 4; ++q) {
        const double x = target.left() + w / 4 + (q % 2) * w / 2;
        const double y = target.top() + h / 4 + (q / 2) * h / 2;
        EXPECT_LE(colourDistance(at(x, y), kQuadrants[q]), 25) << q;
    }
    EXPECT_LE(colourDistance(at(target.left() + 2, target.top() + 2), kQuadrants[0]), 25);
    EXPECT_LE(colourDistance(at(target.right() - 3, target.bottom() - 3), kQuadrants[3]), 25);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(at(target.right() + 3, target.center().y()), white);
    EXPECT_EQ(at(target.center().x(), target.bottom() + 3), white);
    EXPECT_EQ(at(target.left() - 3, target.center().y()), white);
    EXPECT_EQ(at(target.center().x(), target.top() - 3), white);
}

// Dragged by the picture or the skin (not a button), anywhere, even past
// the screen's edges.
TEST(BmpDisplay, DragsByItsSurfaceAnywhere)
{
    dvr::test::qtApp();
    BmpDisplay dialog;
    dialog.SetPicture(quadrantPicture());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    const QPoint onPicture(300, 200);
    QTest::mousePress(&dialog, Qt::LeftButton, {}, onPicture);
    QTest::mouseMove(&dialog, onPicture + QPoint(-40, -30));
    ASSERT_TRUE(processEventsUntil([&] { return dialog.pos() == start + QPoint(-40, -30); }));
    // Far past the top left corner of the screen (the dialog has moved
    // with the cursor, so the press point is again at `onPicture`).
    const QPoint far = onPicture + QPoint(-900, -800);
    QTest::mouseMove(&dialog, far);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.pos() == start + QPoint(-940, -830); }));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, far);
    EXPECT_FALSE(dialog.screen()->geometry().contains(dialog.frameGeometry()));

    // A press on a button is the button's.
    dialog.move(start);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.pos() == start; }));
    CSkinButton* close = dialog.Button(dialog.Ids().closeButton);
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(close, QPoint(60, 30));
    EXPECT_TRUE(close->isDown());
    EXPECT_EQ(dialog.pos(), start);
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(60, 30));
}

// CLOSE and the Escape key end the dialog with cancel; Enter does not end it.
TEST(BmpDisplay, EndsByCloseOrEscapeOnly)
{
    dvr::test::qtApp();
    CCapture dialog;
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"close", [&] { dialog.Button(dialog.Ids().closeButton)->click(); }},
        {"escape",
         [&] {
             QTest::keyClick(&dialog, Qt::Key_Return);
             QTest::keyClick(&dialog, Qt::Key_Enter);
             EXPECT_TRUE(dialog.isVisible());
             QTest::keyClick(&dialog, Qt::Key_Escape);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            ran = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
            c.act();
            if (dialog.isVisible()) // not ended: end it so the test goes on
                dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(quadrantPicture()), QDialog::Rejected);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// What CAPTURE takes where the screen cannot be read: the window's own
// drawing of the 766 x 574 pixels from (18, 18), children included.
TEST(CaptureGrab, VideoAreaIsTheWindowsOwnDrawingFrom18x18)
{
    dvr::test::qtApp();
    QWidget window;
    window.resize(1024, 768);
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    window.setPalette(palette);
    auto* pane = new QWidget(&window);
    pane->setGeometry(20, 20, 189, 141);
    pane->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, QColor(250, 0, 120));
    pane->setPalette(palette);
    window.show();

    const QImage picture = dvr::GrabVideoArea(&window);
    ASSERT_EQ(picture.size(), QSize(766, 574));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(picture.pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(picture.pixel(2, 2), qRgb(250, 0, 120)); // the pane's corner (20, 20)
    EXPECT_EQ(picture.pixel(190, 142), qRgb(250, 0, 120));
    EXPECT_EQ(picture.pixel(191, 143), qRgb(10, 20, 30));
    EXPECT_EQ(picture.pixel(765, 573), qRgb(10, 20, 30));
    EXPECT_TRUE(dvr::GrabVideoArea(nullptr).isNull());
}

// Where the screen can be read (X11), CAPTURE takes what the screen shows
// there: the panes and any window over them. Runs in the capture_screen_grab
// test under Xvfb; skipped on other platforms.
TEST(CaptureScreenGrab, TakesTheScreenWithAWindowOverTheVideoArea)
{
    dvr::test::qtApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 screen";
    const auto filled = [](QWidget& widget, QColor colour) {
        widget.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        widget.setPalette(palette);
    };
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(40, 30, 1024, 768);
    filled(window, QColor(10, 20, 30));
    auto* pane = new QWidget(&window);
    pane->setGeometry(20, 20, 189, 141);
    filled(*pane, QColor(250, 0, 120));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A pop-up over the video area, 300 x 200 pixels into it.
    QWidget popup(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    filled(popup, QColor(0, 200, 90));
    popup.setGeometry(QRect(window.mapToGlobal(QPoint(18 + 300, 18 + 200)), QSize(100, 80)));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));

    // The X server draws on its own time: wait for the screen to show both.
    QImage picture;
    const bool shown = processEventsUntil([&] {
        picture = dvr::GrabVideoArea(&window);
        return picture.size() == QSize(766, 574) && picture.pixel(350, 240) == qRgb(0, 200, 90) &&
               picture.pixel(2, 2) == qRgb(250, 0, 120);
    });
    if (!picture.isNull())
        picture.save(
            QString::fromStdString((dvr::test::outputDir() / "capture-screen-grab.png").string()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(picture.pixel(300, 200), qRgb(0, 200, 90));
    EXPECT_EQ(picture.pixel(399, 279), qRgb(0, 200, 90));
    EXPECT_EQ(picture.pixel(400, 280), qRgb(10, 20, 30));
    EXPECT_EQ(picture.pixel(190, 142), qRgb(250, 0, 120));
    EXPECT_EQ(picture.pixel(765, 573), qRgb(10, 20, 30));
    // The window's own drawing has no pop-up in it.
    window.hide();
    EXPECT_EQ(dvr::GrabVideoArea(&window).pixel(350, 240), qRgb(10, 20, 30));
}

} // namespace
