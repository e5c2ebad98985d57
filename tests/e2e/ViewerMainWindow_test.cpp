// The viewer's main window without a recorder: its skin and outline, every
// control at its place with its name, the fixed drawings, the timers, the keys
// it swallows, start-up files, and POWER.

#include "tests/e2e/ViewerTestEnvironment.h"

#include "media/widgets/CChildWindow.h"
#include "platform/ui/BitmapSlider.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/SkinCheckBox.h"
#include "resources/ResourceIds.h"
#include "resources/SkinLayout.h"
#include "resources/SkinPictures.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <fstream>
#include <set>

namespace {

using dvr::test::noSignalPane;
using dvr::test::processEventsUntil;
using dvr::test::ViewerTestEnvironment;
namespace layout = dvr::skin::viewer;
namespace control = dvr::control;

// The fields are copied as they are, and QRect's right() and bottom() are inclusive: x 20 with
// width 189 ends at right() 208. That is why the pixel loops below run with <=.
QRect toQRect(const dvr::skin::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

std::string readText(const std::filesystem::path& path)
{
    // Binary mode keeps the \r\n pairs as they are on disk, so the settings tests can compare the
    // file byte for byte. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Share of the pixels of `area` in `shot` that are pure black.
double blackShare(const QImage& shot, const QRect& area)
{
    // The alpha byte is masked off, so only the colour decides. The area must lie within the shot
    // and must not be empty, since its pixel count is the divisor below.
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            black += (shot.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return double(black) / double(area.width() * area.height());
}

// Whether `area` holds light text pixels (white on black, antialiased edges).
int lightPixels(const QImage& shot, const QRect& area)
{
    // The result is a count, so a caller can set its own minimum, or ask for more than 0 to test a
    // single row. The threshold of 200 leaves out the darker pixels at the antialiased edges.
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
    return light;
}

// The horizontal span of the light pixels in `area`.
std::pair<int, int> lightSpan(const QImage& shot, const QRect& area)
{
    // The two ends start crossed, just outside the area, so the first light pixel sets both. With
    // none, the crossed pair comes back: an area over x 10 to 19 gives {20, 9}.
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(ViewerMainWindow, EverySkinButtonSitsOnItsRectangleWithItsText)
{
    // The environment is declared before the window so that it is built first and destroyed last.
    // The window's constructor already reads and writes files under the environment's folders, as
    // the start-up tests below show.
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;

    // The window's own buttons (its dialogs, children too, have theirs).
    const auto buttons = window.findChildren<CSkinButton*>(Qt::FindDirectChildrenOnly);
    // The loop below only proves that the table's buttons exist; this count also catches a button
    // that the window has but the table lacks.
    EXPECT_EQ(buttons.size(), 41);
    std::set<int> seen;
    for (const dvr::skin::ButtonPlace& place : layout::MainButtons) {
        SCOPED_TRACE(place.text);
        // insert() gives false for an id seen before. Without this check two table rows with one
        // id would both look up the same button.
        EXPECT_TRUE(seen.insert(place.controlId).second);
        CSkinButton* button = window.Button(place.controlId);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), toQRect(place.rect));
        EXPECT_EQ(button->text(), QString::fromLatin1(place.text));
        EXPECT_FALSE(button->accessibleName().isEmpty());
        // The minimise button is left out here because its accessible name is not its table text;
        // it is checked on its own after the loop.
        if (place.controlId != control::kMinimise) {
            EXPECT_EQ(button->accessibleName(), QString::fromLatin1(place.text));
        }
        EXPECT_FALSE(button->isCheckable());
    }
    EXPECT_EQ(window.Button(control::kMinimise)->accessibleName(), "Minimize");
    // An id that belongs to no button gives null instead of some other button.
    EXPECT_EQ(window.Button(4242), nullptr);

    // The table's own spot checks.
    EXPECT_EQ(window.Button(control::kConnect)->geometry(), QRect(823, 30, 180, 36));
    EXPECT_EQ(window.Button(control::kPower)->geometry(), QRect(823, 691, 180, 49));
    EXPECT_EQ(window.Button(1232)->text(), "0");
    EXPECT_EQ(window.Button(1232)->geometry(), QRect(966, 412, 33, 27));
}

TEST(ViewerMainWindow, CheckBoxesAndSliderSitOnTheirPicturesWithNames)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;

    // Three named boxes (REC, TALK, MUTE) and sixteen channel boxes make 19.
    EXPECT_EQ(window.findChildren<dvr::ui::SkinCheckBox*>().size(), 19);
    struct Expected {
        int id;
        const char* name;
        dvr::skin::Rect rect;
    };
    for (const Expected& e : {Expected{control::kRecordBox, "REC", layout::RecordBox},
                              Expected{control::kTalkBox, "TALK", layout::TalkBox},
                              Expected{control::kMuteBox, "MUTE", layout::MuteBox}}) {
        SCOPED_TRACE(e.name);
        dvr::ui::SkinCheckBox* box = window.CheckBox(e.id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), toQRect(e.rect));
        EXPECT_EQ(box->accessibleName(), e.name);
        EXPECT_TRUE(box->isCheckable());
        EXPECT_FALSE(box->isChecked());
    }
    // The ids are listed because one formula does not fit them all: from the second on they are
    // 1237 + 2k (k = 15 gives 1267), but k = 0 has 1238, not 1237.
    const int channelIds[16] = {1238, 1239, 1241, 1243, 1245, 1247, 1249, 1251,
                                1253, 1255, 1257, 1259, 1261, 1263, 1265, 1267};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        dvr::ui::SkinCheckBox* box = window.CheckBox(channelIds[k]);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), toQRect(layout::channelBox(k)));
        EXPECT_EQ(box->text(), QString::number(k + 1));
        EXPECT_EQ(box->accessibleName(), QStringLiteral("Channel %1").arg(k + 1));
        // After start-up every channel's pane is on screen.
        EXPECT_TRUE(box->isChecked());
    }

    // Without a recorder the talk and record boxes go back at once (nothing
    // to talk to, nothing to record).
    window.show();
    dvr::ui::SkinCheckBox* talk = window.CheckBox(control::kTalkBox);
    // The click point is in the box's own coordinates. mouseClick delivers the press and release
    // before it returns and no events are processed afterwards, so the box must already be
    // unchecked again when the click has been handled.
    QTest::mouseClick(talk, Qt::LeftButton, {}, QPoint(20, 18));
    EXPECT_FALSE(talk->isChecked());
    dvr::ui::SkinCheckBox* record = window.CheckBox(control::kRecordBox);
    QTest::mouseClick(record, Qt::LeftButton, {}, QPoint(36, 40));
    EXPECT_FALSE(record->isChecked());
    // The box alone could be reset while a recording ran on, so the live side's own state is asked
    // too.
    EXPECT_FALSE(window.Live()->recording());

    dvr::ui::BitmapSlider* slider = window.VolumeSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Id(), control::kVolumeSlider);
    EXPECT_EQ(slider->geometry(), toQRect(layout::VolumeSlider));
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 65535);
    EXPECT_EQ(slider->accessibleName(), "Volume");
}

TEST(ViewerMainWindow, SixteenVideoWindowsInAFourByFourGridShowNoSignal)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();

    EXPECT_EQ(window.findChildren<CChildWindow*>().size(), 16);
    // This is the size of a pane: the corner points used below are inclusive, so x 20 to 208 is
    // 189 pixels and y 20 to 160 is 141.
    const QImage expected = noSignalPane(QSize(189, 141));
    ASSERT_FALSE(expected.isNull());
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        CChildWindow* pane = window.VideoWindow(k);
        ASSERT_NE(pane, nullptr);
        // Channels fill the grid row by row: k = 6 gives column 2 and row 1, so its pane starts at
        // x = 20 + 382 = 402 and y = 20 + 143 = 163.
        const int column = k % 4;
        const int row = k / 4;
        // Column j spans x = 20 + 191j to 209 + 191j, row r y = 20 + 143r to 161 + 143r.
        EXPECT_EQ(pane->geometry(), QRect(QPoint(20 + 191 * column, 20 + 143 * row),
                                          QPoint(208 + 191 * column, 160 + 143 * row)));
        EXPECT_EQ(pane->ChannelIndex(), k);
        // The surface has its own size, larger than the 189 by 141 pane that presents it.
        EXPECT_EQ(pane->SurfaceSize(), QSize(766, 576));
        EXPECT_EQ(pane->Mode(), ChildWindowMode::Viewer);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->accessibleName(), QStringLiteral("Video %1").arg(k + 1));
        EXPECT_EQ(pane->GrabPresented(), expected);
    }
    // An index just past either end of 0 to 15 gives null, so a caller can test the result instead
    // of the range.
    EXPECT_EQ(window.VideoWindow(16), nullptr);
    EXPECT_EQ(window.VideoWindow(-1), nullptr);

    // The main window's picture shows them too.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to the same 32-bit format, so that the whole pixel values, alpha
    // byte included, can be compared directly.
    const QImage first = expected.convertToFormat(QImage::Format_RGB32);
    // The offset is that of the last pane, column 3 and row 3, which starts at (593, 449). The
    // point (94, 70) of the pane is thus read at (687, 519) in the window.
    for (const QPoint p : {QPoint(94, 70), QPoint(10, 10), QPoint(150, 120)})
        EXPECT_EQ(shot.pixel(p + QPoint(20 + 191 * 3, 20 + 143 * 3)), first.pixel(p))
            << p.x() << "," << p.y();
}

TEST(ViewerMainWindow, IsTheSkinItsSizeWithCaptionIconAndCutCorners)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;

    EXPECT_EQ(window.windowTitle(), "H264 Net Viewer");
    EXPECT_EQ(window.size(), QSize(1024, 768));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.windowIcon().isNull());

    const QRegion outline = window.mask();
    // A window without a mask returns an empty region, which contains no point, so the corner
    // checks would pass for a plain rectangle. Stopping here rules that out.
    ASSERT_FALSE(outline.isEmpty());
    for (const QPoint corner : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 767), QPoint(1023, 767)})
        EXPECT_FALSE(outline.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(512, 384), QPoint(0, 384), QPoint(512, 0), QPoint(20, 20)})
        EXPECT_TRUE(outline.contains(inside)) << inside.x() << "," << inside.y();
    // The outline is the mask picture's: every pure white pixel is outside.
    const QImage mask =
        dvr::ui::skinPicture(dvr::ui::SkinSet::Viewer, dvr::res::viewer::SkinMask);
    // The expected answer is read from the mask picture at the same point, not written down, so
    // these points near the edge may fall on either side of the outline.
    for (const QPoint p : {QPoint(1, 1), QPoint(3, 2), QPoint(1020, 765), QPoint(6, 0)}) {
        EXPECT_EQ(outline.contains(p), (mask.pixel(p) & 0xFFFFFF) != 0xFFFFFF)
            << p.x() << "," << p.y();
    }
}

TEST(ViewerMainWindow, StartUpWritesTheDefaultSettingsAndMakesTheRecordFolder)
{
    ViewerTestEnvironment env;
    const auto settingsFile = env.programDir() / "Setting.ini";
    // With no file beforehand, the text read below can only come from the window's construction.
    ASSERT_FALSE(std::filesystem::exists(settingsFile));
    CRV_PYLO_NetViewerDlg window;

    EXPECT_TRUE(std::filesystem::is_directory(env.driveC() / "DVRBACKUP"));
    // The file is read while the window still exists, so the defaults must be on disk once the
    // constructor has returned, not just when the window closes.
    const std::string text = readText(settingsFile);
    // The seven keys with their defaults, in the order they were written
    // (the file is sorted by key).
    EXPECT_EQ(text, "[SETTING]\r\nFONTCOLOR=0\r\nOSD=3\r\nRECDIR=C:\\DVRBACKUP\\\r\n"
                    "VERSION=1.0.0\r\nVIEWALARM=1\r\nVIEWFRAME=0\r\nVIEWMOTION=1\r\n\r\n\r\n");
    EXPECT_EQ(window.Settings().recordDir, "C:\\DVRBACKUP\\");
    EXPECT_EQ(window.Settings().viewAlarm, "1");
    EXPECT_TRUE(env.messages().isEmpty());
}

TEST(ViewerMainWindow, StartUpReadsAnExistingSettingsFileUnchanged)
{
    ViewerTestEnvironment env;
    const auto settingsFile = env.programDir() / "Setting.ini";
    // The keys are not in sorted order and there are no blank lines at the end, unlike in the file
    // the viewer writes by default. Writing the same values back in that form would therefore
    // change the bytes and fail the comparison below.
    const std::string own = "[SETTING]\r\nOSD=5\r\nRECDIR=/tmp/rec/\r\nFONTCOLOR=4\r\n"
                            "VIEWALARM=0\r\nVIEWMOTION=1\r\nVIEWFRAME=1\r\nVERSION=1.0.0\r\n";
    {
        // The inner scope closes the stream, which flushes it, before the window is constructed
        // and reads the file.
        std::ofstream out(settingsFile, std::ios::binary);
        out << own;
    }
    CRV_PYLO_NetViewerDlg window;
    EXPECT_EQ(window.Settings().osdMode, "5");
    EXPECT_EQ(window.Settings().recordDir, "/tmp/rec/");
    // The colour is held as a number, while the other settings checked here stay strings.
    EXPECT_EQ(window.Settings().fontColor, 4);
    EXPECT_EQ(window.Settings().viewAlarm, "0");
    EXPECT_EQ(window.Settings().viewFrame, "1");
    EXPECT_EQ(readText(settingsFile), own);
    // The viewer's record folder is made whatever RECDIR says.
    EXPECT_TRUE(std::filesystem::is_directory(env.driveC() / "DVRBACKUP"));
}

TEST(ViewerMainWindow, FixedDrawingsAreWhiteTextCentredOnBlack)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();

    window.SetStatusText("Login Pass");
    EXPECT_EQ(window.StatusText(), "Login Pass");
    // grab() renders the widget on the spot, so the new text is in the picture without processing
    // events first.
    QImage shot = window.grab().toImage();
    const QRect status = toQRect(layout::StatusText);
    EXPECT_GT(blackShare(shot, status), 0.6);
    EXPECT_GT(lightPixels(shot, status), 30);
    // Centred: the text's span is about as far from both edges.
    const auto [left, right] = lightSpan(shot, status);
    // The gaps on the left and right may differ by up to 3 pixels. In a box over x 0 to 99, text
    // from 30 to 68 leaves 30 and 31 and passes, while text starting at the left edge would fail.
    EXPECT_NEAR(left - status.left(), status.right() - right, 3);
    // Its height follows the 16-pixel font: nothing touches the box's edges.
    for (int x = status.left(); x <= status.right(); ++x) {
        EXPECT_EQ(shot.pixel(x, status.top()) & 0xFFFFFF, 0u);
        EXPECT_EQ(shot.pixel(x, status.bottom()) & 0xFFFFFF, 0u);
    }

    // The preset number starts at 0, drawn 32 pixels high.
    const QRect preset = toQRect(layout::PresetNumber);
    EXPECT_GT(blackShare(shot, preset), 0.5);
    // Counts the pixel rows that hold at least one light pixel by passing strips one pixel high.
    // That measures how tall the digit is drawn, which a total of light pixels would not show.
    int rows = 0;
    for (int y = preset.top(); y <= preset.bottom(); ++y)
        rows += lightPixels(shot, QRect(preset.left(), y, preset.width(), 1)) > 0 ? 1 : 0;
    EXPECT_GE(rows, 18); // a 32-pixel face's digit is about 23 pixels high

    // An empty status text leaves a black box.
    window.SetStatusText("");
    shot = window.grab().toImage();
    // Comparing a double for equality works here: when all pixels are black the two counts are
    // equal and their quotient is exactly 1.0. One leftover text pixel fails it.
    EXPECT_EQ(blackShare(shot, status), 1.0);
}

TEST(ViewerMainWindow, ClockShowsTheLocalTimeAndTicks)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();

    const QRegularExpression clock("^(\\d\\d) : (\\d\\d) : (\\d\\d)$");
    const QRegularExpression dateTime("^\\d\\d\\.\\d\\d\\. \\d{4}  \\d\\d:\\d\\d:\\d\\d$");
    // The text is kept as the reference for the tick. The wait below ends as soon as the clock
    // shows anything else.
    const QString first = window.ClockText();
    ASSERT_TRUE(clock.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(dateTime.match(window.DateTimeText()).hasMatch())
        << window.DateTimeText().toStdString();
    // The clock timer (500 ms) moves it on; the time it shows was read
    // between the start of the wait and its end.
    const auto secondOfDay = [] {
        // Turns the local time into seconds since midnight so that times compare as plain numbers:
        // 07:08:09 becomes 25200 + 480 + 9 = 25689.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    };
    // Must be taken before the wait, and its partner after it, because the two readings are the
    // bounds for the time shown.
    const int before = secondOfDay();
    EXPECT_TRUE(processEventsUntil([&] { return window.ClockText() != first; },
                                   std::chrono::seconds(30)));
    const int after = secondOfDay();
    const auto match = clock.match(window.ClockText());
    ASSERT_TRUE(match.hasMatch());
    const int shown = match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                      match.captured(3).toInt();
    // If midnight passes during the wait the numbers wrap, for example from 86399 to 0, and the
    // bounds no longer enclose the time shown. The range check is then skipped.
    if (after >= before) { // not across midnight
        EXPECT_GE(shown, before);
        EXPECT_LE(shown, after);
    }

    const QImage shot = window.grab().toImage();
    EXPECT_GT(lightPixels(shot, toQRect(layout::Clock)), 20);
}

// Assistive tools read what the status line, the clock and the preset field
// show: the accessible name is the text, the description what it is.
TEST(ViewerMainWindow, FixedDrawingsExposeTheirTexts)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();
    window.SetStatusText("Login Pass");
    // Finds a drawing by its object name. An ASSERT cannot be used in a lambda that returns a
    // value, so a missing label is reported here and null is returned, and the ASSERT_TRUE below
    // stops the test before a null interface is used.
    const auto accessible = [&](const char* what) {
        auto* drawing = window.findChild<QLabel*>(QString::fromLatin1(what));
        EXPECT_NE(drawing, nullptr) << what;
        return drawing ? QAccessible::queryAccessibleInterface(drawing) : nullptr;
    };
    QAccessibleInterface* status = accessible("Status");
    QAccessibleInterface* clock = accessible("Time");
    QAccessibleInterface* preset = accessible("Preset");
    ASSERT_TRUE(status && clock && preset);
    EXPECT_EQ(status->text(QAccessible::Name), "Login Pass");
    EXPECT_EQ(status->text(QAccessible::Description), "Status");
    // No events are processed between the two reads, so the clock timer does not get to change the
    // text in between.
    EXPECT_EQ(clock->text(QAccessible::Name), window.ClockText());
    EXPECT_EQ(clock->text(QAccessible::Description), "Time");
    EXPECT_EQ(preset->text(QAccessible::Name), "0");
    EXPECT_EQ(preset->text(QAccessible::Description), "Preset");
    // The clock ticks on; what is read follows.
    const QString first = window.ClockText();
    EXPECT_TRUE(processEventsUntil([&] { return window.ClockText() != first; },
                                   std::chrono::seconds(30)));
    // The interface was fetched before the tick and is asked again here, so it must give the
    // current text and not the one from when it was fetched.
    EXPECT_EQ(clock->text(QAccessible::Name), window.ClockText());
}

TEST(ViewerMainWindow, EnterAndEscapeNeitherCloseTheWindowNorPressAButton)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    int finished = 0;
    // QDialog emits finished when it is accepted or rejected. By default Escape rejects a dialog
    // and Enter presses its default button, so a key that gets through shows up in this count.
    QObject::connect(&window, &QDialog::finished, [&] { ++finished; });
    window.show();
    // POWER ends the window when there is no connection, as a later test shows, so with the focus
    // on it a key that pressed the button would be noticed.
    window.Button(control::kPower)->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(&window, key);
        // The key goes to the focused button as well as to the window, because a button gets the
        // key first and could act on it before the window sees it.
        QTest::keyClick(window.Button(control::kPower), key);
    }
    // Lets queued work run, so that a close that is only posted by a key is counted too.
    dvr::test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(window.isVisible());
}

TEST(ViewerMainWindow, MinimiseButtonMinimisesTheWindow)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();
    QTest::mouseClick(window.Button(control::kMinimise), Qt::LeftButton);
    // The window state may change only after the click has returned, so it is waited for and not
    // read at once.
    EXPECT_TRUE(processEventsUntil([&] { return window.isMinimized(); }));
}

TEST(ViewerMainWindow, PowerWithoutAConnectionEndsTheWindowAtOnce)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    // exec() blocks until the dialog ends, so the click has to be queued beforehand; the zero
    // timer fires once exec() runs its event loop.
    QTimer::singleShot(0, &window,
                       [&] { QTest::mouseClick(window.Button(control::kPower), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    // exec() shows the window itself, so no show() is needed. Its result tells that POWER accepts
    // the dialog, where a rejected one would return Rejected.
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    // The time includes showing the window and handling the click, so the limit leaves room for
    // both and still catches a long wait before the end.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_FALSE(window.isVisible());
}

TEST(ViewerMainWindow, ScreenshotOfTheMainWindow)
{
    ViewerTestEnvironment env;
    CRV_PYLO_NetViewerDlg window;
    window.show();
    window.SetStatusText("Disconnect.");
    const QImage shot = window.grab().toImage();
    // The checks below read pixels at fixed coordinates, which mean nothing in a picture of
    // another size, so the test stops here if it differs.
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    const auto file = dvr::test::outputDir() / "viewer-main-window.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));

    // The skin shows where no control covers it, the controls show their faces.
    const QImage skin = dvr::ui::skinPicture(dvr::ui::SkinSet::Viewer, dvr::res::viewer::SkinNormal)
                            .convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : {QPoint(10, 300), QPoint(900, 100), QPoint(830, 200), QPoint(700, 600)})
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, skin.pixel(p) & 0xFFFFFF) << p.x() << "," << p.y();
    const QImage recordFace =
        dvr::ui::skinPicture(dvr::ui::SkinSet::Viewer, dvr::res::viewer::RecordNormal)
            .convertToFormat(QImage::Format_RGB32);
    // The same point is read in the window and in the face picture: (36, 20) from the box's corner
    // against (36, 20) in the picture. They match only if the face is drawn unscaled from the
    // box's top left corner.
    const QPoint inRecord(layout::RecordBox.x + 36, layout::RecordBox.y + 20);
    EXPECT_EQ(shot.pixel(inRecord) & 0xFFFFFF, recordFace.pixel(36, 20) & 0xFFFFFF);
}

} // namespace
