// The remote setup and the health window of the viewer's main window against
// the recorder simulator: the settings reported in a shuffled order show on
// the pages, an edit and Update send each page's group byte for byte and in
// order (built here from the protocol's own table), the recorder's answers
// and its silence, a sub-user's setup, and the health report's cells.

#include "tests/e2e/ViewerSimFixture.h"

#include "platform/ui/FlexGrid.h"
#include "tests/recorder_sim/SimCodes.h"
#include "resources/SkinLayout.h"
#include "tests/recorder_sim/SimDes.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/setup/CHealth.h"
#include "viewer/setup/RemoteDlg.h"
#include "viewer/setup/SetupPageWidgets.h"

#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cstring>

namespace dvr::test {
namespace {

using sim::Bytes;
using setup::RemoteDlg;
using Setting = std::pair<uint32_t, Bytes>;

// Least significant byte first: 30 becomes 1E 00 00 00.
Bytes int32Bytes(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Sends the bit pattern of the float and not a rounded number: 12.5f is 0x41480000 and goes out as
// 00 00 48 41. memcpy reads those bits without breaking the aliasing rules.
Bytes floatBytes(float v)
{
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return int32Bytes(static_cast<int32_t>(u));
}

// Builds a body of 16 bytes from the channel index, counted from 0. The parameter is a plain
// function pointer, so only lambdas without captures fit, and each value has to fit in a byte.
Bytes perChannel(int (*valueOf)(int))
{
    Bytes b(16);
    for (int i = 0; i < 16; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(valueOf(i));
    return b;
}

// Expected body of a password setting. The administrator's has the enciphered block at offset 0
// and no name; a sub-user's has the name at 0 and the block at 16. The name is written first, so
// it has to be shorter than offset or the block would cover its end.
Bytes passwordBody(const std::string& password, size_t offset, const std::string& user = {})
{
    Bytes body(32, 0);
    std::memcpy(body.data(), user.data(), user.size());
    const auto block = sim::encipherPassword(password, sim::kDefaultCipherKey);
    std::copy(block.begin(), block.end(), body.begin() + static_cast<std::ptrdiff_t>(offset));
    return body;
}

// 16 fields of 16 bytes, zero filled. Only camera 1 takes the given title; camera 16 has
// "CAMERA16" at offset 240. A title may be at most 16 bytes, since a longer one would run into the
// next field.
Bytes cameraTitles(const std::string& first)
{
    Bytes titles(256, 0);
    for (int c = 0; c < 16; ++c) {
        const std::string title = c == 0 ? first : "CAMERA" + std::to_string(c + 1);
        std::memcpy(titles.data() + 16 * c, title.data(), title.size());
    }
    return titles;
}

// The recorder of these tests: 16 channels, settings of its own, reported in
// a shuffled order.
void setupRecorder(sim::RecorderConfig& config)
{
    config.channels = 16;
    // The fixed seed gives the same shuffled order on every run, so a failure can be repeated.
    config.shuffleSeed = 1234;
    config.setSetting(sim::CFG_LANGUAGE, int32Bytes(0));
    // The first test shows how these numbers read on the page: video format 1 is "PAL", time
    // format 0 "12HOUR" and date format 2 "YY-MM-DD".
    config.setSetting(sim::CFG_VIDEO_FORMAT, int32Bytes(1));
    config.setSetting(sim::CFG_TIME_FORMAT, int32Bytes(0));
    config.setSetting(sim::CFG_DATE_FORMAT, int32Bytes(2));
    config.setSetting(sim::CFG_VERSION_TEXT, Bytes{'a', 'b', 'c', 'd', 'e'});
    // A different value for each channel, so a page that shows or sends the wrong channel is
    // caught: channel 3 has brightness 12 and contrast 42.
    config.setSetting(sim::CFG_BRIGHTNESS, perChannel([](int i) { return 10 + i; }));
    config.setSetting(sim::CFG_CONTRAST, perChannel([](int i) { return 40 + i; }));
    config.setSetting(sim::CFG_SEQ_DWELL_TIME, int32Bytes(7));
    config.setSetting(sim::CFG_SPOT_TIME, int32Bytes(9));
    config.setSetting(sim::CFG_TIMEDATE_DISPLAY, int32Bytes(0));
    config.setSetting(sim::CFG_POPUP_TIME, int32Bytes(10));
    // There are 18 types. Camera 1 gets 3, and the remainder brings camera 16 from 18 back to 0,
    // so each value stays a valid list index.
    config.setSetting(sim::CFG_PTZ_TYPE, perChannel([](int i) { return (i + 3) % 18; }));
    config.setSetting(sim::CFG_HDD_TOTAL_SIZE, floatBytes(12.5f));
    config.setSetting(sim::CFG_HDD_FREE_SIZE, floatBytes(1863.02f));
    config.setSetting(sim::CFG_HDD_OVERWRITE, int32Bytes(0));
    // The account behind the third address book entry, used by the test in which a sub-user
    // changes a password.
    config.accounts.push_back({"guest", "2468", sim::makeUserRights(true, false, false)});
}

// A test calls start, then connectWith, then withSetup, and inside that body fetches pages with
// page() and sends them with update(). The health tests skip the setup and use the window
// directly.
class RemoteSetupSim : public ViewerSimTest {
protected:
    // `answerLimit`: how long a page waits for an answer; generous where the
    // recorder answers (a busy machine may be slow), shorter where the test
    // waits for the time-out.
    void start(const std::function<void(sim::RecorderConfig&)>& more = {},
               std::chrono::milliseconds answerLimit = 30s)
    {
        // more runs after the common settings, so a test can replace or remove what setupRecorder
        // put in.
        startRecorder([&](sim::RecorderConfig& config) {
            setupRecorder(config);
            if (more)
                more(config);
        });
        const std::string port = std::to_string(recorder->basePort());
        // The order counts: connectWith takes the index of the entry, so 0 is the administrator, 1
        // "viewer" and 2 "guest". The port is known only once the recorder has started.
        env.writeAddressBook({record("admin entry", "127.0.0.1", port, "admin", "1234"),
                              record("viewer entry", "localhost", port, "viewer", "5678"),
                              record("guest entry", "127.0.0.1", port, "guest", "2468")});
        ViewerTiming timing = shortTiming();
        timing.setupAnswerLimit = answerLimit;
        timing.motionAnswerLimit = answerLimit;
        // The waits of the health tests rest on these values: a second without a request spans
        // three polls of 300 ms, and 150 ms covers one refresh.
        timing.healthPoll = 300ms;
        timing.healthRefresh = 100ms;
        timing.healthHidePause = 50ms;
        window = std::make_unique<CRV_PYLO_NetViewerDlg>(nullptr, timing, shortLiveTiming());
        window->show();
    }

    // REMOTE SETUP, then `body` while the dialog is open; the dialog is
    // closed after it (forced when the body left it open).
    void withSetup(const std::function<void(RemoteDlg&)>& body)
    {
        RemoteDlg& dialog = window->RemoteSetup();
        bool ran = false;
        // The handler is in place before the click and is queued, so the body runs from the event
        // loop once the dialog has announced itself, not in the middle of opening.
        const auto connection = QObject::connect(
            &dialog, &RemoteDlg::opened, &dialog,
            [&] {
                body(dialog);
                ran = true;
                // done() closes the dialog even with an answer outstanding, when the Close button
                // would refuse. A body that stopped at a failed ASSERT therefore does not leave it
                // open.
                if (dialog.isVisible())
                    dialog.done(QDialog::Rejected);
            },
            Qt::QueuedConnection);
        QTest::mouseClick(window->Button(control::kRemoteSetup), Qt::LeftButton);
        // The dialog is invisible before it opens as well, so ran is what tells a finished body
        // from one that has not started.
        EXPECT_TRUE(processEventsUntil([&] { return ran && !dialog.isVisible(); }, 60s));
        // The handler holds references to body and ran, so it must not survive this call; one test
        // calls withSetup twice on the same dialog.
        QObject::disconnect(connection);
    }

    template <class Page>
    Page* page(RemoteDlg& dialog, int index)
    {
        // Fails the test when the account has no such tab. The cast gives null when the page there
        // is of another type.
        EXPECT_TRUE(dialog.TabCtrl()->ShowPage(index));
        return qobject_cast<Page*>(dialog.TabCtrl()->Page(index));
    }

    // Update on `page`; the settings of the group the recorder received, up to
    // and without the group end, once it has answered.
    std::vector<Setting> update(setup::SetupPage* page)
    {
        // Two starting points: mark cuts off the messages of earlier groups, and groups shows when
        // the recorder has dealt with one more.
        const size_t mark = recorder->receivedCount();
        const size_t groups = recorder->answeredGroups().size();
        QTest::mouseClick(page->UpdateButton(), Qt::LeftButton);
        // The first condition says the recorder has handled this group, the second that the viewer
        // has taken in the answer. With only the second, the wait could end before the group was
        // sent.
        EXPECT_TRUE(processEventsUntil([&] {
            return recorder->answeredGroups().size() > groups &&
                   !window->Connection()->state().answerPending();
        }));
        std::vector<Setting> group;
        const auto received = recorder->received();
        // Stops at the first group end after mark, so what arrives later is left out. The size
        // check ends the loop if no group end came, and the caller then sees a shorter or wrong
        // list.
        for (size_t i = mark; i < received.size() && received[i].code != sim::CMD_GROUP_END; ++i)
            group.emplace_back(received[i].code, received[i].body);
        return group;
    }

    void screenshot(QWidget& widget, const std::string& name)
    {
        processEventsFor(50ms);
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((outputDir() / name).string())));
    }
};

TEST_F(RemoteSetupSim, ShuffledSettingsShowOnEveryPage)
{
    start();
    connectWith(0);
    withSetup([&](RemoteDlg& dialog) {
        EXPECT_EQ(dialog.TabCtrl()->CurrentPageIndex(), setup::kSystemPage);
        auto* system = page<setup::Systeminfo>(dialog, setup::kSystemPage);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->Version()->text(), "abcde");
        EXPECT_EQ(system->VideoFormat()->text(), "PAL");
        // The field holds the password of the account that signed in; the echo mode only hides it
        // on screen.
        EXPECT_EQ(system->Password()->text(), "1234");
        EXPECT_EQ(system->Password()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(system->TimeFormatList()->currentText(), "12HOUR");
        EXPECT_EQ(system->DateFormatList()->currentText(), "YY-MM-DD");
        EXPECT_FALSE(system->LanguageList()->isVisible());
        screenshot(dialog, "remote-setup-system.png");

        auto* display = page<setup::DisplayDlg>(dialog, setup::kDisplayPage);
        ASSERT_TRUE(display);
        EXPECT_EQ(display->ChannelList()->count(), 16);
        EXPECT_EQ(display->ChannelList()->itemText(15), "CH 16");
        // Channel 1 is selected at first, so its values show: 10 + 0 and 40 + 0.
        EXPECT_EQ(display->Brightness()->value(), 10);
        EXPECT_EQ(display->BrightnessText()->text(), "10 %");
        EXPECT_EQ(display->ContrastText()->text(), "40 %");
        EXPECT_EQ(display->DwellText()->text(), "7 SEC");
        EXPECT_EQ(display->SpotText()->text(), "9 SEC");
        EXPECT_EQ(display->TimeDateList()->currentText(), "OFF");
        EXPECT_EQ(display->PopupList()->currentText(), "10");
        screenshot(dialog, "remote-setup-display.png");

        auto* camera = page<setup::CamPtzDlg>(dialog, setup::kCameraPage);
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->CameraList()->itemText(15), "CAMERA 16");
        EXPECT_EQ(camera->CameraId()->text(), "CAMERA1");
        // Type 3 of camera 1 selects the fourth entry of the list.
        EXPECT_EQ(camera->PtzList()->currentText(), "PelcoP");
        EXPECT_EQ(camera->PtzList()->count(), 18);
        screenshot(dialog, "remote-setup-camera.png");

        auto* hdd = page<setup::HddDlg>(dialog, setup::kHddPage);
        ASSERT_TRUE(hdd);
        // Two decimals in a width of at least six: 12.50 gets one leading space, while 1863.02 is
        // already wider and is not cut.
        EXPECT_EQ(hdd->TotalSize()->text(), " 12.50 GBytes");
        EXPECT_EQ(hdd->FreeSize()->text(), "1863.02 GBytes");
        EXPECT_EQ(hdd->OverwriteList()->currentText(), "No");
        screenshot(dialog, "remote-setup-hdd.png");
        dialog.OnCloseButton();
    });
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join('|').toStdString();
}

TEST_F(RemoteSetupSim, EditAndUpdateSendEachGroupInOrder)
{
    start();
    connectWith(0);
    withSetup([&](RemoteDlg& dialog) {
        auto* system = page<setup::Systeminfo>(dialog, setup::kSystemPage);
        system->Password()->clear();
        QTest::keyClicks(system->Password(), "98x76"); // digits only
        EXPECT_EQ(system->Password()->text(), "9876");
        system->TimeFormatList()->setCurrentIndex(1);
        system->DateFormatList()->setCurrentIndex(0);
        // The language leads the group unchanged, although its list is hidden. The password goes
        // out enciphered, and the two formats as their list indexes.
        EXPECT_EQ(update(system), (std::vector<Setting>{{sim::CFG_LANGUAGE, int32Bytes(0)},
                                                        {sim::CFG_ADMIN_PASSWORD, passwordBody("9876", 0)},
                                                        {sim::CFG_TIME_FORMAT, int32Bytes(1)},
                                                        {sim::CFG_DATE_FORMAT, int32Bytes(0)}}));

        auto* display = page<setup::DisplayDlg>(dialog, setup::kDisplayPage);
        display->ChannelList()->setCurrentIndex(2);
        // Index 2 is channel 3, reported as 10 + 2.
        EXPECT_EQ(display->Brightness()->value(), 12);
        display->Brightness()->setValue(70);
        EXPECT_EQ(display->BrightnessText()->text(), "70 %");
        // Going to channel 4 and back shows that the 70 was stored for channel 3 before the slider
        // moved to 13.
        display->ChannelList()->setCurrentIndex(3);
        EXPECT_EQ(display->Brightness()->value(), 13);
        display->ChannelList()->setCurrentIndex(2);
        EXPECT_EQ(display->Brightness()->value(), 70);
        display->Dwell()->setValue(30);
        display->Spot()->setValue(60);
        EXPECT_EQ(display->SpotText()->text(), "60 SEC");
        display->TimeDateList()->setCurrentIndex(1);
        display->PopupList()->setCurrentIndex(1);
        // The expected bytes are the reported pattern with only channel 3 changed, so an edit that
        // spills over to another channel fails.
        Bytes brightness = perChannel([](int i) { return 10 + i; });
        brightness[2] = 70;
        // The popup time goes out as its value and not its index: entry 1 is sent as 3, just as
        // the reported 10 was shown as "10". The time and date display does go out as its index.
        EXPECT_EQ(update(display),
                  (std::vector<Setting>{{sim::CFG_BRIGHTNESS, brightness},
                                        {sim::CFG_CONTRAST, perChannel([](int i) { return 40 + i; })},
                                        {sim::CFG_SEQ_DWELL_TIME, int32Bytes(30)},
                                        {sim::CFG_SPOT_TIME, int32Bytes(60)},
                                        {sim::CFG_TIMEDATE_DISPLAY, int32Bytes(1)},
                                        {sim::CFG_POPUP_TIME, int32Bytes(3)}}));
        // Default: 50 on the shown channel only.
        QTest::mouseClick(display->DefaultButton(), Qt::LeftButton);
        EXPECT_EQ(display->BrightnessText()->text(), "50 %");
        const auto defaults = update(display);
        // Needed before the indexing below. Entry 0 is the brightness and entry 1 the contrast,
        // where channel 4 has to keep its 40 + 3 = 43.
        ASSERT_EQ(defaults.size(), 6u);
        brightness[2] = 50;
        EXPECT_EQ(defaults[0].second, brightness);
        EXPECT_EQ(defaults[1].second[2], 50);
        EXPECT_EQ(defaults[1].second[3], 43);

        auto* camera = page<setup::CamPtzDlg>(dialog, setup::kCameraPage);
        camera->CameraList()->setCurrentIndex(0);
        camera->CameraId()->clear();
        QTest::keyClicks(camera->CameraId(), "FRONT DOOR X"); // the 11th character is refused
        EXPECT_EQ(camera->CameraId()->text(), "FRONT DOOR");
        // The switch to camera 2 and back checks that the typed title is kept for camera 1 before
        // anything is sent.
        camera->CameraList()->setCurrentIndex(1);
        EXPECT_EQ(camera->CameraId()->text(), "CAMERA2");
        camera->CameraList()->setCurrentIndex(0);
        EXPECT_EQ(camera->CameraId()->text(), "FRONT DOOR");
        camera->CameraList()->setCurrentIndex(2);
        camera->PtzList()->setCurrentIndex(15);
        EXPECT_EQ(camera->PtzList()->currentText(), "Panasonic");
        // Camera 3 had type 5 and now has 15. The title edit for camera 1 and this one travel in
        // the same group.
        Bytes ptz = perChannel([](int i) { return (i + 3) % 18; });
        ptz[2] = 15;
        EXPECT_EQ(update(camera), (std::vector<Setting>{{sim::CFG_CAMERA_ID, cameraTitles("FRONT DOOR")},
                                                        {sim::CFG_PTZ_TYPE, ptz}}));

        auto* hdd = page<setup::HddDlg>(dialog, setup::kHddPage);
        hdd->OverwriteList()->setCurrentIndex(1);
        // The disk sizes are only shown; the overwrite choice is the one setting this page sends.
        EXPECT_EQ(update(hdd), (std::vector<Setting>{{sim::CFG_HDD_OVERWRITE, int32Bytes(1)}}));
        dialog.OnCloseButton();
        EXPECT_FALSE(dialog.isVisible());
    });
    // Every group applied, nothing said.
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join('|').toStdString();
    // cameraTitle counts cameras from 1, unlike the list indexes above. The check shows that the
    // recorder took the title over.
    EXPECT_EQ(recorder->config().cameraTitle(1), "FRONT DOOR");

    // The next opening shows page 0, the Display page its last channel.
    withSetup([&](RemoteDlg& dialog) {
        EXPECT_EQ(dialog.TabCtrl()->CurrentPageIndex(), setup::kSystemPage);
        auto* display = page<setup::DisplayDlg>(dialog, setup::kDisplayPage);
        EXPECT_EQ(display->ChannelList()->currentIndex(), 2);
        // The brightness left by Default, not the reported 12.
        EXPECT_EQ(display->Brightness()->value(), 50);
        dialog.OnCloseButton();
    });
}

TEST_F(RemoteSetupSim, FailedAnswersAndSilence)
{
    start(
        [](sim::RecorderConfig& config) {
            using Kind = sim::GroupAnswer::Kind;
            // One answer for each group in the order they arrive: the System page's, the HDD
            // page's, then the Camera page's. An extra update() in this test would shift them.
            config.groupAnswers = {{Kind::Failed, sim::CFG_TIME_FORMAT},
                                   {Kind::Failed, sim::CFG_RECORD_RESOLUTION},
                                   {Kind::Silent, 0}};
        },
        5s);
    connectWith(0);
    withSetup([&](RemoteDlg& dialog) {
        // Refused with a text: shown once (by the receiver, posted).
        auto* system = page<setup::Systeminfo>(dialog, setup::kSystemPage);
        update(system);
        // The answer can stop being pending before the posted text is shown, so the text has to be
        // waited for.
        ASSERT_TRUE(processEventsUntil([&] { return !env.messages().isEmpty(); }));
        EXPECT_EQ(env.messages(), QStringList{"Error Set System TIME FORMAT!!!"});

        // Refused without a text: nothing.
        auto* hdd = page<setup::HddDlg>(dialog, setup::kHddPage);
        // This group is refused with the code of the record resolution, a setting the page did not
        // send and for which no text is shown.
        update(hdd);
        EXPECT_EQ(env.messages().size(), 1);

        // No answer: Close is refused until a time-out, which speaks once
        // (whichever page's timer comes first ends the wait).
        auto* camera = page<setup::CamPtzDlg>(dialog, setup::kCameraPage);
        // Clicked here without update(), which waits until no answer is pending; the check of
        // Close needs that state to last.
        QTest::mouseClick(camera->UpdateButton(), Qt::LeftButton);
        EXPECT_TRUE(window->Connection()->state().answerPending());
        QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // Each Update above started a timer on its own page. All three have to run out, and the
        // 200 ms after them leave time for a second time-out text, before the list is compared.
        ASSERT_TRUE(processEventsUntil([&] {
            return !system->AnswerTimerActive() && !hdd->AnswerTimerActive() &&
                   !camera->AnswerTimerActive();
        }, 30s));
        processEventsFor(200ms);
        // The middle text comes from the refused Close, the last from the time-out that ends the
        // wait.
        EXPECT_EQ(env.messages(), (QStringList{"Error Set System TIME FORMAT!!!",
                                               "Response Network Config Waiting......",
                                               "Network Response Time out."}));
        QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    // The recorder lists the unanswered group too, with its settings, so what was sent can be
    // checked although no reply came.
    const auto groups = recorder->answeredGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].answer.kind, sim::GroupAnswer::Kind::Silent);
    EXPECT_EQ(groups[2].settings, (std::vector<uint32_t>{sim::CFG_CAMERA_ID, sim::CFG_PTZ_TYPE}));
}

TEST_F(RemoteSetupSim, SubUserHasNoSubUsersTabAndChangesOwnPassword)
{
    start();
    connectWith(2);
    ASSERT_FALSE(window->Connection()->state().isAdmin());
    withSetup([&](RemoteDlg& dialog) {
        for (int tab = 0; tab < dialog.TabCtrl()->count(); ++tab)
            EXPECT_NE(dialog.TabCtrl()->tabText(tab), "Sub Users");
        // For a sub-user the page itself is absent, not just its tab, so code that asks for it by
        // index has to expect null.
        EXPECT_EQ(dialog.TabCtrl()->Page(setup::kSubUsersPage), nullptr);
        auto* system = page<setup::Systeminfo>(dialog, setup::kSystemPage);
        EXPECT_EQ(system->Password()->text(), "2468");
        // The password is sent although nobody edited it, under the sub-user's own code, with the
        // account name in the first 16 bytes and the block after them.
        EXPECT_EQ(update(system),
                  (std::vector<Setting>{{sim::CFG_LANGUAGE, int32Bytes(0)},
                                        {sim::CFG_USER_PASSWORD, passwordBody("2468", 16, "guest")},
                                        {sim::CFG_TIME_FORMAT, int32Bytes(0)},
                                        {sim::CFG_DATE_FORMAT, int32Bytes(2)}}));
        dialog.OnCloseButton();
    });
}

TEST_F(RemoteSetupSim, AnUnreportedAdministratorPasswordIsNotSentBack)
{
    start([](sim::RecorderConfig& config) {
        // With the entry gone from the configuration, the recorder leaves the administrator's
        // password out of its report.
        std::erase_if(config.settings, [](const sim::SimMessage& s) {
            return s.code == sim::CFG_ADMIN_PASSWORD;
        });
    });
    // The mirror holds a block from elsewhere (another recorder, earlier).
    window->Connection()->state().editSettings([](DvrSettings& s) {
        // Written into the viewer's settings before connecting, so it is old data by the time the
        // recorder's own settings arrive.
        const Bytes block = passwordBody("5555", 0);
        std::copy(block.begin(), block.end(), s.system.adminPassword.begin());
    });
    connectWith(0);
    withSetup([&](RemoteDlg& dialog) {
        auto* system = page<setup::Systeminfo>(dialog, setup::kSystemPage);
        EXPECT_EQ(system->Password()->text(), "");
        // Three settings instead of four: the password is left out altogether, so neither the old
        // block nor an empty password reaches the recorder.
        EXPECT_EQ(update(system), (std::vector<Setting>{{sim::CFG_LANGUAGE, int32Bytes(0)},
                                                        {sim::CFG_TIME_FORMAT, int32Bytes(0)},
                                                        {sim::CFG_DATE_FORMAT, int32Bytes(2)}}));
        dialog.OnCloseButton();
    });
}

// Titles the user leaves alone go back with exactly the bytes the recorder
// reported (Latin-1 bytes, a title longer than the typing limit, a full field,
// bytes after a NUL), through camera switches, other pages and Update. What
// the user types stays within 10 characters; a long title can only shrink.
TEST_F(RemoteSetupSim, UntouchedCameraTitlesGoBackByteForByte)
{
    Bytes titles = cameraTitles("CAMERA1");
    // Clears the whole 16-byte field before copying, so nothing of a longer old title stays
    // behind. An entry may have at most 16 bytes. It changes titles, which serves as the reported
    // body first and as the expected one later.
    const auto setEntry = [&](int camera, const Bytes& entry) {
        std::fill_n(titles.begin() + 16 * camera, 16, 0);
        std::copy(entry.begin(), entry.end(), titles.begin() + 16 * camera);
    };
    setEntry(0, {0x43, 0x61, 0x66, 0xE9});                                // "Caf\xE9"
    // 15 characters and one zero: longer than the ten that can be typed, but within the field.
    setEntry(1, {'L', 'O', 'B', 'B', 'Y', '-', 'E', 'N', 'T', 'R', 'A', 'N', 'C', 'E', '1'});
    setEntry(2, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB,
                 0xFA, 0xF9, 0xF8}); // no NUL
    // The 0x55 sits behind the end of the text, so the page cannot show it; it survives only if
    // the original bytes are kept next to the text.
    setEntry(3, {'G', 'A', 'T', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55});
    start([&](sim::RecorderConfig& config) { config.setSetting(sim::CFG_CAMERA_ID, titles); });
    connectWith(0);
    withSetup([&](RemoteDlg& dialog) {
        auto* camera = page<setup::CamPtzDlg>(dialog, setup::kCameraPage);
        camera->CameraList()->setCurrentIndex(0);
        EXPECT_EQ(camera->CameraId()->text(), QStringLiteral("Caf\u00E9"));
        camera->CameraList()->setCurrentIndex(1);
        EXPECT_EQ(camera->CameraId()->text(), "LOBBY-ENTRANCE1");
        QTest::keyClicks(camera->CameraId(), "X"); // no room left
        EXPECT_EQ(camera->CameraId()->text(), "LOBBY-ENTRANCE1");
        screenshot(dialog, "remote-setup-camera-long-title.png");
        camera->CameraList()->setCurrentIndex(2);
        // With no NUL in the field, the reading has to stop at 16 bytes and not run on into the
        // title of camera 4.
        EXPECT_EQ(camera->CameraId()->text().size(), 16);
        for (int c = 3; c < 16; ++c)
            camera->CameraList()->setCurrentIndex(c);
        // Leaves the Camera page and comes back, in case showing a page again rewrites its titles
        // from the displayed text.
        page<setup::DisplayDlg>(dialog, setup::kDisplayPage);
        camera = page<setup::CamPtzDlg>(dialog, setup::kCameraPage);
        camera->CameraList()->setCurrentIndex(1);
        const auto untouched = update(camera);
        ASSERT_EQ(untouched.size(), 2u);
        // Compares the full 256 bytes, so one changed byte in a field nobody edited is enough to
        // fail.
        EXPECT_EQ(untouched[0], (Setting{sim::CFG_CAMERA_ID, titles}));

        // The long title shortened by one: it cannot grow again.
        QTest::keyClick(camera->CameraId(), Qt::Key_End);
        QTest::keyClick(camera->CameraId(), Qt::Key_Backspace);
        QTest::keyClicks(camera->CameraId(), "XY");
        // The backspace takes 15 characters down to 14. That is still above ten, so neither X nor
        // Y finds room.
        EXPECT_EQ(camera->CameraId()->text(), "LOBBY-ENTRANCE");
        // A title of the user's own: ten characters, Latin-1.
        camera->CameraList()->setCurrentIndex(0);
        // Select all, so that the T replaces the old title instead of being added to it.
        QTest::keyClick(camera->CameraId(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(camera->CameraId(), "T");
        QTest::sendKeyEvent(QTest::Click, camera->CameraId(), Qt::Key_Udiaeresis,
                            QStringLiteral("\u00FC"), Qt::NoModifier);
        QTest::keyClicks(camera->CameraId(), "r 1234567");
        // T, the u with two dots, r, a space and six digits make ten characters, so the 7 is
        // refused.
        EXPECT_EQ(camera->CameraId()->text(), QStringLiteral("T\u00FCr 123456"));
        // Expected in Latin-1, where the u with two dots is the single byte FC. The shortened
        // title of camera 2 is filled up with zeros, because an edited field does not keep its old
        // bytes.
        setEntry(0, {'T', 0xFC, 'r', ' ', '1', '2', '3', '4', '5', '6'});
        setEntry(1, {'L', 'O', 'B', 'B', 'Y', '-', 'E', 'N', 'T', 'R', 'A', 'N', 'C', 'E'});
        const auto edited = update(camera);
        ASSERT_EQ(edited.size(), 2u);
        EXPECT_EQ(edited[0], (Setting{sim::CFG_CAMERA_ID, titles}));
    });
    EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join('|').toStdString();
}

// --- health window ---

QColor cellColor(const QImage& shot, int row, int col)
{
    // The point lies 15 pixels in from the left and top of the cell, the middle of the 30 by 30
    // cells checked further down, so it stays clear of the borders.
    const int x = skin::viewer::HealthRowLeft + col * skin::viewer::HealthCell + 15;
    const int y = skin::viewer::HealthRowTops[static_cast<size_t>(row)] + 15;
    return shot.pixelColor(x, y);
}

TEST_F(RemoteSetupSim, HealthCellsTextsAndThePollStoppedByClose)
{
    start([](sim::RecorderConfig& config) {
        config.health.version = "abcde";
        config.health.networkConnections = 3;
        config.health.cameraStatus[0] = 1;
        // Six disks with six different values; together with the single marks in the other lists,
        // set in different columns, this shows a swapped row or a shifted column.
        config.health.diskRecording = {1, 2, 3, 4, 5, 0};
        config.health.cameraRecording[2] = 1;
        config.health.motion[3] = 1;
        config.health.alarmIn[15] = 1;
    });
    connectWith(0);
    CHealth& health = window->HealthWindow();
    // The window exists from the start but stays hidden; grab() can draw it all the same.
    EXPECT_FALSE(health.isVisible());
    // Before any report every cell is white.
    const QImage before = health.grab().toImage();
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 16; ++col)
            ASSERT_EQ(cellColor(before, row, col), QColor(Qt::white)) << row << "," << col;

    QTest::mouseClick(window->Button(control::kHealth), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil(
        [&] { return health.isVisible() && health.VersionText()->text() == "abcde : 1.0.0"; }));
    EXPECT_TRUE(health.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(health.ConnectionsText()->text(), "3");
    EXPECT_EQ(health.size(), QSize(651, 733));
    // Longer than one refresh of 100 ms, so the cells are drawn from the report before the picture
    // is taken.
    processEventsFor(150ms);
    const QImage shot = health.grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((outputDir() / "health-window.png").string())));
    const QColor white(255, 255, 255), green(0, 255, 0);
    // Colours for the values 1 to 4 in order; 5 and 0 both stay white, as do the columns after the
    // sixth.
    const QColor disk[6] = {QColor(255, 0, 0), QColor(0, 153, 255), QColor(255, 255, 0),
                            QColor(255, 0, 255), white, white};
    for (int col = 0; col < 16; ++col) {
        EXPECT_EQ(cellColor(shot, 0, col), col == 0 ? green : white) << col;
        EXPECT_EQ(cellColor(shot, 1, col), col < 6 ? disk[col] : white) << col;
        EXPECT_EQ(cellColor(shot, 2, col), col == 2 ? green : white) << col;
        EXPECT_EQ(cellColor(shot, 3, col), col == 3 ? green : white) << col;
        EXPECT_EQ(cellColor(shot, 4, col), col == 15 ? green : white) << col;
    }
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(health.Row(row)->CellRect(0, 0).size(), QSize(30, 30)) << row;
    }

    // The poll runs; HEALTH does nothing while the window is shown.
    ASSERT_TRUE(processEventsUntil([&] { return recorder->countOf(sim::CMD_GET_HEALTH) >= 3; }));
    // CLOSE: hidden, no request after it.
    QTest::mouseClick(health.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(health.isVisible());
    EXPECT_FALSE(window->Connection()->state().healthShown());
    // Longer than the poll interval of 300 ms, so the count taken next already includes a request
    // sent just before CLOSE.
    processEventsFor(500ms); // a request already under way lands
    EXPECT_FALSE(health.isVisible());
    const size_t requests = recorder->countOf(sim::CMD_GET_HEALTH);
    processEventsFor(1s);
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_HEALTH), requests);
}

// A report that arrives after CLOSE (it was asked for before) leaves the
// window hidden and its refresh and the poll stopped, until HEALTH is pressed
// again. Assistive tools read the texts the window shows.
TEST_F(RemoteSetupSim, AReportAfterCloseLeavesTheWindowHiddenUntilHealth)
{
    start([](sim::RecorderConfig& config) {
        config.health.version = "1.5.7";
        config.health.networkConnections = 2;
    });
    connectWith(0);
    CHealth& health = window->HealthWindow();
    ConnectionState& state = window->Connection()->state();
    QTest::mouseClick(window->Button(control::kHealth), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil(
        [&] { return health.isVisible() && health.VersionText()->text() == "1.5.7 : 1.0.0"; }));

    // Both interfaces are asked for after the report is shown: the name has to follow the text on
    // screen, while the description says which value it is.
    QAccessibleInterface* version = QAccessible::queryAccessibleInterface(health.VersionText());
    QAccessibleInterface* connections =
        QAccessible::queryAccessibleInterface(health.ConnectionsText());
    ASSERT_TRUE(version && connections);
    EXPECT_EQ(version->text(QAccessible::Name), "1.5.7 : 1.0.0");
    EXPECT_EQ(version->text(QAccessible::Description), "Version");
    EXPECT_EQ(connections->text(QAccessible::Name), "2");
    EXPECT_EQ(connections->text(QAccessible::Description), "Network Connections");

    QTest::mouseClick(health.CloseButton(), Qt::LeftButton);
    ASSERT_FALSE(health.isVisible());
    processEventsFor(300ms); // a poll already under way lands
    // Clears the mark and sends a request by hand, so that a report is certain to arrive with the
    // window closed. Waiting for a leftover poll would depend on timing.
    state.clearHealthReceived();
    window->Connection()->sendCommand(dvr::healthRequest());
    ASSERT_TRUE(processEventsUntil([&] { return state.healthReceived(); }));
    // The flag is set when the report comes in; what it posts to the window runs later, and only
    // then do the checks below mean something.
    processEventsFor(300ms); // what the report posted has run
    EXPECT_FALSE(health.isVisible());
    EXPECT_FALSE(state.healthShown());
    EXPECT_FALSE(health.Refreshing());
    EXPECT_FALSE(window->Timers().IsActive(967));

    // HEALTH: asked again, shown again, polled again.
    const size_t requests = recorder->countOf(sim::CMD_GET_HEALTH);
    QTest::mouseClick(window->Button(control::kHealth), Qt::LeftButton);
    // The HEALTH button starts the polling again, and the window comes back with it.
    EXPECT_TRUE(processEventsUntil([&] { return health.isVisible(); }));
    EXPECT_TRUE(health.Refreshing());
    // Two more requests are asked for because the first may come from the button press alone; the
    // second shows that the poll is running.
    EXPECT_TRUE(processEventsUntil(
        [&] { return recorder->countOf(sim::CMD_GET_HEALTH) >= requests + 2; }));
    QTest::mouseClick(health.CloseButton(), Qt::LeftButton);
}

TEST_F(RemoteSetupSim, DisconnectBeforeTheFirstReportStopsThePoll)
{
    start([](sim::RecorderConfig& config) {
        // The first connection never answers a health request.
        sim::ConnectionScript script;
        // Applies to connection 1 only, so the second connection below is free of it.
        script.ignoredRequests = {sim::CMD_GET_HEALTH};
        config.scripts[1] = script;
    });
    connectWith(0);
    QTest::mouseClick(window->Button(control::kHealth), Qt::LeftButton);
    // The request has to reach the recorder first, so that the disconnect falls while its report
    // is still outstanding.
    ASSERT_TRUE(processEventsUntil([&] { return recorder->countOf(sim::CMD_GET_HEALTH) >= 1; }));
    window->Disconnect();
    // The old connection has to be fully down before the next connectWith.
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_FALSE(window->Timers().IsActive(967));
    // A new connection: the old poll does not come back.
    connectWith(0);
    // Counted after the second connection is up. The second that follows spans three poll
    // intervals, so a poll left over from the first connection would raise the count.
    const size_t requests = recorder->countOf(sim::CMD_GET_HEALTH);
    processEventsFor(1s);
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_HEALTH), requests);
    EXPECT_FALSE(window->HealthWindow().isVisible());
}

} // namespace
} // namespace dvr::test
