// The Record, Motion Area, Event, schedule and Sub users pages of the remote
// setup against the recorder simulator: what an edit and Update send, byte for
// byte and in order, checked against the test's own table of the settings;
// channel switches that keep edits; the tabs of an administrator and of a
// sub-user; a screenshot of every page.

#include "tests/e2e/MessageBoxRecorder.h"
#include "tests/e2e/SetupPageDriving.h"
#include "tests/e2e/ViewerSimFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "platform/ui/FlexGrid.h"
#include "viewer/setup/RemoteDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dvr::test {
namespace {

using Bytes = std::vector<uint8_t>;
using dvr::setup::RemoteDlg;
using dvr::setup::SetupPage;

// The settings of these pages as the recorder and the viewer exchange them:
// code and body size.
enum : uint32_t {
    kRecordUse = 0x0300000E,
    kRecordFrameRate = 0x0300000F,
    kRecordQuality = 0x03000010,
    kRecordAudio = 0x03000011,
    kRecordStopKey = 0x13000009,
    kWaterMark = 0x1300000A,
    kRecordResolution = 0x1300000B,
    kRecordDeleteLock = 0x1300000C,
    kEventQuality = 0x1300000D,
    kEventFrameRate = 0x1300000E,
    kEventType = 0x13000010,
    kEventPreRecord = 0x13000011,
    kEventSensitivity = 0x13000013,
    kEventSensorType = 0x13000014,
    kEventInput = 0x13000015,
    kEventTriggerOut = 0x13000016,
    kEventBuzzerOut = 0x13000017,
    kEventDuration = 0x13000018,
    kMotionArea = 0x13000019,
    kRecordScheduleUse = 0x1300001A,
    kWeekSchedule = 0x1300001B,
    kMonthlySchedule = 0x1300001C,
    kSubUserIds = 0x13000023,
    kSubUserSetup = 0x13000024,
    kSubUserSearch = 0x13000025,
    kSubUserPtz = 0x13000026,
    kSubUserNetwork = 0x13000027,
    kSubUserTimeout = 0x13000028,
    // Closes a group. It has no row in kBodySize because expectUpdateSends checks it on its own,
    // as the last message and with an empty body.
    kGroupEnd = 0x04000001,
};

// The sizes follow from the layouts the tests index into: 16 is one byte per channel, sent whole
// even to a recorder of four channels; 4 is a single 32-bit value; 1760 is 16 channels of 110
// motion cells; 168 is 7 days of 24 hours and 744 is 31 days of 24; 160 is ten ids of 16 bytes; 10
// is one byte per sub-user. A code without a row makes at() throw in expectUpdateSends.
const std::map<uint32_t, size_t> kBodySize{
    {kRecordUse, 16},        {kRecordFrameRate, 16}, {kRecordQuality, 16},   {kRecordAudio, 16},
    {kRecordStopKey, 4},     {kWaterMark, 4},        {kRecordResolution, 16}, {kRecordDeleteLock, 16},
    {kEventQuality, 16},     {kEventFrameRate, 16},  {kEventType, 16},       {kEventPreRecord, 16},
    {kEventSensitivity, 16}, {kEventSensorType, 16}, {kEventInput, 16},      {kEventTriggerOut, 16},
    {kEventBuzzerOut, 16},   {kEventDuration, 16},   {kMotionArea, 1760},    {kRecordScheduleUse, 4},
    {kWeekSchedule, 168},    {kMonthlySchedule, 744}, {kSubUserIds, 160},    {kSubUserSetup, 10},
    {kSubUserSearch, 10},    {kSubUserPtz, 10},      {kSubUserNetwork, 10},  {kSubUserTimeout, 10},
};

using Group = std::vector<std::pair<uint32_t, Bytes>>;

// Least significant byte first: 2 becomes 02 00 00 00.
Bytes int32Body(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// A test calls start, then connectWith, then inRemoteSetup, and drives the pages inside that body.
// GoogleTest builds a new fixture for each test, so edits and recorded message boxes do not carry
// over from one test to the next.
class RemoteSetupPages : public ViewerSimTest {
protected:
    // A PAL recorder of `channels` channels, with a sub-user who may open the setup.
    void start(int channels, const std::function<void(sim::RecorderConfig&)>& configure = {})
    {
        startRecorder([&](sim::RecorderConfig& config) {
            config.channels = channels;
            // The default configuration has to hold this account, since its rights are written
            // through the pointer found here. configure runs after this, so a test can still
            // override the rights, the channel count or a setting.
            config.findAccount("viewer")->rights = sim::makeUserRights(true, false, false);
            if (configure)
                configure(config);
        });
        makeWindow();
    }

    // Runs `body` inside the remote setup that REMOTE SETUP opens once the
    // recorder's settings are in, then closes it when no answer is pending.
    void inRemoteSetup(const std::function<void(RemoteDlg&)>& body)
    {
        RemoteDlg& setup = window->RemoteSetup();
        bool done = false;
        // Connected before the click so that the signal cannot be missed. The queued connection
        // runs the body from the event loop and not inside the emit, so the code that opens the
        // dialog is not interrupted halfway.
        const auto connection = QObject::connect(
            &setup, &RemoteDlg::opened, &setup,
            [&] {
                // A failed ASSERT in the body returns from that lambda only, so the wait and the
                // closing below still run and the dialog does not stay open.
                body(setup);
                // Close is refused while an answer is pending, so this wait has to come before it.
                // It ends at once when nothing is outstanding.
                EXPECT_TRUE(processEventsUntil(
                    [&] { return !window->Connection()->state().answerPending(); }, 30s));
                setup.OnCloseButton();
                done = true;
            },
            Qt::QueuedConnection);
        QTest::mouseClick(window->Button(control::kRemoteSetup), Qt::LeftButton);
        // Both conditions are needed: the dialog is also invisible before it opens, so visibility
        // alone would end the wait too early.
        EXPECT_TRUE(processEventsUntil([&] { return done && !setup.isVisible(); }, 60s));
        // The lambda refers to body and done, which end with this call. Without the disconnect, a
        // test that opens the setup twice would run the first body again through dead references.
        QObject::disconnect(connection);
    }

    // Shows page `index` and returns it.
    template <class Page = SetupPage>
    Page* show(RemoteDlg& setup, int index)
    {
        // ShowPage returns false for a page the account has no tab for, and that fails the test
        // here. The cast gives null when the page is absent or is not a Page, so the result can be
        // null.
        EXPECT_TRUE(setup.TabCtrl()->ShowPage(index));
        return qobject_cast<Page*>(setup.TabCtrl()->Page(index));
    }

    // What the recorder reported for `code`.
    Bytes reported(uint32_t code) const
    {
        // Held in a named local because the pointer from setting() is read afterwards. A code the
        // recorder does not hold gives an empty body, which the size check in expectUpdateSends
        // then turns into a failure.
        const sim::RecorderConfig config = recorder->config();
        const Bytes* body = config.setting(code);
        return body ? *body : Bytes{};
    }

    // Update on `page`; then the settings the recorder received up to the
    // group end, which must be `expected` and the group end, in this order.
    void expectUpdateSends(SetupPage* page, const Group& expected)
    {
        // Taken before the click, so that group ends and settings of earlier updates are not
        // mistaken for this one.
        const size_t mark = recorder->receivedCount();
        QTest::mouseClick(page->UpdateButton(), Qt::LeftButton);
        // A failed ASSERT leaves only this helper; the calling body goes on with its next step.
        ASSERT_TRUE(recorder->waitForCommand(kGroupEnd, 30s, mark)) << page->objectName().toStdString();
        std::vector<sim::ReceivedMessage> got = recorder->received();
        got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(mark));
        // The exact count catches a setting sent twice or one too many, and it keeps got[i] in
        // range for the loop.
        ASSERT_EQ(got.size(), expected.size() + 1);
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& [code, body] = expected[i];
            EXPECT_EQ(got[i].code, code) << "setting " << i;
            // Checked apart from the bytes: an expected body taken from reported() could itself be
            // empty or short, and comparing two equally wrong bodies would pass.
            EXPECT_EQ(got[i].body.size(), kBodySize.at(code)) << std::hex << code;
            EXPECT_EQ(got[i].body, body) << std::hex << code;
            EXPECT_TRUE(got[i].syncOk && got[i].complementOk);
        }
        EXPECT_EQ(got.back().code, kGroupEnd);
        EXPECT_TRUE(got.back().body.empty());
        // The simulator applied the group.
        EXPECT_TRUE(processEventsUntil(
            [&] { return !window->Connection()->state().answerPending(); }, 30s));
    }

    void screenshot(RemoteDlg& setup, const std::string& name)
    {
        // Runs the events queued by the last edits, so that the picture shows their result.
        processEventsFor(50ms);
        EXPECT_TRUE(setup.grab().save(
            QString::fromStdString((outputDir() / ("remote-setup-" + name + ".png")).string())));
    }

    // Texts pile up here until clearMessages, so a check against the whole list also proves that
    // nothing else was said.
    MessageBoxRecorder boxes;
};

TEST_F(RemoteSetupPages, RecordPageBalancesKeepsEditsAcrossChannelsAndSendsItsGroup)
{
    start(4);
    connectWith(0);
    inRemoteSetup([&](RemoteDlg& setup) {
        SetupPage* page = show(setup, setup::kRecordPage);
        ASSERT_NE(page, nullptr);
        // findChild matches the object name exactly: this page spells it "SELECT CH", the Event
        // and Motion Area pages "Select CH".
        auto* channel = page->findChild<QComboBox*>("SELECT CH");
        auto* resolution = page->findChild<QComboBox*>("Resolution");
        auto* quality = page->findChild<QComboBox*>("Quality");
        auto* frameRate = page->findChild<QComboBox*>("Frame Rate");
        auto* audio = page->findChild<QComboBox*>("Audio");
        auto* stopKey = page->findChild<QComboBox*>("Stop Key");
        auto* schedule = page->findChild<QComboBox*>("Record Schedule");
        ASSERT_TRUE(channel && resolution && quality && frameRate && audio && stopKey && schedule);
        EXPECT_EQ(channel->count(), 4);
        EXPECT_EQ(frameRate->itemText(0), "PAL 25 FPS");
        // These two lists are hidden, yet their settings still belong to the group and go back
        // below as the recorder reported them.
        EXPECT_FALSE(page->findChild<QComboBox*>("Water Mark")->isVisible());
        EXPECT_FALSE(page->findChild<QComboBox*>("Delete Lock")->isVisible());
        EXPECT_EQ(channel->currentIndex(), 0);
        EXPECT_EQ(resolution->currentText(), "FULL");

        // Four channels recording FULL at 25 fps: choosing FULL on channel 1
        // slows channels 4 to 2 down to 8 fps.
        choose(resolution, 0);
        // In this list index 0 is 25 fps and index 2 is 8 fps. The channel being edited keeps its
        // rate and the other three give way, which is why rates[0] is left alone below.
        EXPECT_EQ(frameRate->currentText(), "PAL 25 FPS");
        choose(quality, 3);  // channel 1 "LOW"
        choose(channel, 2);  // channel 3 shows its lowered rate
        EXPECT_EQ(frameRate->currentText(), "PAL 8 FPS");
        choose(audio, 1);    // channel 3 "ON"
        choose(stopKey, 1);
        choose(schedule, 2); // "MONTHLY"
        choose(channel, 0);  // channel 1 kept its edit
        EXPECT_EQ(quality->currentText(), "LOW");
        screenshot(setup, "record");

        // Each body has one byte per channel, counted from 0, and the byte is the list index. "ON"
        // for channel 3 is therefore audios[2] = 1, and bytes 4 to 15 stay as reported although
        // the recorder has four channels.
        Bytes rates = reported(kRecordFrameRate);
        rates[1] = rates[2] = rates[3] = 2;
        Bytes qualities = reported(kRecordQuality);
        qualities[0] = 3;
        Bytes audios = reported(kRecordAudio);
        audios[2] = 1;
        // The order is part of the check. The group ends with the event frame rates, which carry
        // the same bytes as the record rates, so slowing a channel's recording slows its event
        // rate too.
        expectUpdateSends(page, {
                                    {kRecordUse, reported(kRecordUse)},
                                    {kRecordResolution, reported(kRecordResolution)},
                                    {kRecordQuality, qualities},
                                    {kRecordFrameRate, rates},
                                    {kRecordAudio, audios},
                                    {kRecordDeleteLock, reported(kRecordDeleteLock)},
                                    {kRecordStopKey, int32Body(1)},
                                    {kRecordScheduleUse, int32Body(2)},
                                    {kWaterMark, reported(kWaterMark)},
                                    {kEventFrameRate, rates},
                                });

        // The Event page shows the record rates it was given.
        SetupPage* event = show(setup, setup::kEventPage);
        // Index 1 is channel 2, one of those slowed on the Record page; its rate arrives here
        // without a new connection.
        auto* eventChannel = event->findChild<QComboBox*>("Select CH");
        choose(eventChannel, 1);
        EXPECT_EQ(event->findChild<QComboBox*>("Frame Rate")->currentText(), "PAL 8 FPS");
    });
    EXPECT_TRUE(boxes.messages().isEmpty()) << boxes.messages().join('|').toStdString();
}

TEST_F(RemoteSetupPages, EventPageTakesOnlySlowerRatesAndSendsItsTenSettings)
{
    start(8, [](sim::RecorderConfig& config) {
        // A higher index is a slower rate. Channel 1 records at index 2, the others at 0, and
        // every event rate starts at 3, so the first choices below have a value to return to.
        Bytes rates(16, 0);
        rates[0] = 2;
        config.setSetting(kRecordFrameRate, rates);
        config.setSetting(kEventFrameRate, Bytes(16, 3));
    });
    connectWith(0);
    inRemoteSetup([&](RemoteDlg& setup) {
        SetupPage* page = show(setup, setup::kEventPage);
        auto* channel = page->findChild<QComboBox*>("Select CH");
        auto* frameRate = page->findChild<QComboBox*>("Frame Rate");
        auto* duration = page->findChild<QComboBox*>("Duration");
        auto* input = page->findChild<QComboBox*>("Input");
        auto* type = page->findChild<QComboBox*>("EVENT");
        auto* buzzer = page->findChild<QComboBox*>("Buzzer");
        ASSERT_TRUE(channel && frameRate && duration && input && type && buzzer);
        EXPECT_EQ(channel->count(), 8);
        EXPECT_EQ(channel->currentIndex(), 0);

        // Channel 1 records at index 2: index 1 or 2 snaps back, 4 is taken.
        choose(frameRate, 1);
        // Only an index above the record rate's 2 is taken: 1 is faster and 2 is equal, so both
        // leave the list at 3, while 4 stays.
        EXPECT_EQ(frameRate->currentIndex(), 3);
        choose(frameRate, 2);
        EXPECT_EQ(frameRate->currentIndex(), 3);
        choose(frameRate, 4);
        EXPECT_EQ(frameRate->currentIndex(), 4);
        choose(duration, 5); // "5 MINUTE"
        choose(channel, 7);  // channel 8
        choose(input, 16);
        choose(type, 1);     // "MOTION"
        choose(duration, 0); // "30 SEC"
        choose(channel, 0);
        EXPECT_EQ(duration->currentText(), "5 MINUTE");
        EXPECT_EQ(frameRate->currentText(), "PAL 3 FPS");
        choose(buzzer, 1);
        screenshot(setup, "event");

        // The expected bodies start from what the recorder holds and change only the edited
        // channels: index 0 for channel 1 and index 7 for channel 8.
        Bytes rates = reported(kEventFrameRate);
        rates[0] = 4;
        Bytes durations = reported(kEventDuration);
        // Durations are sent as list index plus one: index 5, "5 MINUTE", goes as 6 and index 0,
        // "30 SEC", as 1. The rate, input, type and buzzer go as the index itself.
        durations[0] = 6;
        durations[7] = 1;
        Bytes inputs = reported(kEventInput);
        inputs[7] = 16;
        Bytes types = reported(kEventType);
        types[7] = 1;
        Bytes buzzers = reported(kEventBuzzerOut);
        buzzers[0] = 1;
        expectUpdateSends(page, {
                                    {kEventQuality, reported(kEventQuality)},
                                    {kEventFrameRate, rates},
                                    {kEventType, types},
                                    {kEventPreRecord, reported(kEventPreRecord)},
                                    {kEventSensitivity, reported(kEventSensitivity)},
                                    {kEventSensorType, reported(kEventSensorType)},
                                    {kEventInput, inputs},
                                    {kEventTriggerOut, reported(kEventTriggerOut)},
                                    {kEventBuzzerOut, buzzers},
                                    {kEventDuration, durations},
                                });
        // Checked before the refusal is set up, so that the text found later can only come from
        // the second Update.
        EXPECT_TRUE(boxes.messages().isEmpty());

        // The recorder refuses the buzzer setting: its text, once.
        recorder->setSettingFailure(kEventBuzzerOut);
        // A fresh mark is needed because the recorder has already received one group end; without
        // it the wait would be over at once.
        const size_t mark = recorder->receivedCount();
        QTest::mouseClick(page->UpdateButton(), Qt::LeftButton);
        ASSERT_TRUE(recorder->waitForCommand(kGroupEnd, 30s, mark));
        EXPECT_TRUE(processEventsUntil([&] { return !boxes.messages().isEmpty(); }, 30s));
        EXPECT_FALSE(window->Connection()->state().answerPending());
        // Time for a second box to appear, so that the comparison with a list of one text really
        // shows it came once.
        processEventsFor(100ms);
        EXPECT_EQ(boxes.messages(), QStringList{"Error Set Event Buzzer Out!!!"});
    });
}

TEST_F(RemoteSetupPages, MotionAreaDragsFlipCellsPerChannel)
{
    start(16, [](sim::RecorderConfig& config) {
        Bytes area(1760, 0);
        // A cell lies at 110 * channel + 11 * row + column, with all three counted from 0. This
        // one, 110 * 15 + 3 = 1653, is row 0, column 3 of channel 16; the next is the top left
        // cell of channel 3.
        area[110 * 15 + 3] = 2; // shown red, sent as 1
        area[110 * 2 + 0] = 1;
        config.setSetting(kMotionArea, area);
        // The recorder leaves the groups of its first connection unanswered.
        config.scripts[1].ignoredRequests.insert(kGroupEnd);
    });
    connectWith(0);
    inRemoteSetup([&](RemoteDlg& setup) {
        SetupPage* page = show(setup, setup::kMotionAreaPage);
        auto* channel = page->findChild<QComboBox*>("Select CH");
        auto* grid = page->findChild<ui::FlexGrid*>();
        ASSERT_TRUE(channel && grid);
        EXPECT_EQ(channel->count(), 16);
        // 10 rows of 11 columns are the 110 cells of a channel, so this grid has no header row or
        // column, unlike the schedule grids.
        EXPECT_EQ(grid->GetRows(), 10);
        EXPECT_EQ(grid->GetCols(), 11);

        // The drag runs from the bottom right corner to the top left one, so the page has to sort
        // the corners before it flips the rectangle.
        drag(grid, 7, 9, 2, 1); // rows 2..7, columns 1..9 of channel 1 on
        // The low byte of a cell colour is red, so 0x0000FF is red; 0 is a cell that is off.
        EXPECT_EQ(grid->GetCellColor(2, 1), 0x0000FFu);
        EXPECT_EQ(grid->GetCellColor(7, 9), 0x0000FFu);
        EXPECT_EQ(grid->GetCellColor(1, 1), 0u);
        drag(grid, 2, 2, 2, 2); // one cell back off
        choose(channel, 15);
        EXPECT_EQ(grid->GetCellColor(0, 3), 0x0000FFu);
        drag(grid, 0, 0, 0, 0);
        choose(channel, 2);
        // Flipping is per cell and not a fill: the corner cell that was on goes off while the
        // other 109 go on.
        drag(grid, 0, 0, 9, 10); // channel 3: every cell flips
        choose(channel, 0);      // channel 1's drags are still there
        EXPECT_EQ(grid->GetCellColor(2, 1), 0x0000FFu);
        EXPECT_EQ(grid->GetCellColor(2, 2), 0u);
        screenshot(setup, "motion-area");

        Bytes area = reported(kMotionArea);
        // The first drag covers 6 rows of 9 columns, 54 cells. Channel 1 starts at offset 0, so
        // only row * 11 + column is left of the index.
        for (int r = 2; r <= 7; ++r)
            for (int c = 1; c <= 9; ++c)
                area[static_cast<size_t>(r * 11 + c)] = 1;
        area[2 * 11 + 2] = 0;
        area[110 * 15 + 0] = 1;
        // Nobody dragged over this cell. It was reported as 2 and is expected back as 1, because
        // the page keeps only on and off.
        area[110 * 15 + 3] = 1;
        for (size_t i = 0; i < 110; ++i)
            area[110 * 2 + i] = i == 0 ? 0 : 1;
        // The recorder still receives the group end, so the comparison works without an answer.
        // The last wait in the helper then ends when the page gives up, which has to happen within
        // its 30 seconds.
        expectUpdateSends(page, {{kMotionArea, area}});
        // No answer: the page's time-out says so, once.
        EXPECT_EQ(boxes.messages(), QStringList{"Network Response Time out."});
    });
}

TEST_F(RemoteSetupPages, SchedulePagesPaintWithTheirOwnValues)
{
    start(4, [](sim::RecorderConfig& config) {
        config.setSetting(kWeekSchedule, Bytes(168, 0));
        Bytes month(744, 0);
        month[0] = 7; // neither None, Record nor Event: goes back as it came
        config.setSetting(kMonthlySchedule, month);
    });
    connectWith(0);
    inRemoteSetup([&](RemoteDlg& setup) {
        SetupPage* weekly = show(setup, setup::kWeeklySchedulePage);
        auto* grid = weekly->findChild<ui::FlexGrid*>();
        auto* paint = weekly->findChild<QComboBox*>("Paint Value");
        ASSERT_TRUE(grid && paint);
        EXPECT_EQ(paint->currentText(), "None");
        // Row 0 and column 0 are headers. Day d, with SUN as 0, is therefore row d + 1, and hour h
        // is column h + 1: column 24 is headed "23".
        EXPECT_EQ(grid->GetTextMatrix(0, 0), "Week/Time");
        EXPECT_EQ(grid->GetTextMatrix(2, 0), "MON");
        EXPECT_EQ(grid->GetTextMatrix(0, 24), "23");

        choose(paint, 1);        // "Record"
        drag(grid, 2, 9, 6, 18); // MON to FRI, hours 8 to 17
        choose(paint, 2);        // "Event"
        drag(grid, 0, 3, 7, 4);  // a press on the header paints nothing
        // The release on row 0 counts as row 1, so the drag covers rows 1 to 7 and columns 23 to
        // 24: hours 22 and 23 of all seven days.
        drag(grid, 7, 23, 0, 24); // a release on the header row paints from SUN
        EXPECT_EQ(grid->GetCellColor(4, 9), 0x0000FFu);
        EXPECT_EQ(grid->GetCellColor(1, 23), 0xFF0000u);
        EXPECT_EQ(grid->GetCellColor(1, 3), 0u);
        screenshot(setup, "weekly-schedule");

        Bytes week(168, 0);
        // The byte for an hour is at day * 24 + hour. MON at 8 is 1 * 24 + 8 = 32, painted in the
        // grid at row 2, column 9.
        for (int day = 1; day <= 5; ++day)
            for (int hour = 8; hour <= 17; ++hour)
                week[static_cast<size_t>(day * 24 + hour)] = 1;
        for (int day = 0; day <= 6; ++day)
            for (int hour = 22; hour <= 23; ++hour)
                week[static_cast<size_t>(day * 24 + hour)] = 2;
        expectUpdateSends(weekly, {{kWeekSchedule, week}});

        SetupPage* monthly = show(setup, setup::kMonthlySchedulePage);
        auto* monthGrid = monthly->findChild<ui::FlexGrid*>();
        auto* monthPaint = monthly->findChild<QComboBox*>("Paint Value");
        ASSERT_TRUE(monthGrid && monthPaint);
        EXPECT_EQ(monthPaint->currentText(), "None"); // its own paint value
        EXPECT_EQ(monthGrid->GetRows(), 32);
        EXPECT_EQ(monthGrid->GetTextMatrix(31, 0), "D31");
        choose(monthPaint, 2);
        drag(monthGrid, 31, 1, 31, 24); // day 31, every hour
        screenshot(setup, "monthly-schedule");

        // Read before Update, so it still holds the odd 7 at the front, which has to come back
        // unchanged.
        Bytes month = reported(kMonthlySchedule);
        // Day 31 has index 30, and 30 * 24 = 720 is its first hour.
        for (size_t i = 720; i < 744; ++i)
            month[i] = 2;
        expectUpdateSends(monthly, {{kMonthlySchedule, month}});
    });

    // The paint values stay with their pages from one opening to the next.
    inRemoteSetup([&](RemoteDlg& setup) {
        SetupPage* weekly = show(setup, setup::kWeeklySchedulePage);
        EXPECT_EQ(weekly->findChild<QComboBox*>("Paint Value")->currentText(), "Event");
        SetupPage* monthly = show(setup, setup::kMonthlySchedulePage);
        EXPECT_EQ(monthly->findChild<QComboBox*>("Paint Value")->currentText(), "Event");
    });
}

TEST_F(RemoteSetupPages, SubUsersRefusesClashingIdsAndSendsTheSixSettings)
{
    start(4);
    connectWith(0);
    inRemoteSetup([&](RemoteDlg& setup) {
        EXPECT_EQ(setup.TabCtrl()->count(), 10);
        EXPECT_EQ(setup.TabCtrl()->tabText(9), "Sub Users");
        SetupPage* page = show(setup, setup::kSubUsersPage);
        ASSERT_NE(page, nullptr);
        // The fields are named from 1 to 10, while the bytes sent count from 0.
        auto id = [&](int slot) { return page->findChild<QLineEdit*>(QStringLiteral("User ID %1").arg(slot)); };
        EXPECT_EQ(id(1)->text(), "user");

        // One id and nine empty slots (unused accounts): the rights can be
        // changed without inventing ids.
        page->findChild<QCheckBox*>("Search 1")->setChecked(true);
        Bytes search(10, 0);
        search[0] = 1;
        expectUpdateSends(page, {
                                    {kSubUserIds, reported(kSubUserIds)},
                                    {kSubUserSetup, reported(kSubUserSetup)},
                                    {kSubUserSearch, search},
                                    {kSubUserPtz, reported(kSubUserPtz)},
                                    {kSubUserNetwork, reported(kSubUserNetwork)},
                                    {kSubUserTimeout, reported(kSubUserTimeout)},
                                });
        EXPECT_TRUE(boxes.messages().isEmpty());
        // The recorder has applied the first group, so the tick is taken back here; otherwise byte
        // 0 of the search rights would still be 1 in the last group.
        page->findChild<QCheckBox*>("Search 1")->setChecked(false);

        // Two equal ids, or one of the administrator's: refused, nothing
        // sent, no wait.
        for (const auto& [slot, typed] : {std::pair{4, "USER"}, std::pair{4, "ADMIN"}}) {
            id(slot)->clear();
            QTest::keyClicks(id(slot), typed);
            const size_t mark = recorder->receivedCount();
            QTest::mouseClick(page->UpdateButton(), Qt::LeftButton);
            // "USER" clashes with the "user" in slot 1, so case does not count. value(0) gives an
            // empty string on an empty list, so a missing box fails the check instead of reading
            // past the end.
            EXPECT_EQ(boxes.messages().value(0), "Duplicate User ID") << typed;
            boxes.clearMessages();
            EXPECT_FALSE(window->Connection()->state().answerPending());
            processEventsFor(100ms);
            EXPECT_EQ(recorder->receivedCount(), mark) << typed;
        }

        // All ten slots are overwritten, including the refused text left in slot 4. "ADMIN2" is
        // accepted because only a whole id clashes, and "Front" has to keep its case.
        const QStringList ids{"guard", "ADMIN2", "night", "day", "Front",
                              "back", "yard", "gate12345", "roof", "lobby"};
        for (int slot = 1; slot <= 10; ++slot) {
            QLineEdit* edit = id(slot);
            edit->clear();
            QTest::keyClicks(edit, ids[slot - 1]);
        }
        EXPECT_EQ(id(8)->text(), "gate1234"); // the edit takes eight characters
        page->findChild<QCheckBox*>("Setup 2")->setChecked(true);
        page->findChild<QCheckBox*>("Search 3")->setChecked(true);
        page->findChild<QCheckBox*>("PTZ 4")->setChecked(true);
        page->findChild<QCheckBox*>("Network 10")->setChecked(true);
        choose(page->findChild<QComboBox*>("Timeout 4"), 4); // "30"
        screenshot(setup, "sub-users");

        // Each id takes 16 bytes, its text followed by zeros. Slot 8 starts at 7 * 16 = 112 and
        // holds the shortened text the field kept.
        Bytes idBytes(160, 0);
        for (int k = 0; k < 10; ++k) {
            const QByteArray text = (k == 7 ? QStringLiteral("gate1234") : ids[k]).toLatin1();
            std::copy(text.begin(), text.end(), idBytes.begin() + k * 16);
        }
        // Ten bytes with one set; slot counts from 1 as in the field names. The timeout uses it
        // too, since list index 4 goes out as 4.
        auto flag = [](int slot, uint8_t value) {
            Bytes b(10, 0);
            b[static_cast<size_t>(slot - 1)] = value;
            return b;
        };
        expectUpdateSends(page, {
                                    {kSubUserIds, idBytes},
                                    {kSubUserSetup, flag(2, 1)},
                                    {kSubUserSearch, flag(3, 1)},
                                    {kSubUserPtz, flag(4, 1)},
                                    {kSubUserNetwork, flag(10, 1)},
                                    {kSubUserTimeout, flag(4, 4)},
                                });
    });
}

TEST_F(RemoteSetupPages, ASubUserSeesNineTabsAndEveryPageLooksFinished)
{
    start(16);
    connectWith(1); // the sub-user "viewer"
    inRemoteSetup([&](RemoteDlg& setup) {
        EXPECT_EQ(setup.TabCtrl()->count(), 9);
        for (int tab = 0; tab < setup.TabCtrl()->count(); ++tab)
            EXPECT_NE(setup.TabCtrl()->tabText(tab), "Sub Users");
        // Called directly because show() expects ShowPage to succeed; here the refusal is the
        // result wanted.
        EXPECT_FALSE(setup.TabCtrl()->ShowPage(setup::kSubUsersPage));
        for (int index : {setup::kRecordPage, setup::kMotionAreaPage, setup::kEventPage,
                          setup::kWeeklySchedulePage, setup::kMonthlySchedulePage}) {
            SetupPage* page = show(setup, index);
            ASSERT_NE(page, nullptr) << index;
            EXPECT_TRUE(page->isVisible());
        }
    });
}

} // namespace
} // namespace dvr::test
