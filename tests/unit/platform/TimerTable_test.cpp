// Timers keyed by the programs' timer ids.

#include "platform/ui/TimerTable.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QThread>

#include <map>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;
using dvr::ui::TimerTable;

// Runs a TimerTable with a handler that counts calls per timer id, and checks which ids fire, how
// often and on which thread. The handlers run only while a test processes events, so the counts
// stand still between those steps. A test can therefore take a count, let time pass and compare.
struct Ticks {
    std::map<int, int> count;
    bool onUiThread = true;
};

TimerTable::Handler counting(Ticks& ticks)
{
    // The handler keeps a reference, so the Ticks object must outlive the table. The tests declare
    // it first, which destroys it last.
    return [&ticks](int id) {
        ++ticks.count[id];
        // Once false it stays false, so a single call on a wrong thread is enough to fail the
        // check.
        ticks.onUiThread = ticks.onUiThread && QThread::currentThread() == qApp->thread();
    };
}

TEST(TimerTable, RepeatsWithItsIdUntilKilled)
{
    dvr::test::qtApp();
    Ticks ticks;
    TimerTable table(counting(ticks));
    table.SetTimer(901, 5ms);
    EXPECT_TRUE(table.IsActive(901));
    ASSERT_TRUE(processEventsUntil([&] { return ticks.count[901] >= 3; }));
    table.KillTimer(901);
    EXPECT_FALSE(table.IsActive(901));
    const int after = ticks.count[901];
    // At 5 ms a timer still running would fire many times in these 100 ms.
    processEventsFor(100ms);
    EXPECT_EQ(ticks.count[901], after);
    EXPECT_EQ(ticks.count.size(), 1u);
}

TEST(TimerTable, SettingARunningIdReplacesIt)
{
    dvr::test::qtApp();
    Ticks ticks;
    TimerTable table(counting(ticks));
    // A short timer re-set to a long period no longer fires soon...
    table.SetTimer(964, 5ms);
    // No events are processed between the two calls, so the 5 ms timer has no chance to fire
    // before it is replaced. The 300 ms that follow would be 60 of its periods.
    table.SetTimer(964, 60s);
    processEventsFor(300ms);
    EXPECT_EQ(ticks.count[964], 0);
    // ...and a long one re-set to a short period fires at the new period.
    table.SetTimer(964, 10ms);
    EXPECT_TRUE(processEventsUntil([&] { return ticks.count[964] >= 1; }, 5s));
    table.KillTimer(964);
}

TEST(TimerTable, IdsRunIndependently)
{
    dvr::test::qtApp();
    Ticks ticks;
    TimerTable table(counting(ticks));
    table.SetTimer(1, 5ms);
    table.SetTimer(2, 5ms);
    ASSERT_TRUE(processEventsUntil([&] { return ticks.count[1] >= 2 && ticks.count[2] >= 2; }));
    table.KillTimer(1);
    const int first = ticks.count[1];
    const int second = ticks.count[2];
    // Three more ticks of timer 2 prove that events are still being delivered, so the unchanged
    // count of timer 1 comes from its kill and not from a pause.
    ASSERT_TRUE(processEventsUntil([&] { return ticks.count[2] >= second + 3; }));
    EXPECT_EQ(ticks.count[1], first);
    EXPECT_TRUE(table.IsActive(2));
    EXPECT_FALSE(table.IsActive(1));
    table.KillTimer(3); // never set: nothing happens
}

TEST(TimerTable, HandlerThatKillsItsTimerRunsOnce)
{
    // The windows' one-shot pattern: "stop the timer, then act", where the
    // action may start other timers.
    dvr::test::qtApp();
    int oneShotRuns = 0;
    int otherRuns = 0;
    // Declared before it is filled because the handler refers to this variable. The handler first
    // runs after the assignment, when events are processed.
    std::unique_ptr<TimerTable> table;
    table = std::make_unique<TimerTable>([&](int id) {
        if (id == 961) {
            table->KillTimer(961);
            ++oneShotRuns;
            table->SetTimer(962, 5ms);
        } else {
            ++otherRuns;
        }
    });
    table->SetTimer(961, 5ms);
    ASSERT_TRUE(processEventsUntil([&] { return otherRuns >= 5; }));
    // Five runs of the 5 ms timer 962 leave enough time for 961 to have fired again, had the kill
    // inside its own handler not worked.
    EXPECT_EQ(oneShotRuns, 1);
    EXPECT_FALSE(table->IsActive(961));
    EXPECT_TRUE(table->IsActive(962));
}

TEST(TimerTable, WorkerThreadRequestsRunOnTheTablesThread)
{
    dvr::test::qtApp();
    Ticks ticks;
    TimerTable table(counting(ticks));
    std::thread worker([&] { table.SetTimer(966, 5ms); });
    // After the join the request has been made, but it takes effect only when the table's thread
    // processes its events.
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return ticks.count[966] >= 2; }));
    EXPECT_TRUE(ticks.onUiThread);

    std::thread killer([&] { table.KillTimer(966); });
    killer.join();
    // The kill is carried out on this thread as well, so the test must process events until the id
    // is gone before it takes the final count.
    ASSERT_TRUE(processEventsUntil([&] { return !table.IsActive(966); }));
    const int after = ticks.count[966];
    processEventsFor(100ms);
    EXPECT_EQ(ticks.count[966], after);
}

TEST(TimerTable, RequestPostedToADestroyedTableIsDropped)
{
    dvr::test::qtApp();
    Ticks ticks;
    auto table = std::make_unique<TimerTable>(counting(ticks));
    std::thread worker([&] { table->SetTimer(973, 1ms); });
    worker.join();
    // Destroys the table while the worker's request is still waiting, before any event has been
    // processed.
    table.reset();
    processEventsFor(100ms);
    // An empty map shows that the handler was never called. Reading count[973] instead would
    // itself create an entry.
    EXPECT_TRUE(ticks.count.empty());
}

} // namespace
