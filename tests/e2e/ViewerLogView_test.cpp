// The remote log view against the recorder simulator: LOG asks for the
// recorder's log, the first answer shows "Remote Log View" once and 100 ms
// later the kept text as plain lines with no selection; answers while it is
// shown are only kept, until Close and the next LOG; LOG asks nothing while disconnected, while searching or while
// the view is shown; Disconnect leaves the view as it is.

#include "tests/e2e/ViewerSimFixture.h"

#include "viewer/CLogView.h"
#include "viewer/protocol/ClientCommands.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QEvent>
#include <QTextBlock>

namespace {

using namespace std::chrono_literals;
namespace sim = dvr::sim;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;

const std::string kMultiLine = "2024/05/06 07:08:09 POWER ON\r\n"
                               "2024/05/06 07:09:10 HDD FULL\r"
                               "2024/05/06 07:10:11 TEMP 41\xB0"
                               "C\r\n";

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
    int count = 0;
};

class ViewerLogView : public dvr::test::ViewerSimTest {
protected:
    CLogView& view() { return window->LogView(); }
    QPlainTextEdit* text() { return view().TextControl(); }
    QStringList lines()
    {
        QStringList out;
        for (QTextBlock b = text()->document()->begin(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    }
    void clickLog() { QTest::mouseClick(window->Button(dvr::control::kLog), Qt::LeftButton); }
    // The view shows `expected` (its timer has run).
    testing::AssertionResult showsText(const QString& expected)
    {
        if (processEventsUntil(
                [&] { return view().isVisible() && text()->toPlainText() == expected; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "visible " << view().isVisible() << ", text \""
               << text()->toPlainText().toStdString() << "\"";
    }
};

TEST_F(ViewerLogView, LogTwiceAsksTwiceOpensOneViewAndALaterAnswerShowsOnlyAfterCloseAndLog)
{
    startRecorder([](sim::RecorderConfig& config) {
        config.logTexts = {kMultiLine, kMultiLine};
        config.logText = "{\\rtf1 x}";
    });
    makeWindow();
    EXPECT_FALSE(view().isVisible());
    connectWith(0);
    ShowCounter shows(&view());

    clickLog();
    clickLog();
    ASSERT_TRUE(recorder->waitForCommandCount(sim::CMD_GET_LOG, 2, 10s));
    ASSERT_TRUE(showsText(QStringLiteral("2024/05/06 07:08:09 POWER ON\n"
                                         "2024/05/06 07:09:10 HDD FULL\n"
                                         "2024/05/06 07:10:11 TEMP 41\u00B0C\n")));
    EXPECT_EQ(lines(), (QStringList{"2024/05/06 07:08:09 POWER ON", "2024/05/06 07:09:10 HDD FULL",
                                    QStringLiteral("2024/05/06 07:10:11 TEMP 41\u00B0C"), ""}));
    EXPECT_FALSE(text()->textCursor().hasSelection());
    EXPECT_TRUE(text()->isReadOnly());
    EXPECT_EQ(text()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(view().windowTitle(), QStringLiteral("Remote Log View"));
    EXPECT_EQ(view().objectName(), QStringLiteral("213"));
    EXPECT_TRUE(view().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(view().windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(view().isModal());
    EXPECT_EQ(view().CloseButton()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(view().grab().save(
        QString::fromStdString((dvr::test::outputDir() / "viewer-log-view.png").string())));
    // Both answers are in: one view, shown once.
    ASSERT_TRUE(processEventsUntil([&] { return !view().Timers().IsActive(CLogView::kRefreshTimerId); }));
    EXPECT_EQ(shows.count, 1);

    // A later answer is kept, not shown; LOG asks nothing while the view is shown.
    const std::string later = "later answer";
    sim::Bytes body(later.begin(), later.end());
    body.push_back(0);
    ASSERT_EQ(recorder->sendToLoggedIn(sim::RSP_LOG_TEXT, body), 1);
    ASSERT_TRUE(processEventsUntil([&] { return window->LogState().Text() == later; }));
    processEventsFor(300ms);
    EXPECT_EQ(lines().first(), QStringLiteral("2024/05/06 07:08:09 POWER ON"));
    EXPECT_EQ(shows.count, 1);
    clickLog();
    window->Connection()->sendCommand(dvr::healthRequest()); // goes after a request LOG made
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_GET_HEALTH, 10s));
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_LOG), 2u);

    // Close, then LOG: the new answer is shown, a rich-text header as it is.
    QTest::mouseClick(view().CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(view().isVisible());
    EXPECT_FALSE(window->LogState().Shown());
    clickLog();
    ASSERT_TRUE(showsText(QStringLiteral("{\\rtf1 x}")));
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_LOG), 3u);
    EXPECT_FALSE(text()->textCursor().hasSelection());
}

TEST_F(ViewerLogView, LogAsksNothingWhileDisconnectedOrSearchingAndDisconnectLeavesTheView)
{
    startRecorder([](sim::RecorderConfig& config) { config.logText = "one line"; });
    makeWindow();
    clickLog();
    processEventsFor(100ms);
    EXPECT_EQ(recorder->connectionsAccepted(), 0);

    connectWith(0);
    window->Connection()->state().setSearching(true);
    clickLog();
    window->Connection()->sendCommand(dvr::healthRequest());
    ASSERT_TRUE(recorder->waitForCommand(sim::CMD_GET_HEALTH, 10s));
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_LOG), 0u);
    window->Connection()->state().setSearching(false);

    clickLog();
    ASSERT_TRUE(showsText(QStringLiteral("one line")));
    QTest::mouseClick(window->Button(dvr::control::kDisconnect), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return idle(); }));
    EXPECT_TRUE(view().isVisible());
    EXPECT_EQ(text()->toPlainText(), QStringLiteral("one line"));

    // Escape acts as Close; LOG while disconnected asks nothing.
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(view().isVisible());
    EXPECT_FALSE(window->LogState().Shown());
    clickLog();
    processEventsFor(100ms);
    EXPECT_EQ(recorder->countOf(sim::CMD_GET_LOG), 1u);
    EXPECT_FALSE(view().isVisible());
}

} // namespace
