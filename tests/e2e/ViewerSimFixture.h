#pragma once
// The viewer's main window against the recorder simulator: a recorder with
// the administrator (admin / 1234) and a user without rights (viewer / 5678),
// an address book holding both, a window with short delays, and CONNECT
// through the address book.

#include "tests/e2e/ViewerTestEnvironment.h"

#include "platform/ui/CSkinButton.h"
#include "tests/fixtures/ConnectionTestSupport.h"
#include "tests/recorder_sim/RecorderSim.h"
#include "viewer/CRV_PYLO_NetViewerDlg.h"
#include "viewer/core/MainWindowControls.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace dvr::test {

using namespace std::chrono_literals;

// Real connect limit, no pauses, the clean-up and repaint after 200 ms.
inline dvr::ViewerTiming shortTiming()
{
    dvr::ViewerTiming timing = dvr::test::quickTiming();
    timing.cleanupDelay = 200ms;
    timing.repaintDelay = 200ms;
    return timing;
}

inline dvr::LiveTiming shortLiveTiming()
{
    dvr::LiveTiming timing;
    timing.channelOpenGap = 20ms;
    return timing;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The next run of the address book: a click on `row`, then Connect.
inline void answerAddressBook(CRV_PYLO_NetViewerDlg& window, int row)
{
    QTimer::singleShot(0, &window, [&window, row] {
        CAddressList& book = window.AddressList();
        EXPECT_TRUE(book.isVisible());
        book.OnListClick(row);
        book.OnConnect();
    });
}

class ViewerSimTest : public testing::Test {
protected:
    void startRecorder(const std::function<void(dvr::sim::RecorderConfig&)>& configure = {})
    {
        dvr::sim::RecorderConfig config;
        config.accounts.push_back({"viewer", "5678", dvr::sim::makeUserRights(false, false, false)});
        if (configure)
            configure(config);
        recorder = std::make_unique<dvr::sim::RecorderSim>(config);
        ASSERT_TRUE(recorder->start());
        const std::string port = std::to_string(recorder->basePort());
        env.writeAddressBook({dvr::test::record("admin entry", "127.0.0.1", port, "admin", "1234"),
                              dvr::test::record("viewer entry", "localhost", port, "viewer", "5678")});
    }

    void makeWindow()
    {
        window = std::make_unique<CRV_PYLO_NetViewerDlg>(nullptr, shortTiming(), shortLiveTiming());
        QObject::connect(window.get(), &CRV_PYLO_NetViewerDlg::statusTextChanged,
                         [this](const QString& text) { statuses << text; });
        window->show();
    }

    // CONNECT with the address book's entry `row`, until the live view is open.
    void connectWith(int row)
    {
        answerAddressBook(*window, row);
        QTest::mouseClick(window->Button(dvr::control::kConnect), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] {
            return window->StatusText() == "Connect Success." &&
                   window->Connection()->state().liveOpen();
        })) << window->StatusText().toStdString();
    }

    // Qt's own helpers start with the first window: count after them.
    static dvr::test::ProcessResources resourcesAfterWarmUp()
    {
        {
            CRV_PYLO_NetViewerDlg warmUp(nullptr, shortTiming(), shortLiveTiming());
            warmUp.show();
            dvr::test::processEventsFor(50ms);
        }
        return dvr::test::ProcessResources::now();
    }

    bool idle() const { return window->Connection()->canConnect(); }

    std::string eventLogText() const
    {
        return readText(window->EventLogFile().filePath());
    }

    // In this order: the window goes first, while what it reaches still exists.
    ViewerTestEnvironment env;
    std::unique_ptr<dvr::sim::RecorderSim> recorder;
    QStringList statuses;
    std::unique_ptr<CRV_PYLO_NetViewerDlg> window;
};

} // namespace dvr::test
