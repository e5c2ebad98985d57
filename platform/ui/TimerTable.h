#pragma once
// Timers keyed by the programs' own timer ids, with the semantics the windows
// rely on: setting an id that runs already restarts it with the new period, a
// timer repeats until it is killed, and every tick calls one handler with the
// id on the thread that owns the table (the UI thread for the windows).

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

namespace dvr::ui {

class TimerTable : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(int id)>;

    explicit TimerTable(Handler handler, QObject* parent = nullptr);
    ~TimerTable() override;

    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    // Starts timer `id`, or restarts it when it runs already. Periods below
    // 1 ms count as 1 ms. Called from another thread, the request is posted to
    // the table's thread and the call returns at once.
    void SetTimer(int id, std::chrono::milliseconds period);

    // Stops timer `id` when it runs (posted like SetTimer from another thread).
    void KillTimer(int id);

    // Whether timer `id` runs. Only on the table's thread.
    bool IsActive(int id) const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void start(int id, std::chrono::milliseconds period);
    void stop(int id);

    Handler m_handler;
    std::map<int, int> m_qtTimerById; // program's id -> Qt timer id
    std::map<int, int> m_idByQtTimer; // Qt timer id -> program's id
};

} // namespace dvr::ui
