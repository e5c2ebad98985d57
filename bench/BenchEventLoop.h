// The load benchmarks run the UI thread's own event loop for a span, which
// sleeps until there is work (a loop of processEvents calls would spin and be
// counted as the program's work). For the programs that link Qt.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace dvr::bench {

inline void runEventLoop(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace dvr::bench
