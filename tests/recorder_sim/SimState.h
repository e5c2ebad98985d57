#pragma once
// The simulated recorder's shared state: its configuration (which its
// connections read and a successful set command changes) and its message log.
// Every connection thread and the test thread reach it through one mutex.

#include "tests/recorder_sim/MessageLog.h"
#include "tests/recorder_sim/RecorderConfig.h"

#include <functional>
#include <mutex>

namespace dvr::sim {

class SimState {
public:
    explicit SimState(RecorderConfig config) : m_config(std::move(config)) {}

    RecorderConfig config() const
    {
        std::lock_guard lock(m_mutex);
        return m_config;
    }

    void edit(const std::function<void(RecorderConfig&)>& change)
    {
        std::lock_guard lock(m_mutex);
        change(m_config);
    }

    MessageLog& log() { return m_log; }
    const MessageLog& log() const { return m_log; }

private:
    mutable std::mutex m_mutex;
    RecorderConfig m_config;
    MessageLog m_log;
};

} // namespace dvr::sim
