// The tests' wait for a condition when an event handled during it opens a
// modal window: one nobody answers is ended at the wait's limit and fails the
// test (never a hang); one the test answers in time is left alone.

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
using dvr::test::processEventsUntil;

TEST(ProcessEventsUntil, EndsAModalWindowLeftOpenPastItsLimitAndFails)
{
    dvr::test::qtApp();
    QDialog dialog;
    dialog.setWindowTitle("Nobody answers");
    bool execReturned = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.exec();
        execReturned = true;
    });
    bool held = true;
    EXPECT_NONFATAL_FAILURE(held = processEventsUntil([] { return false; }, 300ms),
                            "QDialog \"Nobody answers\"");
    EXPECT_FALSE(held);
    EXPECT_TRUE(execReturned);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ProcessEventsUntil, LeavesAModalWindowTheTestAnswersWithinTheLimit)
{
    dvr::test::qtApp();
    QDialog dialog;
    bool answered = false;
    QTimer::singleShot(0, &dialog, [&] { dialog.exec(); });
    // Answered from inside the dialog's own loop, after the watchdog's first ticks.
    QTimer::singleShot(700ms, &dialog, [&] {
        answered = dialog.isVisible();
        dialog.accept();
    });
    EXPECT_TRUE(processEventsUntil([&] { return answered && !dialog.isVisible(); }, 10s));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
