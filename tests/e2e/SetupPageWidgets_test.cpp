// The Record, Motion Area, Event, schedule and Sub users pages in the remote
// setup dialog on a host without a recorder: what the controls show and do.
// What they send to a recorder is RemoteSetupPages_test's.

#include "tests/e2e/FakeSetupHost.h"
#include "tests/e2e/MessageBoxRecorder.h"
#include "tests/e2e/SetupPageDriving.h"
#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/ui/FlexGrid.h"
#include "viewer/setup/RemoteDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
    QTest::mouseClick(users->UpdateButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.messages(), QStringList{"Duplicate User ID"});
    EXPECT_FALSE(host.pending);
    EXPECT_TRUE(host.sent.empty());
    screenshot("sub-users");
}

} // namespace
} // namespace dvr::test
