// The remote search window against the recorder simulator: Remote Search
// hands the recorder to the window, which searches a day scripted on the
// recorder (grid colours read from the grids' own pictures), selects a range
// with the mouse, plays it into the selected pane, downloads it into files,
// and hands the recorder back once however often CLOSE is pressed.

#include "tests/e2e/ViewerSimFixture.h"

#include "media/CMPEG4FileIdx.h"
#include "media/widgets/CChildWindow.h"
#include "platform/ui/CSkinButton.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/SkinCheckBox.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/fixtures/YuvPicture.h"
#include "tests/recorder_sim/SearchSettings.h"
#include "tests/recorder_sim/SimCodes.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"
#include "viewer/search/RemoteSearchDlg.h"
#include "viewer/search/core/SearchWindowIds.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace search = dvr::search;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;

const QDate kDay(2012, 3, 5);

// RGB values of the grid colours, as the grid paints them.
constexpr QRgb kCyan = 0x00FFFF;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kYellow = 0xFFFF00;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kMagenta = 0xFF00FF;

// The scripted day: channel 1 recorded 10:00..10:59 (schedule, an alarm at
// 10:40, motion 10:45..10:49, kind 8 at 10:55), channel 2 recorded 09:30
// with kind 3 only, channel 3 hidden from "Admin" but recorded 11:00..11:09.
sim::Bytes scriptedDay()
{
    sim::Bytes day(sim::kDayMapSize, 0);
    sim::markRecorded(day, 1, 10, 0, 59, 1);
    sim::markRecorded(day, 1, 10, 40, 40, 2);
    sim::markRecorded(day, 1, 10, 45, 49, 4);
    sim::markRecorded(day, 1, 10, 55, 55, 8);
    sim::markRecorded(day, 2, 9, 30, 30, 3);
    sim::markRecorded(day, 3, 11, 0, 9, 1);
    return day;
}

// The colour the grid shows in the middle of a cell.
QRgb cellColour(dvr::ui::FlexGrid* grid, int row, int col)
{
    const QImage shot = grid->grab().toImage();
    return shot.pixel(grid->CellRect(row, col).center()) & 0xFFFFFF;
}

void clickCell(dvr::ui::FlexGrid* grid, int row, int col)
{
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(row, col).center());
}

// The bodies of the search requests, packed here word by word.
sim::Bytes words(std::initializer_list<uint32_t> values)
{
    sim::Bytes bytes;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return bytes;
}

// The fixture channel (0..15) whose flat colour covers most of the picture,
// or -1 when none covers a third of it.
int dominantChannelColour(const QImage& picture)
{
    std::array<int, 16> counts{};
    int sampled = 0;
    for (int y = 16; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) {
            ++sampled;
            const QRgb pixel = picture.pixel(x, y);
            for (int k = 0; k < 16; ++k) {
                const QRgb want = dvr::test::bt601Rgb(dvr::test::channelColour(k));
                if (std::abs(qRed(pixel) - qRed(want)) <= 6 &&
                    std::abs(qGreen(pixel) - qGreen(want)) <= 6 &&
                    std::abs(qBlue(pixel) - qBlue(want)) <= 6)
                    ++counts[static_cast<std::size_t>(k)];
            }
        }
    for (int k = 0; k < 16; ++k)
        if (counts[static_cast<std::size_t>(k)] * 3 > sampled)
            return k;
    return -1;
}

void saveShot(QWidget* widget, const char* name)
{
    EXPECT_TRUE(widget->grab().save(
        QString::fromStdString((dvr::test::outputDir() / name).string())));
}

class RemoteSearchTest : public dvr::test::ViewerSimTest {
protected:
    void SetUp() override
    {
        startRecorder([](sim::RecorderConfig& config) {
            config.channels = 4;
            // A block per recorded minute keeps a download of a quarter hour short.
            config.search.blockSeconds = 60;
            config.search.calendar[{2012, 3, 5}] = scriptedDay();
            config.accounts.push_back(
                {"Admin", "4321", sim::makeUserRights(false, true, false, 0, 0x0004)});
        });
        env.writeAddressBook(
            {dvr::test::record("Shop", "127.0.0.1", std::to_string(recorder->basePort()), "admin",
                               "1234"),
             dvr::test::record("Shop Admin", "127.0.0.1", std::to_string(recorder->basePort()),
                               "Admin", "4321")});
        makeSearchWindow();
    }

    // The main window, with the search's gaps and pauses shortened.
    void makeSearchWindow()
    {
        makeWindow();
        dvr::SearchTiming timing;
        timing.channelOpenGap = 20ms;
        timing.commandGap = 50ms;
        timing.cleanupDelay = 200ms;
        timing.handBackPause = 100ms;
        window->SetSearchTiming(timing);
    }

    // Remote Search: the live connection goes, the search window logs in,
    // opens its channels and searches today, which holds nothing here: the
    // window is open once that search's answer shows ("No Data").
    RemoteSearchDlg* openSearch()
    {
        QTest::mouseClick(window->Button(dvr::control::kRemoteSearch), Qt::LeftButton);
        const bool open = processEventsUntil(
            [&] {
                RemoteSearchDlg* dialog = window->RemoteSearch();
                return dialog && dialog->isVisible() && dialog->Session().connected() &&
                       dialog->Session().channelCount() == 4 &&
                       dialog->Text(search::kSelectionText)->text() == "No Data" &&
                       recorder->waitForCommandCount(sim::CMD_SEARCH_DAY, 1, 0ms);
            },
            20s);
        EXPECT_TRUE(open);
        EXPECT_TRUE(window->Connection()->state().searching());
        return open ? window->RemoteSearch() : nullptr;
    }

    // The scripted day searched; true once its hour map shows.
    bool searchScriptedDay(RemoteSearchDlg* dialog)
    {
        dialog->Calendar()->setSelectedDate(kDay);
        dialog->OnSelectDate(kDay);
        const bool shown =
            processEventsUntil([&] { return dialog->Model().hourCellColor(1, 11) != 0; }, 20s);
        if (!shown) {
            std::string days;
            for (const auto& message : recorder->received())
                if (message.code == sim::CMD_SEARCH_DAY)
                    days += " " + std::to_string(message.body.size());
            ADD_FAILURE() << "day searches:" << days << "; text 1199 "
                          << dialog->Text(search::kSelectionText)->text().toStdString();
        }
        return shown;
    }

    // An hour click, then a press on `from` and a release on `to`.
    void selectRange(RemoteSearchDlg* dialog, int channel, int hour, int from, int to)
    {
        clickCell(dialog->HourMap(), channel, hour + 1);
        dvr::ui::FlexGrid* bar = dialog->MinuteBar();
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->CellRect(0, from).center());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->CellRect(0, to).center());
    }
};

TEST_F(RemoteSearchTest, SearchesADayAndShowsItsRecordingsInTheGrids)
{
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(searchScriptedDay(dialog));
    sim::Bytes lastDay;
    for (const auto& message : recorder->received())
        if (message.code == sim::CMD_SEARCH_DAY)
            lastDay = message.body;
    EXPECT_EQ(lastDay, words({2012, 3, 5}));

    dvr::ui::FlexGrid* hours = dialog->HourMap();
    for (int row = 1; row <= 16; ++row)
        for (int hour = 0; hour < 24; ++hour) {
            const bool recorded = (row == 1 && hour == 10) || (row == 2 && hour == 9) ||
                                  (row == 3 && hour == 11);
            EXPECT_EQ(cellColour(hours, row, hour + 1), recorded ? kCyan : kBlack)
                << "CH " << row << " hour " << hour;
        }

    clickCell(hours, 1, 11);
    EXPECT_EQ(dialog->Text(search::kChannelHourText)->text(), "CH:01 , Hour:10");
    EXPECT_EQ(dialog->Title(), "Shop - CH 1");
    dvr::ui::FlexGrid* bar = dialog->MinuteBar();
    EXPECT_EQ(cellColour(bar, 0, 0), kRed);
    EXPECT_EQ(cellColour(bar, 0, 40), kYellow);
    EXPECT_EQ(cellColour(bar, 0, 47), kBlue);
    EXPECT_EQ(cellColour(bar, 0, 55), kMagenta);

    // Kind 3: its hour is cyan, its minute black and not selectable.
    clickCell(hours, 2, 10);
    EXPECT_EQ(cellColour(bar, 0, 30), kBlack);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->CellRect(0, 30).center());
    EXPECT_FALSE(dialog->Model().selectionValid());

    // Press 40, release 10: the range is ordered, 1199 keeps the press.
    selectRange(dialog, 1, 10, 40, 10);
    EXPECT_EQ(dialog->Text(search::kSelectionText)->text(), "10 : 40 ");
    EXPECT_EQ(dialog->Text(search::kStartText)->text(), "START : 10 : 10 : 00");
    EXPECT_EQ(dialog->Text(search::kEndText)->text(), "END   : 10 : 40 : 59");
    saveShot(dialog, "remote_search_day.png");

    // PLAY: the recorder plays from 10:10:00 and the selected pane shows its
    // pictures (never the first block's).
    const size_t mark = recorder->receivedCount();
    QTest::mouseClick(dialog->Button(search::kPlay), Qt::LeftButton);
    auto start = recorder->waitForCommand(sim::CMD_PLAYBACK_START, 10s, mark);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->body, words({0xFFFF, 2012, 3, 5, 10, 10, 0}));
    CChildWindow* pane = dialog->Pane(1);
    int shown = -1;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            shown = dominantChannelColour(pane->GrabPresented());
            return shown > 0;
        },
        20s))
        << shown;
    EXPECT_TRUE(pane->isVisible());
    for (int c = 2; c <= 4; ++c)
        EXPECT_FALSE(dialog->Pane(c)->isVisible()) << c;
    saveShot(dialog, "remote_search_play.png");

    // A double click makes the pane large.
    QTest::mouseDClick(pane, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(processEventsUntil([&] { return pane->size() == QSize(766, 574); }));
    saveShot(dialog, "remote_search_large.png");
    QTest::mouseClick(dialog->Button(search::kStop), Qt::LeftButton);
    EXPECT_TRUE(recorder->waitForCommand(sim::CMD_PLAYBACK_STOP, 5s, mark));
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();
}

TEST_F(RemoteSearchTest, TheTextsShowTheRangePlayUsesAndTheSelectedPaneIsOnTop)
{
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    // Before PLAY the 16 panes share one place; the selected one (1) shows.
    const QPoint paneCentre = dialog->Pane(1)->geometry().center();
    EXPECT_TRUE(processEventsUntil([&] { return dialog->childAt(paneCentre) == dialog->Pane(1); }));
    saveShot(dialog, "remote_search_before_play.png");
    EXPECT_EQ(dialog->Calendar()->font().pixelSize(), 13);
    dvr::ui::FlexGrid* bar = dialog->MinuteBar();
    EXPECT_EQ(bar->width(), 560);
    EXPECT_EQ(bar->CellRect(0, 59).right(), 559);
    for (int k = 1; k <= 5; ++k) {
        const auto* label =
            dialog->findChild<QLabel*>(QStringLiteral("text%1").arg(search::kFirstMinuteLabel + k - 1));
        ASSERT_TRUE(label) << k;
        EXPECT_EQ(label->text(), QString::number(10 * k));
        const int under = bar->x() + bar->CellRect(0, 10 * k).center().x();
        EXPECT_LE(std::abs(label->geometry().center().x() - under), 1) << k;
    }

    // Press 40, release 10, press 20, release outside the bar: the range is
    // 10:20:00 to 10:20:59, and so are the texts, PLAY and DOWNLOAD.
    ASSERT_TRUE(searchScriptedDay(dialog));
    selectRange(dialog, 1, 10, 40, 10);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->CellRect(0, 20).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-5, bar->height() / 2));
    EXPECT_EQ(dialog->Text(search::kStartText)->text(), "START : 10 : 20 : 00");
    EXPECT_EQ(dialog->Text(search::kEndText)->text(), "END   : 10 : 20 : 59");
    size_t mark = recorder->receivedCount();
    QTest::mouseClick(dialog->Button(search::kPlay), Qt::LeftButton);
    auto start = recorder->waitForCommand(sim::CMD_PLAYBACK_START, 10s, mark);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->body, words({0xFFFF, 2012, 3, 5, 10, 20, 0}));
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_CHANNEL_MASK, 10s, mark));
    mark = recorder->receivedCount();
    QTest::mouseClick(dialog->DownloadBox(), Qt::LeftButton);
    auto end = recorder->waitForCommand(sim::CMD_DOWNLOAD_END, 10s, mark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->body, words({2012, 3, 5, 10, 20, 59}));
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->DownloadBox()->isChecked(); }, 60s));
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();
}

TEST_F(RemoteSearchTest, ADownloadThatLostAChannelOrItsFolderSaysWhich)
{
    // Channel 2's stream closes when a download asks for its third block.
    recorder->configure([](sim::RecorderConfig& config) {
        config.search.dropDownloadChannel = 2;
        config.search.dropDownloadAfterBlocks = 2;
    });
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(searchScriptedDay(dialog));
    selectRange(dialog, 1, 10, 20, 22);

    // A file where the download folder would go: the message names that folder.
    const std::filesystem::path folder = env.driveC() / "DVRBACKUP" / "20120305102000";
    std::filesystem::create_directories(folder.parent_path());
    dvr::test::writeFile(folder, {1});
    QTest::mouseClick(dialog->DownloadBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog->DownloadBox()->isChecked());
    ASSERT_EQ(env.messages().size(), 1);
    EXPECT_TRUE(env.messages().front().startsWith("Can't Create Download Folder\n"));
    EXPECT_TRUE(env.messages().front().endsWith(QStringLiteral("20120305102000")))
        << env.messages().front().toStdString();
    env.clearMessages();

    std::filesystem::remove(folder);
    QTest::mouseClick(dialog->DownloadBox(), Qt::LeftButton);
    ASSERT_TRUE(dialog->DownloadBox()->isChecked());
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->DownloadBox()->isChecked(); }, 60s));
    ASSERT_TRUE(processEventsUntil([&] { return !env.messages().isEmpty(); }, 10s));
    processEventsFor(200ms);
    EXPECT_EQ(env.messages(), QStringList{"Download incomplete: CH 2"});
    EXPECT_NE(eventLogText().find("Download incomplete: CH 2"), std::string::npos);
}

TEST_F(RemoteSearchTest, ALostSearchConnectionIsReportedOnceAndHandsTheRecorderBack)
{
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    const int logins = static_cast<int>(recorder->countOf(sim::CMD_LOGIN));
    ASSERT_TRUE(recorder->dropConnection(recorder->connectionsAccepted()));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return !dialog->isVisible() && !window->Connection()->state().searching() &&
                   window->Connection()->state().liveOpen();
        },
        20s));
    processEventsFor(300ms);
    EXPECT_EQ(env.messages(), QStringList{"Connection Lost."});
    EXPECT_EQ(static_cast<int>(recorder->countOf(sim::CMD_LOGIN)), logins + 1);
    EXPECT_NE(eventLogText().find("Connection Lost."), std::string::npos);
}

TEST_F(RemoteSearchTest, AnEventLogThatCannotBeOpenedIsSaidAtTheFirstOpening)
{
    connectWith(0);
    // A folder where the log file is: it cannot be opened for appending.
    const std::filesystem::path log = window->EventLogFile().filePath();
    std::filesystem::remove(log);
    std::filesystem::create_directory(log);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(env.messages().count("Error Can't Open Log File"), 1);
    dialog->Button(search::kClose)->click();
    ASSERT_TRUE(processEventsUntil([&] { return window->Connection()->state().liveOpen(); }, 20s));
    ASSERT_TRUE(openSearch());
    EXPECT_EQ(env.messages().count("Error Can't Open Log File"), 1);
}

TEST_F(RemoteSearchTest, DownloadWritesTheRangeIntoChannelFiles)
{
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(searchScriptedDay(dialog));
    selectRange(dialog, 1, 10, 20, 35);

    const size_t mark = recorder->receivedCount();
    QTest::mouseClick(dialog->DownloadBox(), Qt::LeftButton);
    ASSERT_TRUE(dialog->DownloadBox()->isChecked());
    EXPECT_TRUE(dialog->Progress()->isVisible());
    EXPECT_EQ(dialog->Text(search::kCurrentTimeText)->text(), "DOWNLOAD : 10 : 20 : 00 ");
    auto end = recorder->waitForCommand(sim::CMD_DOWNLOAD_END, 10s, mark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->body, words({2012, 3, 5, 10, 35, 59}));
    auto start = recorder->waitForCommand(sim::CMD_PLAYBACK_START, 10s, mark);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->body, words({0xFFFF, 2012, 3, 5, 10, 20, 0}));
    saveShot(dialog, "remote_search_download.png");

    // The recorder ends the download: DOWNLOAD goes off by itself.
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->DownloadBox()->isChecked(); }, 60s));
    EXPECT_FALSE(dialog->Progress()->isVisible());
    EXPECT_FALSE(dialog->Text(search::kCurrentTimeText)->isVisible());

    const std::filesystem::path folder = env.driveC() / "DVRBACKUP" / "20120305102000";
    for (int c = 1; c <= 4; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "%02dCAMERA_REMOTE_BACKUP", c);
        const std::vector<uint8_t> file = dvr::test::readBytes(folder / name);
        ASSERT_GT(file.size(), 1024u + 32u) << name;
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4),
                  (std::vector<uint8_t>{0xD4, 0xD4, 0xD4, 0xD4}))
            << name;
        // The blocks follow the header, each starting with its 30-byte prefix.
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1024, file.begin() + 1031),
                  (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 1}))
            << name;
    }
    // Clicks on the grids and PLAY change nothing while DOWNLOAD was on; now
    // they work again.
    selectRange(dialog, 1, 10, 5, 6);
    EXPECT_EQ(dialog->Text(search::kStartText)->text(), "START : 10 : 05 : 00");
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();
}

// The demonstration's recorder (scripts/demo): 16 channels, today and
// yesterday recorded all day but for a gap hour per channel. Here a block per
// recorded minute, so that a download stays small; the demonstration's own
// blocks of a second: DemoPlaybackTest. The window finds today on opening,
// without a day chosen.
class DemoRecorderSearchTest : public RemoteSearchTest {
protected:
    void SetUp() override
    {
        const QDate today = QDate::currentDate();
        startRecorder([&](sim::RecorderConfig& config) {
            config.channels = 16;
            if (blocksOfOneSecond)
                config.stream.framesPerBlock = 25;
            else
                config.search.blockSeconds = 60;
            for (const QDate& day : {today, today.addDays(-1)})
                config.search.calendar[{day.year(), day.month(), day.day()}] =
                    sim::demoDayMap(16);
        });
        makeSearchWindow();
    }

    // Remote Search, until today's recordings show.
    RemoteSearchDlg* openTodaysSearch()
    {
        connectWith(0);
        QTest::mouseClick(window->Button(dvr::control::kRemoteSearch), Qt::LeftButton);
        RemoteSearchDlg* dialog = nullptr;
        const bool open = processEventsUntil(
            [&] {
                dialog = window->RemoteSearch();
                return dialog && dialog->isVisible() && dialog->Session().channelCount() == 16 &&
                       dialog->Model().hourCellColor(1, 1) != 0;
            },
            30s);
        EXPECT_TRUE(open);
        return open ? dialog : nullptr;
    }

    bool blocksOfOneSecond = false;
};

// As scripts/demo runs it: a playback block holds a second (25 frames) and the
// recorded time advances by what the blocks hold.
class DemoPlaybackTest : public DemoRecorderSearchTest {
protected:
    DemoPlaybackTest() { blocksOfOneSecond = true; }
};

TEST_F(DemoPlaybackTest, PlaysAtTheSpeedItWasRecorded)
{
    RemoteSearchDlg* dialog = openTodaysSearch();
    ASSERT_TRUE(dialog);
    selectRange(dialog, 1, 0, 5, 7);
    const size_t mark = recorder->receivedCount();
    QElapsedTimer wall;
    wall.start();
    QTest::mouseClick(dialog->Button(search::kPlay), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_PLAYBACK_START, 10s, mark));
    // The recorded time the window has received runs no further ahead of the
    // time since PLAY than the blocks in hand (the first one, never shown, and
    // the one playing); a slow machine only lets it fall behind.
    const int start = 5 * 60;
    int64_t ahead = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const int seconds = dialog->Session().streamSecondsOfDay();
            if (seconds >= start)
                ahead = std::max<int64_t>(ahead, (seconds - start) - wall.elapsed() / 1000);
            return seconds >= start + 4;
        },
        60s))
        << dialog->Session().streamSecondsOfDay();
    EXPECT_LE(ahead, 2);
    EXPECT_GT(dominantChannelColour(dialog->Pane(1)->GrabPresented()), 0);
    QTest::mouseClick(dialog->Button(search::kStop), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_PLAYBACK_STOP, 5s, mark));
}

TEST_F(DemoRecorderSearchTest, TodayIsFoundOnOpeningAndPlaysAndDownloads)
{
    RemoteSearchDlg* dialog = openTodaysSearch();
    ASSERT_TRUE(dialog);
    const sim::Bytes day = sim::demoDayMap(16);
    for (int channel = 1; channel <= 16; ++channel)
        for (int hour = 0; hour < 24; ++hour) {
            bool recorded = false;
            for (int minute = 0; minute < 60; ++minute)
                recorded = recorded ||
                           day[static_cast<size_t>(((channel - 1) * 24 + hour) * 60 + minute)] != 0;
            EXPECT_EQ(cellColour(dialog->HourMap(), channel, hour + 1), recorded ? kCyan : kBlack)
                << "CH " << channel << " hour " << hour;
        }

    // Channel 1 at 00:05 to 00:07: PLAY shows the recorder's pictures.
    selectRange(dialog, 1, 0, 5, 7);
    EXPECT_EQ(dialog->Text(search::kStartText)->text(), "START : 00 : 05 : 00");
    EXPECT_EQ(dialog->Text(search::kEndText)->text(), "END   : 00 : 07 : 59");
    const size_t mark = recorder->receivedCount();
    QTest::mouseClick(dialog->Button(search::kPlay), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_PLAYBACK_START, 10s, mark));
    CChildWindow* pane = dialog->Pane(1);
    ASSERT_TRUE(processEventsUntil(
        [&] { return dominantChannelColour(pane->GrabPresented()) > 0; }, 20s));
    saveShot(dialog, "remote_search_demo_play.png");
    QTest::mouseClick(dialog->Button(search::kStop), Qt::LeftButton);
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_PLAYBACK_STOP, 5s, mark));

    // DOWNLOAD: every channel's file holds the three minutes, and the
    // recorder ends the download by itself.
    QTest::mouseClick(dialog->DownloadBox(), Qt::LeftButton);
    ASSERT_TRUE(dialog->DownloadBox()->isChecked());
    ASSERT_TRUE(processEventsUntil([&] { return !dialog->DownloadBox()->isChecked(); }, 60s));
    const QDate today = QDate::currentDate();
    char folderName[32];
    std::snprintf(folderName, sizeof folderName, "%4d%02d%02d000500", today.year(), today.month(),
                  today.day());
    const std::filesystem::path folder = env.driveC() / "DVRBACKUP" / folderName;
    for (int c = 1; c <= 16; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "%02dCAMERA_REMOTE_BACKUP", c);
        EXPECT_TRUE(processEventsUntil(
            [&] {
                CMPEG4FileIdx index;
                index.Build(folder / name);
                return index.GetEntries().size() >= 3u * 5u;
            },
            10s))
            << name;
    }
    saveShot(dialog, "remote_search_demo_download.png");
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();
}

TEST_F(RemoteSearchTest, HiddenChannelsStayBlackForAUserWhoseRightsHideThem)
{
    // "Admin" is the administrator to the live view, not to the search.
    connectWith(1);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(searchScriptedDay(dialog));
    EXPECT_EQ(cellColour(dialog->HourMap(), 1, 11), kCyan);
    EXPECT_EQ(cellColour(dialog->HourMap(), 3, 12), kBlack);
    EXPECT_FALSE(dialog->Model().hourCellColor(3, 12));
}

TEST_F(RemoteSearchTest, CloseTwiceHandsTheRecorderBackOnce)
{
    connectWith(0);
    RemoteSearchDlg* dialog = openSearch();
    ASSERT_TRUE(dialog);
    const int loginsBefore = static_cast<int>(recorder->countOf(sim::CMD_LOGIN));

    dialog->Button(search::kClose)->click();
    dialog->Button(search::kClose)->click();
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return !dialog->isVisible() && !window->Connection()->state().searching() &&
                   window->Connection()->state().liveOpen();
        },
        20s));
    processEventsFor(500ms);
    EXPECT_EQ(static_cast<int>(recorder->countOf(sim::CMD_LOGIN)), loginsBefore + 1);
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();

    // The window is reused: Remote Search opens it again.
    RemoteSearchDlg* again = openSearch();
    EXPECT_EQ(again, dialog);
    QTest::mouseClick(dialog->Button(search::kPower), Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return window->Connection()->state().liveOpen(); }, 20s));
}

} // namespace
