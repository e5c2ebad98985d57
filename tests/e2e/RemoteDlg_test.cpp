// The remote setup dialog and its page host, with pages of the test's own and
// a host without a recorder: tabs, the answer timer, Close, Enter and Escape,
// what the pages remember.

#include "tests/e2e/FakeSetupHost.h"
#include "tests/e2e/MessageBoxRecorder.h"
#include "tests/fixtures/QtTestApp.h"
#include "viewer/protocol/ClientCommands.h"
#include "viewer/setup/RemoteDlg.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace dvr::test {
namespace {

using namespace std::chrono_literals;
using setup::RemoteDlg;
using setup::SetupPage;

// A page that sends one setting and remembers a channel.
class TestPage : public SetupPage {
public:
    using SetupPage::SetupPage;
    // Kept in a field because the opening channel is settled here, once the page is initialised; a
    // test reads it afterwards. It stays -1 if initialisation never ran.
    void OnInitDialog() override { openedOn = OpeningChannel(); }
    void OnUpdate() override
    {
        ++updates;
        // The one setting carries the page's index as its value. The host ends up with two
        // commands, the setting and then CMD_GROUP_END, as the time-out test checks.
        SendGroup({settingCommand(CFG_HDD_OVERWRITE, PageIndex())});
    }
    void Remember(int channel) { RememberChannel(channel); }
    int openedOn = -1;
    int updates = 0;
};

// Has the signature the dialog expects of a page factory. It returns a TestPage whatever the
// index, and the cast in page() relies on that.
setup::SetupPage* makeTestPage(int index, setup::SetupContext& context, QWidget* parent)
{
    return new TestPage(index, context, parent);
}

class RemoteDlgTest : public testing::Test {
protected:

    // A failed ASSERT here leaves only this helper, so the calling test would go on with a dialog
    // that is not visible.
    void openDialog()
    {
        dialog.open();
        ASSERT_TRUE(dialog.isVisible());
    }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < dialog.TabCtrl()->count(); ++i)
            texts << dialog.TabCtrl()->tabText(i);
        return texts;
    }
    // Takes a page index and gives null for a page that was not built. Closing the dialog destroys
    // its pages, so fetch the pointer again after each opening.
    TestPage* page(int index) const
    {
        return static_cast<TestPage*>(dialog.TabCtrl()->Page(index));
    }
    // Takes a position in the tab bar, which equals the page index only while no earlier page is
    // left out.
    void clickTab(int tab)
    {
        QTabBar* bar = dialog.TabCtrl()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }

    // The application before any widget.
    QApplication& app = qtApp();
    MessageBoxRecorder boxes;
    FakeSetupHost host;
    // Declared after the host it is built with, so it is also destroyed first. The first period,
    // 300 ms, applies to ordinary pages and the second, 150 ms, to Motion Area; both are short to
    // keep the waits brief.
    RemoteDlg dialog{host, setup::SetupTiming{300ms, 150ms}, nullptr, makeTestPage};
};

TEST_F(RemoteDlgTest, TabsInOrderWithSubUsersForTheAdministratorOnly)
{
    EXPECT_EQ(dialog.windowTitle(), "REMOTE SETTING");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dialog.isModal());
    openDialog();
    const QStringList all{"System",          "Display",          "Camera", "Record",
                          "Motion Area",     "Event",            "Weekly Schedule",
                          "Monthly Schedule", "HDD",             "Sub Users"};
    EXPECT_EQ(tabTexts(), all);
    EXPECT_EQ(dialog.TabCtrl()->CurrentPageIndex(), setup::kSystemPage);
    dialog.OnCloseButton();
    EXPECT_FALSE(dialog.isVisible());
    // The pages went with the dialog.
    EXPECT_EQ(dialog.TabCtrl()->count(), 0);

    // Changed between two openings of the same dialog, which shows that the right is looked up at
    // each opening and not kept from construction.
    host.admin = false;
    openDialog();
    EXPECT_EQ(tabTexts(), all.mid(0, 9));
    EXPECT_EQ(dialog.TabCtrl()->Page(setup::kSubUsersPage), nullptr);
    dialog.OnCloseButton();

    // Pages that are not built have no tab; the others keep their order.
    RemoteDlg partial(host, {}, nullptr, [](int index, setup::SetupContext& c, QWidget* parent) {
        // Indexes 0, 2, 4, 6 and 8 get a page. Sub Users, last in the full list, has an odd index,
        // so its absence here does not depend on the administrator flag.
        return index % 2 == 0 ? makeTestPage(index, c, parent) : nullptr;
    });
    partial.open();
    QStringList texts;
    for (int i = 0; i < partial.TabCtrl()->count(); ++i)
        texts << partial.TabCtrl()->tabText(i);
    EXPECT_EQ(texts, (QStringList{"System", "Camera", "Motion Area", "Weekly Schedule", "HDD"}));
    partial.OnCloseButton();
}

TEST_F(RemoteDlgTest, EveryOpeningShowsPageZeroAndClearsTheAnswerFlag)
{
    openDialog();
    clickTab(3);
    EXPECT_EQ(dialog.TabCtrl()->CurrentPageIndex(), setup::kRecordPage);
    EXPECT_TRUE(page(setup::kRecordPage)->isVisible());
    EXPECT_FALSE(page(setup::kSystemPage)->isVisible());
    // These page objects are gone after Close, so a channel found at the next opening must have
    // been kept outside them.
    page(setup::kDisplayPage)->Remember(5);
    page(setup::kCameraPage)->Remember(15);
    dialog.OnCloseButton();

    // Set by hand as a leftover from an earlier request, so that the check after opening proves
    // the flag was cleared.
    host.pending = true;
    host.channels = 8;
    openDialog();
    EXPECT_FALSE(host.pending);
    EXPECT_EQ(dialog.TabCtrl()->CurrentPageIndex(), setup::kSystemPage);
    // The channel of the last opening; one beyond this recorder's list opens on the first.
    EXPECT_EQ(page(setup::kDisplayPage)->openedOn, 5);
    // Channels count from 0, so a list of 8 ends at 7: the remembered 5 still fits, while 15 falls
    // back to 0.
    EXPECT_EQ(page(setup::kCameraPage)->openedOn, 0);
    dialog.OnCloseButton();
}

TEST_F(RemoteDlgTest, AnUnansweredUpdateTimesOutOnceAndHoldsCloseUntilThen)
{
    openDialog();
    TestPage* system = page(setup::kSystemPage);
    QTest::mouseClick(system->UpdateButton(), Qt::LeftButton);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].code, CFG_HDD_OVERWRITE);
    EXPECT_EQ(host.sent[1].code, CMD_GROUP_END);
    EXPECT_TRUE(host.pending);

    // Waiting: Close is refused.
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.messages(), QStringList{"Response Network Config Waiting......"});

    // Nothing answers in this test, so the flag can only drop through the time-out itself.
    ASSERT_TRUE(processEventsUntil([&] { return !host.pending; }));
    EXPECT_EQ(boxes.messages().mid(1), QStringList{"Network Response Time out."});
    // Longer than the 300 ms period, so a timer that kept repeating would add a third message by
    // now.
    processEventsFor(400ms);
    EXPECT_EQ(boxes.messages().size(), 2);
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RemoteDlgTest, AnAnsweredUpdateSaysNothingAtTheTick)
{
    openDialog();
    TestPage* motion = page(setup::kMotionAreaPage);
    EXPECT_EQ(motion->AnswerPeriod(), 150ms);
    EXPECT_EQ(page(setup::kHddPage)->AnswerPeriod(), 300ms);
    QTest::mouseClick(motion->UpdateButton(), Qt::LeftButton);
    EXPECT_TRUE(motion->AnswerTimerActive());
    host.pending = false; // the recorder's answer
    // The answer does not stop the timer at once. It runs to its tick, finds the flag already
    // clear and ends without a message.
    ASSERT_TRUE(processEventsUntil([&] { return !motion->AnswerTimerActive(); }));
    processEventsFor(100ms);
    EXPECT_TRUE(boxes.messages().isEmpty());
    dialog.OnCloseButton();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(RemoteDlgTest, TheRealPeriodsAreFiveSecondsAndThreeOnMotionArea)
{
    // Default-constructed on purpose: the fixture's dialog runs on shortened periods and cannot
    // show the real ones.
    const setup::SetupTiming timing;
    for (int index = 0; index < setup::kSetupPageCount; ++index)
        EXPECT_EQ(timing.answerPeriod(index), index == setup::kMotionAreaPage ? 3000ms : 5000ms)
            << index;
}

TEST_F(RemoteDlgTest, EnterAndEscapeNeitherCloseNorUpdate)
{
    openDialog();
    TestPage* system = page(setup::kSystemPage);
    // The casts give the braced list a single element type, which the loop needs. The button is
    // included because a plain QDialog lets Enter press a push button and Escape reject the
    // dialog.
    for (QWidget* target : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(system),
                            static_cast<QWidget*>(system->UpdateButton())}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(system->updates, 0);
    EXPECT_TRUE(host.sent.empty());
    dialog.OnCloseButton();
}

} // namespace
} // namespace dvr::test
