// The indexing dialog over scans whose progress the test sets: when it starts
// them, what its counter and bars show while they run (also for files beyond
// the int range), how it closes itself, and what CLOSE does.

#include "player/CIDXDLG.h"
#include "player/core/IndexingSource.h"
#include "player/core/PlayerWindowIds.h"
#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

using dvr::test::processEventsUntil;

class ScriptedScans final : public dvr::player::IndexingSource {
public:
    bool StartScan() override
    {
        ++starts;
        return true;
    }
    dvr::player::IndexingProgress::Snapshot Progress() const override { return snapshot; }
    bool IsScanFinished() const override { return finished; }
    void AbortScan() override { ++aborts; }

    int starts = 0;
    int aborts = 0;
    bool finished = false;
    dvr::player::IndexingProgress::Snapshot snapshot;
};

// Runs the dialog modally over `scans` while `script` drives it from inside
// its event loop; returns the dialog's result. A script that stops early (a
// failed assertion) leaves the scans unfinished: the dialog is then closed,
// so that the test fails instead of waiting for ever.
int runDialog(CIDXDLG& dialog, ScriptedScans& scans, const std::function<void()>& script)
{
    QTimer::singleShot(0, &dialog, [&dialog, &scans, script] {
        script();
        if (dialog.isVisible() && !scans.finished) {
            ADD_FAILURE() << "the script left the dialog open";
            dialog.reject();
        }
    });
    return dialog.DoModal(scans);
}

TEST(IndexingDialog, StartsLaterShowsTheProgressAndClosesWhenDone)
{
    dvr::test::qtApp();
    CIDXDLG dialog;
    ScriptedScans scans;
    std::vector<std::string> seen;
    const int result = runDialog(dialog, scans, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Please Wait Now File Indexing......."));
        EXPECT_TRUE(dialog.CounterText()->text().isEmpty());
        EXPECT_EQ(dialog.CloseButton()->text(), QStringLiteral("CLOSE"));
        EXPECT_FALSE(dialog.IndexingButton()->isVisible());
        EXPECT_TRUE(dialog.FileNameEdit()->isReadOnly());
        // The scans start half a second after the dialog opens.
        EXPECT_EQ(scans.starts, 0);
        EXPECT_TRUE(dialog.Timers().IsActive(dvr::player::kIndexStartTimerId));
        ASSERT_TRUE(processEventsUntil([&] { return scans.starts == 1; }));

        scans.snapshot = {"02.H264", 1, 3, 500, 2000};
        ASSERT_TRUE(processEventsUntil(
            [&] { return dialog.CounterText()->text() == QStringLiteral("H264 FILE 1 / 3"); }));
        EXPECT_EQ(dialog.FileNameEdit()->text(), QStringLiteral("02.H264"));
        EXPECT_EQ(dialog.FilesProgress()->maximum(), 3);
        EXPECT_EQ(dialog.FilesProgress()->value(), 1);
        EXPECT_EQ(dialog.FileProgress()->maximum(), 2000);
        EXPECT_EQ(dialog.FileProgress()->value(), 500);

        // A file of 6 GB: the bar keeps to its int range, at the same share.
        scans.snapshot = {"03.H264", 2, 3, 3'000'000'000ull, 6'000'000'000ull};
        ASSERT_TRUE(processEventsUntil(
            [&] { return dialog.FileNameEdit()->text() == QStringLiteral("03.H264"); }));
        const QProgressBar* bytes = dialog.FileProgress();
        EXPECT_GT(bytes->maximum(), 1'000'000'000);
        EXPECT_NEAR(double(bytes->value()) / bytes->maximum(), 0.5, 1e-6);
        EXPECT_EQ(dialog.CounterText()->text(), QStringLiteral("H264 FILE 2 / 3"));

        scans.snapshot = {"04.H264", 3, 3, 100, 100};
        scans.finished = true;
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(scans.starts, 1);
    EXPECT_EQ(scans.aborts, 0);
    // The last values stay on the dialog.
    EXPECT_EQ(dialog.CounterText()->text(), QStringLiteral("H264 FILE 3 / 3"));
    EXPECT_EQ(dialog.FilesProgress()->value(), 3);
    EXPECT_EQ(dialog.FileProgress()->value(), dialog.FileProgress()->maximum());
    EXPECT_FALSE(dialog.Timers().IsActive(dvr::player::kIndexStartTimerId));
}

TEST(IndexingDialog, CloseAbortsAndClosesOnceTheScanStoppedOrAfterASecond)
{
    dvr::test::qtApp();
    CIDXDLG dialog;
    // CLOSE while a scan runs; the scan stops: the dialog closes with it.
    ScriptedScans stopping;
    int result = runDialog(dialog, stopping, [&] {
        dialog.IndexingButton()->click(); // the hidden INDEXING starts at once
        EXPECT_EQ(stopping.starts, 1);
        stopping.snapshot = {"01.H264", 1, 2, 10, 1000};
        dialog.CloseButton()->click();
        EXPECT_EQ(stopping.aborts, 1);
        EXPECT_TRUE(dialog.AbortRequested());
        EXPECT_TRUE(dialog.Timers().IsActive(dvr::player::kIndexCloseTimerId));
        stopping.finished = true;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog.CounterText()->text(), QStringLiteral("H264 FILE 1 / 2"));
    EXPECT_FALSE(dialog.Timers().IsActive(dvr::player::kIndexCloseTimerId));

    // A scan that does not stop: timer 978 closes the dialog.
    ScriptedScans stuck;
    bool closeTimerRan = false;
    result = runDialog(dialog, stuck, [&] {
        EXPECT_FALSE(dialog.AbortRequested()); // a new run starts afresh
        EXPECT_TRUE(dialog.CounterText()->text().isEmpty());
        ASSERT_TRUE(processEventsUntil([&] { return stuck.starts == 1; }));
        dialog.CloseButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return !dialog.isVisible(); }));
        closeTimerRan = !stuck.finished;
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(closeTimerRan);
    EXPECT_EQ(stuck.aborts, 1);

    // CLOSE before the start: the scans are never started.
    ScriptedScans early;
    result = runDialog(dialog, early, [&] {
        dialog.CloseButton()->click();
        early.finished = true; // what an abort before the start reports
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(early.starts, 0);
    EXPECT_EQ(early.aborts, 1);
}

} // namespace
