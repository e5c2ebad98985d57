/*
 * Keeps two maps that mirror each other: one finds the Qt timer to kill for a caller's id, the
 * other turns a Qt tick back into that id for the handler. Requests from other threads are posted
 * to the owning thread, so start and stop change both maps there and need no lock.
 */
#include "platform/ui/TimerTable.h"

#include "platform/ui/PostToUi.h"

#include <QThread>
#include <QTimerEvent>

#include <algorithm>

namespace dvr::ui {

TimerTable::TimerTable(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

TimerTable::~TimerTable() = default;

void TimerTable::SetTimer(int id, std::chrono::milliseconds period)
{
    if (QThread::currentThread() != thread()) {
        PostToUi(this, [this, id, period] { start(id, period); });
        return;
    }
    start(id, period);
}

void TimerTable::KillTimer(int id)
{
    if (QThread::currentThread() != thread()) {
        PostToUi(this, [this, id] { stop(id); });
        return;
    }
    stop(id);
}

bool TimerTable::IsActive(int id) const
{
    return m_qtTimerById.count(id) != 0;
}

void TimerTable::start(int id, std::chrono::milliseconds period)
{
    // Without this, a second start would overwrite the id's entry and leave its former Qt timer
    // ticking out of KillTimer's reach.
    stop(id);
    const int qtTimer = startTimer(std::max(period, std::chrono::milliseconds(1)),
                                   Qt::PreciseTimer);
    // Qt returns 0 when it cannot start a timer; the id is then inactive, even if it ran before.
    if (qtTimer == 0)
        return;
    m_qtTimerById[id] = qtTimer;
    m_idByQtTimer[qtTimer] = id;
}

void TimerTable::stop(int id)
{
    const auto found = m_qtTimerById.find(id);
    if (found == m_qtTimerById.end())
        return;
    killTimer(found->second);
    m_idByQtTimer.erase(found->second);
    m_qtTimerById.erase(found);
}

void TimerTable::timerEvent(QTimerEvent* event)
{
    const auto found = m_idByQtTimer.find(event->timerId());
    if (found == m_idByQtTimer.end()) {
        QObject::timerEvent(event);
        return;
    }
    // The handler may kill or restart this or any other timer.
    const int id = found->second;
    if (m_handler)
        m_handler(id);
}

} // namespace dvr::ui
