// Handing calls from worker threads to the UI thread.

#include "platform/ui/PostToUi.h"

#include "tests/fixtures/QtTestApp.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dvr::test::processEventsFor;
using dvr::test::processEventsUntil;
using dvr::ui::PostToUi;

// Posts calls with PostToUi, from worker threads and from the UI thread itself, and checks when
// and where they run. The test's own thread is the UI thread: a posted call runs only while the
// test processes events, so the state before and after that step can be checked separately.
TEST(PostToUi, WorkerCallRunsOnTheUiThreadWithoutWaiting)
{
    QApplication& app = dvr::test::qtApp();
    QObject context;
    std::atomic<bool> ran{false};
    std::atomic<bool> onUiThread{false};

    // The UI thread is busy waiting for the worker; a post that waited for the
    // UI thread would never return.
    auto worker = std::async(std::launch::async, [&] {
        return PostToUi(&context, [&] {
            // Stored before ran, so that once the test sees ran as true this value is already
            // final.
            onUiThread = QThread::currentThread() == app.thread();
            ran = true;
        });
    });
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(worker.get());
    EXPECT_FALSE(ran); // nothing runs before the UI thread takes its events
    ASSERT_TRUE(processEventsUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onUiThread);
}

TEST(PostToUi, CallsRunInTheOrderTheyWerePosted)
{
    dvr::test::qtApp();
    QObject context;
    // Needs no lock: the worker only posts, and the calls that append run on the test's thread
    // while it processes events.
    std::vector<int> order;
    auto worker = std::async(std::launch::async, [&] {
        for (int i = 0; i < 200; ++i)
            PostToUi(&context, [&order, i] { order.push_back(i); });
    });
    // Waits until all 200 calls are queued, before the first of them can run.
    worker.get();
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 200; }));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(PostToUi, CallOnTheUiThreadRunsAfterTheCurrentEvent)
{
    dvr::test::qtApp();
    QObject context;
    bool ran = false;
    // A post from the UI thread is queued as well; a direct call would already have set ran by the
    // next line.
    EXPECT_TRUE(PostToUi(&context, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    ASSERT_TRUE(processEventsUntil([&] { return ran; }));
}

TEST(PostToUi, CallForADestroyedContextIsDropped)
{
    dvr::test::qtApp();
    auto context = std::make_unique<QObject>();
    std::atomic<bool> ran{false};
    // get() waits for the post to finish, so the context is still alive while the worker uses it
    // and is destroyed only afterwards, with the call still queued.
    std::async(std::launch::async, [&] { PostToUi(context.get(), [&] { ran = true; }); }).get();
    context.reset();
    processEventsFor(50ms);
    EXPECT_FALSE(ran);
}

TEST(PostToUi, RefusesANullContextOrCall)
{
    dvr::test::qtApp();
    QObject context;
    EXPECT_FALSE(PostToUi(nullptr, [] {}));
    EXPECT_FALSE(PostToUi(&context, {}));
}

} // namespace
