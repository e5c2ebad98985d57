// The Record, Motion Area, Event, schedule and Sub users pages in the remote
// setup dialog on a host without a recorder: what the controls show and do.
// What they send to a recorder is RemoteSetupPages_test's.

#include "tests/e2e/FakeSetupHost.h"
#include "tests/e2e/MessageBoxRecorder.h"
#include "tests/e2e/SetupPageDriving.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/ui/FlexGrid.h"
#include "viewer/setup/MotionDlg.h"
#include "viewer/setup/RemoteDlg.h"
#include "viewer/setup/SchedulePage.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace dvr::test {
namespace {

using namespace std::chrono_literals;
using setup::RemoteDlg;
using setup::SetupPage;

// The colour on screen at the middle of a grid cell.
QColor shownColour(ui::FlexGrid* grid, int row, int col)
{
    const QImage image = grid->grab().toImage();
    const QPoint centre = grid->CellRect(row, col).center() * grid->devicePixelRatioF();
    return image.pixelColor(centre);
}

QStringList texts(const QComboBox* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

class SetupPageWidgets : public testing::Test {
protected:
    ~SetupPageWidgets() override
    {
        host.pending = false;
        dialog.OnCloseButton();
    }

    void openDialog()
    {
        dialog.open();
        ASSERT_TRUE(dialog.isVisible());
    }
    template <class Page = SetupPage>
    Page* show(int index)
    {
        EXPECT_TRUE(dialog.TabCtrl()->ShowPage(index));
        return qobject_cast<Page*>(dialog.TabCtrl()->Page(index));
    }
    void screenshot(const std::string& name)
    {
        processEventsFor(30ms);
        EXPECT_TRUE(dialog.grab().save(
            QString::fromStdString((outputDir() / ("setup-page-" + name + ".png")).string())));
    }

    QApplication& app = qtApp(); // before the dialog
    MessageBoxRecorder boxes;
    FakeSetupHost host;
    RemoteDlg dialog{host, setup::SetupTiming{5s, 3s}};
};

TEST_F(SetupPageWidgets, RecordPage)
{
    host.mirror.system.videoFormat = 0; // NTSC
    host.mirror.record.use.fill(1);
    openDialog();
    SetupPage* page = show(setup::kRecordPage);
    ASSERT_NE(page, nullptr);
    auto* frameRate = page->findChild<QComboBox*>("Frame Rate");
    auto* channel = page->findChild<QComboBox*>("SELECT CH");
    EXPECT_EQ(texts(frameRate), (QStringList{"NTSC 30 FPS", "NTSC 15 FPS", "NTSC 10 FPS",
                                             "NTSC 6 FPS", "NTSC 3 FPS", "NTSC 2 FPS",
                                             "NTSC 1 FPS"}));
    EXPECT_EQ(channel->count(), 16);
    choose(page->findChild<QComboBox*>("Resolution"), 0);
    std::vector<int> rates(host.mirror.record.frameRate.begin(), host.mirror.record.frameRate.end());
    std::vector<int> expected(16, 3);
    expected[0] = 0;
    EXPECT_EQ(rates, expected);
    choose(channel, 15);
    EXPECT_EQ(frameRate->currentText(), "NTSC 6 FPS");
    screenshot("record");
}

TEST_F(SetupPageWidgets, MotionAndSchedulePages)
{
    openDialog();
    SetupPage* motion = show(setup::kMotionAreaPage);
    auto* grid = motion->findChild<ui::FlexGrid*>();
    ASSERT_NE(grid, nullptr);
    drag(grid, 7, 9, 2, 1);
    drag(grid, 0, 0, 0, 0);
    EXPECT_EQ(grid->GetCellColor(5, 5), 0x0000FFu);
    // A watched cell is red on screen, the others white.
    EXPECT_EQ(shownColour(grid, 5, 5), QColor(255, 0, 0));
    EXPECT_EQ(shownColour(grid, 1, 1), QColor(255, 255, 255));
    screenshot("motion-area");

    SetupPage* weekly = show(setup::kWeeklySchedulePage);
    auto* week = weekly->findChild<ui::FlexGrid*>();
    choose(weekly->findChild<QComboBox*>("Paint Value"), 1);
    drag(week, 2, 9, 6, 18);
    choose(weekly->findChild<QComboBox*>("Paint Value"), 2);
    drag(week, 1, 1, 0, 5);
    // Record red, Event blue, None white, the headers grey.
    EXPECT_EQ(shownColour(week, 2, 9), QColor(255, 0, 0));
    EXPECT_EQ(shownColour(week, 1, 5), QColor(0, 0, 255));
    EXPECT_EQ(shownColour(week, 1, 6), QColor(255, 255, 255));
    const QColor header = shownColour(week, 0, 3);
    EXPECT_EQ(header, shownColour(week, 3, 0));
    EXPECT_LT(header.saturation(), 40);
    EXPECT_GT(header.lightness(), 150);
    EXPECT_LT(header.lightness(), 240);
    screenshot("weekly-schedule");

    SetupPage* monthly = show(setup::kMonthlySchedulePage);
    auto* month = monthly->findChild<ui::FlexGrid*>();
    choose(monthly->findChild<QComboBox*>("Paint Value"), 2);
    drag(month, 3, 3, 9, 20);
    screenshot("monthly-schedule");
}

TEST_F(SetupPageWidgets, EventAndSubUsersPages)
{
    host.mirror.event.duration.fill(1);
    openDialog();
    show(setup::kEventPage);
    screenshot("event");
    SetupPage* users = show(setup::kSubUsersPage);
    // Every slot empty: no sub-users, nothing clashes.
    QTest::mouseClick(users->UpdateButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_TRUE(host.pending);
    EXPECT_EQ(host.sent.size(), 7u);
    host.pending = false;
    host.sent.clear();
    // Two ids equal but for case: refused, nothing sent, no wait.
    QTest::keyClicks(users->findChild<QLineEdit*>("User ID 2"), "night");
    QTest::keyClicks(users->findChild<QLineEdit*>("User ID 7"), "Night");
    QTest::mouseClick(users->UpdateButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.messages(), QStringList{"Duplicate User ID"});
    EXPECT_FALSE(host.pending);
    EXPECT_TRUE(host.sent.empty());
    screenshot("sub-users");
}

// A reported id longer than the typing limit is shown whole and goes back
// unchanged; typing never takes an id beyond 8 characters, and a long id can
// only be shortened.
TEST_F(SetupPageWidgets, LongReportedIdsStayWholeWhileTypingStaysWithinEight)
{
    const std::string longId = "supervisor12"; // 12 characters
    std::copy(longId.begin(), longId.end(), host.mirror.subUser.userId[2].begin());
    std::fill(host.mirror.subUser.userId[5].begin(), host.mirror.subUser.userId[5].end(), 'z');
    host.mirror.subUser.userId[6][0] = static_cast<char>(0xE9); // Latin-1
    openDialog();
    SetupPage* users = show(setup::kSubUsersPage);
    auto* slot3 = users->findChild<QLineEdit*>("User ID 3");
    auto* slot4 = users->findChild<QLineEdit*>("User ID 4");
    ASSERT_TRUE(slot3 && slot4);
    EXPECT_EQ(slot3->text(), "supervisor12");
    EXPECT_EQ(users->findChild<QLineEdit*>("User ID 6")->text(), QString(16, 'z'));
    EXPECT_EQ(users->findChild<QLineEdit*>("User ID 7")->text(), QStringLiteral("\u00E9"));
    QTest::keyClicks(slot3, "x");
    EXPECT_EQ(slot3->text(), "supervisor12");
    QTest::keyClicks(slot4, "0123456789");
    EXPECT_EQ(slot4->text(), "01234567");

    // Untouched, the long ids go back as reported.
    QTest::mouseClick(users->UpdateButton(), Qt::LeftButton);
    ASSERT_EQ(host.sent.size(), 7u);
    const std::vector<uint8_t>& ids = host.sent[0].body;
    ASSERT_EQ(ids.size(), 160u);
    EXPECT_EQ(std::string(ids.begin() + 32, ids.begin() + 44), longId);
    EXPECT_EQ(ids[44], 0);
    EXPECT_EQ(std::string(ids.begin() + 80, ids.begin() + 96), std::string(16, 'z'));
    EXPECT_EQ(ids[96], 0xE9);
    EXPECT_EQ(ids[97], 0);
    host.pending = false;

    // Shortened by one, it has no room to grow again; emptied, it takes 8.
    QTest::keyClick(slot3, Qt::Key_End);
    QTest::keyClick(slot3, Qt::Key_Backspace);
    QTest::keyClicks(slot3, "y");
    EXPECT_EQ(slot3->text(), "supervisor1");
    QTest::keyClick(slot3, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(slot3, Qt::Key_Delete);
    QTest::keyClicks(slot3, "abcdefghij");
    EXPECT_EQ(slot3->text(), "abcdefgh");
}

// A drag released beyond the grid (the mouse is held from the press) ends on
// the nearest edge cell: 1 pixel past the last row and column paints to the
// edge, above and left of the grid to the first cells (the schedule's
// headers count as its first day and hour). The bytes sent keep their layout.
TEST_F(SetupPageWidgets, DragsReleasedBeyondTheGridEndOnItsEdge)
{
    const auto release = [](ui::FlexGrid* grid, int fromRow, int fromCol, QPoint at) {
        QTest::mousePress(grid, Qt::LeftButton, {}, grid->CellRect(fromRow, fromCol).center());
        QTest::mouseRelease(grid, Qt::LeftButton, {}, at);
    };
    // 1 pixel past the last row and column.
    const auto pastCorner = [](ui::FlexGrid* grid) {
        return QPoint(grid->sizeHint().width(), grid->sizeHint().height());
    };
    // Update on `page`: the body of the one setting it sends.
    const auto updateBody = [&](SetupPage* page) {
        host.sent.clear();
        QTest::mouseClick(page->UpdateButton(), Qt::LeftButton);
        host.pending = false;
        EXPECT_EQ(host.sent.size(), 2u);
        return host.sent.empty() ? std::vector<uint8_t>{} : host.sent[0].body;
    };
    // A schedule with `value` in days first..last, hours from..to.
    const auto paint = [](std::vector<uint8_t>& bytes, int firstDay, int lastDay, int fromHour,
                          int toHour, uint8_t value) {
        for (int day = firstDay; day <= lastDay; ++day)
            for (int hour = fromHour; hour <= toHour; ++hour)
                bytes[static_cast<size_t>(day * 24 + hour)] = value;
    };
    openDialog();
    auto* motion = show<setup::MotionDlg>(setup::kMotionAreaPage);
    ui::FlexGrid* grid = motion->Grid();
    release(grid, 6, 7, pastCorner(grid));
    release(grid, 2, 3, QPoint(-1, -1));
    release(grid, 4, 0, QPoint(grid->sizeHint().width() + 40, grid->CellRect(4, 0).center().y()));
    std::vector<uint8_t> area(1760, 0);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 11; ++c) {
            const bool on = ((r >= 6 && c >= 7) != (r <= 2 && c <= 3)) != (r == 4);
            area[static_cast<size_t>(r * 11 + c)] = on ? 1 : 0;
        }
    }
    EXPECT_EQ(updateBody(motion), area);

    auto* weekly = show<setup::SchedulePage>(setup::kWeeklySchedulePage);
    ui::FlexGrid* week = weekly->Grid();
    choose(weekly->PaintValueList(), 1); // "Record"
    release(week, 5, 21, pastCorner(week));
    choose(weekly->PaintValueList(), 2); // "Event": above and left is the first day and hour
    release(week, 2, 2, QPoint(-1, -1));
    screenshot("weekly-schedule-edges");
    std::vector<uint8_t> days(168, 0);
    paint(days, 4, 6, 20, 23, 1);
    paint(days, 0, 1, 0, 1, 2);
    EXPECT_EQ(updateBody(weekly), days);

    auto* monthly = show<setup::SchedulePage>(setup::kMonthlySchedulePage);
    ui::FlexGrid* month = monthly->Grid();
    choose(monthly->PaintValueList(), 1);
    release(month, 30, 23, pastCorner(month));
    std::vector<uint8_t> dates(744, 0);
    paint(dates, 29, 30, 22, 23, 1);
    EXPECT_EQ(updateBody(monthly), dates);
}

// What the pages show as values reaches assistive tools: each read-only text
// exposes its text as its accessible value under its row's caption, and the
// track bars carry their caption too.
TEST_F(SetupPageWidgets, ValueTextsExposeTheirValues)
{
    host.mirror.display.brightness[0] = 70;
    const char version[] = "1.5.7";
    std::copy(std::begin(version), std::end(version), host.mirror.system.versionText.begin());
    host.mirror.hdd.totalGb = 12.5f;
    openDialog();
    const std::map<QString, QString> expected{
        {"Video Format", "NTSC"}, {"Version Info", "1.5.7"}, {"Bright", "70 %"},
        {"Total Size", " 12.50 GBytes"}};
    std::map<QString, QString> seen;
    for (int index = 0; index < dialog.TabCtrl()->count(); ++index) {
        SetupPage* page = show(index);
        ASSERT_NE(page, nullptr);
        for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
            if (!edit->isReadOnly())
                continue;
            QAccessibleInterface* text = QAccessible::queryAccessibleInterface(edit);
            ASSERT_NE(text, nullptr);
            const QString name = text->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << page->objectName().toStdString();
            EXPECT_EQ(text->text(QAccessible::Value), edit->text()) << name.toStdString();
            EXPECT_FALSE(edit->text().isEmpty()) << name.toStdString();
            seen[name] = text->text(QAccessible::Value);
        }
        for (QSlider* slider : page->findChildren<QSlider*>()) {
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(slider);
            EXPECT_EQ(bar->text(QAccessible::Name), slider->objectName());
        }
    }
    for (const auto& [name, value] : expected)
        EXPECT_EQ(seen[name], value) << name.toStdString();
}

} // namespace
} // namespace dvr::test
