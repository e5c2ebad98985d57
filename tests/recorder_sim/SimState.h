#pragma once
// The simulated recorder's shared state: its configuration (which its
// connections read and a successful set command changes), its message log, the
// live streams' log, and the channel mask and full-frame flag that the control
// side receives and the stream side obeys. The configuration is behind one
// mutex; the logs lock themselves; mask and flag are atomics.

#include "tests/recorder_sim/MessageLog.h"
#include "tests/recorder_sim/PlaybackState.h"
#include "tests/recorder_sim/RecorderConfig.h"
#include "tests/recorder_sim/SimAudio.h"
#include "tests/recorder_sim/StreamLog.h"

#include <atomic>
#include <cstdint>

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

    // The UDP audio and talk side (set by RecorderSim before any connection).
    SimAudio* audio() const { return m_audio; }
    void setAudio(SimAudio* audio) { m_audio = audio; }

    MessageLog& log() { return m_log; }
    const MessageLog& log() const { return m_log; }
    StreamLog& streamLog() { return m_streamLog; }
    const StreamLog& streamLog() const { return m_streamLog; }
    // The remote search's playback or download in progress.
    PlaybackState& playback() { return m_playback; }
    const PlaybackState& playback() const { return m_playback; }

    // CMD_CHANNEL_MASK: bit c - 1 streams channel c. All channels until a mask comes.
    uint32_t channelMask() const { return m_channelMask.load(); }
    void setChannelMask(uint32_t mask) { m_channelMask.store(mask); }
    // CMD_VIEW_FULL_FRAME: 1 full blocks, 0 key frames only. Full until told otherwise.
    bool fullFrame() const { return m_fullFrame.load(); }
    void setFullFrame(bool on) { m_fullFrame.store(on); }

private:
    mutable std::mutex m_mutex;
    RecorderConfig m_config;
    MessageLog m_log;
    StreamLog m_streamLog;
    PlaybackState m_playback;
    std::atomic<uint32_t> m_channelMask{0xFFFFFFFFu};
    std::atomic<bool> m_fullFrame{true};
    SimAudio* m_audio = nullptr;
};

} // namespace dvr::sim
