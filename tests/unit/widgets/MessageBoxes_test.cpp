// The programs' message boxes: what they show, and that a worker thread
// never waits for one.

#include "platform/ui/MessageBoxes.h"

#include "tests/fixtures/QtTestApp.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dvr::test::processEventsUntil;
using namespace dvr::ui;

// Records the boxes that would have been shown and answers them.
class Recorder {
public:
    explicit Recorder(MessageResult answer = MessageResult::Ok)
    {
        // The handler keeps a pointer to this recorder, so it must be taken out before the object
        // dies. The request is recorded first and the fixed answer returned at once, so no window
        // opens and no test has to click.
        SetMessageHandler([this, answer](const MessageRequest& request) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            // Once one call comes from another thread the flag stays false. With no call at all it
            // stays true, so a test has to check that a request arrived before it relies on this.
            m_onUiThread = m_onUiThread && QThread::currentThread() == qApp->thread();
            return answer;
        });
    }
    // Taking the handler out also brings the real boxes back for tests that look for an actual
    // QMessageBox. Recorders must not overlap: the end of an older one would remove the handler of
    // a newer one.
    ~Recorder() { SetMessageHandler({}); }

    // Hands out a copy made under the lock, so a caller can index it while further requests are
    // recorded. Each call copies again.
    std::vector<MessageRequest> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    bool onUiThread() const { return m_onUiThread; }

private:
    std::mutex m_mutex;
    std::vector<MessageRequest> m_requests;
    std::atomic<bool> m_onUiThread{true};
};

// Gives every test a known application name, the default caption the tests expect, and puts the
// former name back so that other tests in the process are not affected.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        dvr::test::qtApp();
        m_name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("RV_PYLO_NetViewer");
    }
    void TearDown() override { QCoreApplication::setApplicationName(m_name); }

private:
    QString m_name;
};

TEST_F(MessageBoxes, MessageCarriesTheProgramsNameAndAnOkButton)
{
    Recorder recorder;
    EXPECT_EQ(ShowMessage("User is not authorized."), MessageResult::Ok);
    EXPECT_EQ(ShowMessage("Response Network Config Waiting......", nullptr, "Remote Setting"),
              MessageResult::Ok);
    const auto requests = recorder.requests();
    // Fatal on purpose: the lines below index the list and would read past its end if a request
    // were missing.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].caption, "RV_PYLO_NetViewer");
    EXPECT_EQ(requests[0].text, "User is not authorized.");
    EXPECT_EQ(requests[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(requests[1].caption, "Remote Setting");
}

TEST_F(MessageBoxes, QuestionAnswersYesOrNo)
{
    {
        // The inner block ends this recorder before the next one is made. Otherwise its destructor
        // would clear the handler that answers No.
        Recorder yes(MessageResult::Yes);
        EXPECT_TRUE(AskYesNo("Are You Delete home?", "Delete"));
        ASSERT_EQ(yes.requests().size(), 1u);
        EXPECT_EQ(yes.requests()[0].caption, "Delete");
        EXPECT_EQ(yes.requests()[0].buttons, MessageButtons::YesNo);
    }
    Recorder no(MessageResult::No);
    EXPECT_FALSE(AskYesNo("Are You Delete home?", "Delete"));
}

TEST_F(MessageBoxes, WorkerThreadPostsTheBoxAndGoesOn)
{
    Recorder recorder;
    // The UI thread waits for the worker: a box that waited for the UI
    // thread would never come back.
    auto worker = std::async(std::launch::async, [] { return ShowMessage("Connect Fail."); });
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    // The recorder would have answered Ok, so Posted shows that the worker got its result without
    // the handler being asked.
    EXPECT_EQ(worker.get(), MessageResult::Posted);
    // This thread has not run its event loop yet, so the posted request is still queued. It
    // reaches the recorder only while the next line processes events.
    EXPECT_TRUE(recorder.requests().empty());
    ASSERT_TRUE(processEventsUntil([&] { return recorder.requests().size() == 1; }));
    EXPECT_EQ(recorder.requests()[0].text, "Connect Fail.");
    EXPECT_TRUE(recorder.onUiThread());

    // A question cannot be answered from a worker: nothing is shown.
    auto asker = std::async(std::launch::async, [] { return AskYesNo("Delete?", "Delete"); });
    EXPECT_FALSE(asker.get());
    // Runs the loop for a while, so that a question wrongly posted would have time to reach the
    // recorder. The count then stays at the one message from before.
    dvr::test::processEventsFor(50ms);
    EXPECT_EQ(recorder.requests().size(), 1u);
}

TEST_F(MessageBoxes, WarningFormatsItsArguments)
{
    Recorder recorder;
    ShowWarning("waveOutOpen failed: %d (%s)", 4, "device busy");
    ASSERT_EQ(recorder.requests().size(), 1u);
    EXPECT_EQ(recorder.requests()[0].text, "waveOutOpen failed: 4 (device busy)");
    EXPECT_EQ(recorder.requests()[0].caption, "RV_PYLO_NetViewer");
}

QMessageBox* findBox(const QString& text)
{
    // Qt's list also holds hidden windows, so a box that was closed but not yet deleted must be
    // skipped. That lets callers use a null result as the sign that the box has gone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

TEST_F(MessageBoxes, RealBoxOnTheUiThreadWaitsForTheUser)
{
    QMessageBox* seen = nullptr;
    QString title;
    QTimer closer;
    closer.setInterval(10);
    // ShowMessage blocks this thread in the box's own event loop, so the answer has to come from a
    // timer that fires inside that loop. Ticks before the box is visible find nothing and do no
    // harm.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = findBox("Not Create Log File")) {
            seen = box;
            // The title is copied while the box is open. The pointer kept in seen is only compared
            // with null afterwards, because the box may no longer exist once ShowMessage has
            // returned.
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    EXPECT_EQ(ShowMessage("Not Create Log File"), MessageResult::Ok);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(title, "RV_PYLO_NetViewer");

    // Drops the first lambda but leaves the timer running, so the next connection starts ticking
    // without another start().
    QObject::disconnect(&closer, nullptr, nullptr, nullptr);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = findBox("Are You Delete home?"))
            box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(AskYesNo("Are You Delete home?", "Delete"));
}

TEST_F(MessageBoxes, RealBoxFromAWorkerAppearsWithoutBlocking)
{
    const QString text = "Old DVR Version Please New Version Update !!!";
    // get() waits for the worker while this thread handles no events. If the worker needed the box
    // to be answered, the test would stop here.
    std::async(std::launch::async, [&] { ShowMessage(text); }).get();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        box = findBox(text);
        return box != nullptr;
    }));
    EXPECT_EQ(box->windowTitle(), "RV_PYLO_NetViewer");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(processEventsUntil([&] { return findBox(text) == nullptr; }));
}

TEST_F(MessageBoxes, InformationAndWarningShowTheirIcons)
{
    {
        Recorder recorder;
        ShowInformation("FINISH");
        ShowMessage("ERROR : No Frame");
        AskYesNo("Delete?", "Delete");
        // Copied after all three calls, so the index follows the call order: 0 information, 1
        // message, 2 question.
        const auto requests = recorder.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].icon, MessageIcon::Information);
        EXPECT_EQ(requests[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(requests[0].caption, "RV_PYLO_NetViewer");
        EXPECT_EQ(requests[1].icon, MessageIcon::Warning);
        EXPECT_EQ(requests[2].icon, MessageIcon::Question);
    }
    // The real box, on the UI thread, with the information icon.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = findBox("FINISH")) {
            icon = box->icon();
            // Grabbed before the click, since the box is open only until its button is pressed.
            EXPECT_TRUE(box->grab().save(QString::fromStdString(
                (dvr::test::outputDir() / "message-box-information.png").string())));
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    EXPECT_EQ(ShowInformation("FINISH"), MessageResult::Ok);
    EXPECT_EQ(icon, QMessageBox::Information);
}

} // namespace
