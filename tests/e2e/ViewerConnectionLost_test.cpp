// The viewer's main window when the recorder goes away: a recorder process
// killed while 16 channels play, a control connection closed alone, one
// stream dropped, and the endings that are not a loss (DISCON, the
// inactivity log-out, POWER, a refused login).

#include "tests/e2e/ViewerSimFixture.h"

#include "media/widgets/CChildWindow.h"
#include "tests/fixtures/SimProgramRun.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <regex>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
namespace control = dvr::control;
using dvr::test::processEventsUntil;

// An upper bound for each wait, not an expected time: the waits return as soon as their condition
// holds, so a generous limit costs a passing run nothing.
constexpr auto kLimit = 20s;

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The part must not be empty, since an empty one matches at every position.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ViewerConnectionLost : public dvr::test::ViewerSimTest {
protected:
    // A test that brings a recorder back passes the port of the earlier one; the others keep the
    // default of 0.
    void startRecorder16(uint16_t basePort = 0)
    {
        startRecorder([basePort](sim::RecorderConfig& config) {
            config.channels = 16;
            config.basePort = basePort;
        });
    }

    // Compares the pane's presented picture with the no-signal picture drawn at the pane's present
    // size. Any difference at all counts as a live pane, so this does not tell whose picture is
    // shown.
    bool showsNoSignal(int pane)
    {
        CChildWindow* window16 = window->VideoWindow(pane);
        return window16->GrabPresented() == dvr::test::noSignalPane(window16->size());
    }

    // Every one of the 16 panes shows a picture of its channel.
    bool allPanesLive()
    {
        // All 16 panes must be live in the same poll; one pane still without a signal ends that
        // poll early and the wait goes on.
        return processEventsUntil(
            [&] {
                for (int k = 0; k < 16; ++k) {
                    if (showsNoSignal(k))
                        return false;
                }
                return true;
            },
            kLimit);
    }

    void saveShot(const char* name)
    {
        const auto shot = dvr::test::outputDir() / name;
        EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));
    }

    // What the user sees after the recorder went away at `lost`: within 5 s
    // the status line and the event log say so; after the clean-up every
    // pane shows no-signal and CONNECT is possible again.
    void expectConnectionLost(const QElapsedTimer& lost, const char* shot)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, which is why the
        // callers check HasFatalFailure() afterwards.
        ASSERT_TRUE(processEventsUntil(
            [&] { return window->StatusText() == "Connection Lost."; }, kLimit))
            << window->StatusText().toStdString();
        // The wait above allows 20 s and this check only 5 s, so a notice after 7 s fails here
        // with its measured time instead of as a bare timeout.
        EXPECT_LT(lost.elapsed(), 5000);
        // The date and time are matched by their digits alone, so the line fits whenever the test
        // runs; the address, the text and the closing CR LF are fixed.
        const std::regex line(
            R"(127\.0\.0\.1        : Connection Lost\.\s+\t\d{4}/\d\d/\d\d \d\d-\d\d-\d\d\r\n)");
        EXPECT_TRUE(std::regex_search(eventLogText(), line)) << eventLogText();
        // Sixteen streams end along with the connection, yet the log may name the loss only once.
        EXPECT_EQ(occurrences(eventLogText(), "Connection Lost."), 1u);
        // Holds only if the caller cleared the statuses before causing the loss; "Disconnect."
        // belongs to the endings on purpose.
        EXPECT_FALSE(statuses.contains("Disconnect."));

        ASSERT_TRUE(processEventsUntil([&] { return idle(); }, kLimit));
        EXPECT_EQ(window->Live()->channels().runningStreams(), 0);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(showsNoSignal(k)) << "pane " << k;
        saveShot(shot);
        EXPECT_TRUE(env.messages().isEmpty()) << env.messages().join("|").toStdString();
    }
};

TEST_F(ViewerConnectionLost, AKilledRecorderIsShownLostAndConnectWorksAgain)
{
    // A separate process, so that it can be killed outright while the viewer in this process lives
    // on.
    dvr::test::SimProgramRun program;
    ASSERT_TRUE(program.start(RECORDER_SIM_PROGRAM, {"--channels", "16"}));
    const std::string port = std::to_string(program.base);
    env.writeAddressBook({dvr::test::record("recorder", "127.0.0.1", port, "admin", "1234")});
    makeWindow();
    connectWith(0);
    ASSERT_TRUE(allPanesLive());
    saveShot("viewer-lost-recorder-before.png");

    // Cleared and timed before the kill, so that no early notice is missed and the measured time
    // covers the whole detection.
    statuses.clear();
    QElapsedTimer lost;
    lost.start();
    ASSERT_TRUE(program.kill());
    expectConnectionLost(lost, "viewer-lost-recorder-killed.png");
    if (HasFatalFailure())
        return;

    // The recorder is back (restarted on its port): CONNECT works at once.
    startRecorder16(static_cast<uint16_t>(program.base));
    connectWith(0);
    EXPECT_TRUE(allPanesLive());
}

TEST_F(ViewerConnectionLost, AControlConnectionClosedAloneEndsTheStreamsToo)
{
    startRecorder16();
    makeWindow();
    connectWith(0);
    ASSERT_TRUE(allPanesLive());

    statuses.clear();
    QElapsedTimer lost;
    lost.start();
    // The number of connections accepted so far serves as the number of the latest one.
    ASSERT_TRUE(recorder->dropConnection(recorder->connectionsAccepted()));
    expectConnectionLost(lost, "viewer-lost-control-connection.png");
    if (HasFatalFailure())
        return;
    // The viewer stopped its streams and closed their connections itself.
    EXPECT_TRUE(recorder->streamLog().waitForOpenConnections(0, kLimit));

    connectWith(0);
    EXPECT_TRUE(allPanesLive());
    // One, not two: the dropped login no longer counts beside the new one.
    EXPECT_EQ(recorder->loggedInConnections(), 1);
}

TEST_F(ViewerConnectionLost, ADroppedChannelShowsNoSignalAloneAndIsNamedOnce)
{
    startRecorder16();
    makeWindow();
    connectWith(0);
    ASSERT_TRUE(allPanesLive());

    // Channels count from 1 here and in the log, panes from 0: channel 5 is pane 4.
    ASSERT_TRUE(recorder->dropStream(5));
    ASSERT_TRUE(processEventsUntil([&] { return showsNoSignal(4); }, kLimit));
    ASSERT_TRUE(processEventsUntil(
        [&] { return eventLogText().find("Stream Lost CH5") != std::string::npos; }, kLimit));
    // The other channels go on presenting new pictures.
    std::array<uint64_t, 16> presented{};
    // Counted after the loss has been shown, so the five further pictures asked of each pane
    // below, say from 40 to 45, cannot be ones from before the drop.
    for (int k = 0; k < 16; ++k)
        presented[k] = window->VideoWindow(k)->PresentedPictures();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            for (int k = 0; k < 16; ++k) {
                if (k != 4 && window->VideoWindow(k)->PresentedPictures() < presented[k] + 5)
                    return false;
            }
            return true;
        },
        kLimit));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(showsNoSignal(k), k == 4) << "pane " << k;
    saveShot("viewer-lost-channel-5.png");

    const std::string log = eventLogText();
    const std::regex line(
        R"(127\.0\.0\.1        : Stream Lost CH5\s+\t\d{4}/\d\d/\d\d \d\d-\d\d-\d\d\r\n)");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    // Searched without the channel number, so a line about another channel would fail this too.
    EXPECT_EQ(occurrences(log, "Stream Lost"), 1u) << log;
    EXPECT_EQ(log.find("Connection Lost."), std::string::npos) << log;
    EXPECT_EQ(window->StatusText(), "Connect Success.");
    EXPECT_TRUE(window->Connection()->state().connected());
}

// DISCON, the inactivity log-out, POWER and a refused login end the
// connection on purpose: none of them is a lost connection.
TEST_F(ViewerConnectionLost, EndingsOnPurposeAreNotALoss)
{
    // The actions look up the window when they are called, not when the table is built, so each
    // works on the window its own round has made.
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"DISCON",
         [this] { QTest::mouseClick(window->Button(control::kDisconnect), Qt::LeftButton); }},
        {"inactivity log-out",
         [this] { window->Timers().SetTimer(dvr::kInactivityTimerId, 1ms); }},
        {"POWER",
         [this] {
             // exec() blocks until the dialog ends, so the click is queued first and runs inside
             // its event loop.
             QTimer::singleShot(0, window.get(), [this] {
                 QTest::mouseClick(window->Button(control::kPower), Qt::LeftButton);
             });
             EXPECT_EQ(window->exec(), QDialog::Accepted);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRecorder16();
        makeWindow();
        connectWith(0);
        c.end();
        EXPECT_TRUE(processEventsUntil([&] { return statuses.contains("Disconnect."); }, kLimit));
        EXPECT_TRUE(recorder->waitForClosed(1, kLimit));
        // Where the window no longer has a connection object there is nothing to ask for idleness,
        // so the pane checks are left out.
        if (window->Connection()) {
            EXPECT_TRUE(processEventsUntil([&] { return idle(); }, kLimit));
            for (int k = 0; k < 16; ++k)
                EXPECT_TRUE(showsNoSignal(k)) << "pane " << k;
        }
        // Leaves time for a late loss notice to arrive before its absence is checked.
        dvr::test::processEventsFor(300ms);
        EXPECT_FALSE(statuses.contains("Connection Lost."));
        const std::string log = eventLogText();
        EXPECT_EQ(log.find("Lost"), std::string::npos) << log;
        // The window goes before its recorder, so that it cannot take the recorder's end for a
        // loss; the statuses are cleared last, so nothing from this round reaches the next.
        window.reset();
        recorder.reset();
        statuses.clear();
    }

    startRecorder([](sim::RecorderConfig& config) {
        config.defaultScript.login = sim::LoginAnswer::Refuse;
    });
    makeWindow();
    dvr::test::answerAddressBook(*window, 0);
    QTest::mouseClick(window->Button(control::kConnect), Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return window->StatusText() == "Fail Login"; }));
    EXPECT_TRUE(processEventsUntil([&] { return idle(); }));
    // The refused connection must also be closed, not just reported in the status line.
    EXPECT_TRUE(recorder->waitForClosed(1, kLimit));
    dvr::test::processEventsFor(300ms);
    EXPECT_FALSE(statuses.contains("Connection Lost."));
    EXPECT_EQ(eventLogText().find("Lost"), std::string::npos);
}

} // namespace
