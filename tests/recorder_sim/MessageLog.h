#pragma once
// Everything the simulated recorder received and saw happen on its connections,
// for the tests to read. Thread-safe; the waits are bounded.

#include "tests/recorder_sim/GroupAnswer.h"
#include "tests/recorder_sim/SimWire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dvr::sim {

struct ReceivedMessage {
    int connection = 0; // 1 = first control connection accepted
    uint32_t code = 0;
    int32_t declaredLength = 0; // as the header said (may be negative)
    Bytes body;                 // the body read (empty when the length was 0, negative or refused)
    bool syncOk = false;        // the header began FF FF FF FF FF FF 55 55
    bool complementOk = false;  // bytes 12..15 were the complement of the code
    std::chrono::steady_clock::time_point time;
};

class MessageLog {
public:
    using Clock = std::chrono::steady_clock;

    void record(ReceivedMessage message);
    void connectionOpened(int connection);
    void connectionClosed(int connection);
    void loginAccepted(int connection);
    void groupAnswered(AnsweredGroup group);
    // One line of the text log: what the recorder did with a request, in words
    // ("CMD_VIEW_FULL_FRAME 1", "CMD_CHANNEL_MASK 0x00000002").
    void note(std::string line);

    std::vector<ReceivedMessage> messages() const;
    size_t size() const;
    size_t count(uint32_t code) const;
    // The set groups that ended with CMD_GROUP_END, in order, with what the
    // recorder answered.
    std::vector<AnsweredGroup> answeredGroups() const;

    std::vector<std::string> lines() const;
    size_t lineCount() const; // a mark for waitForLine's `from`
    // Waits until a line equal to `line` stands at index `from` or later.
    bool waitForLine(const std::string& line, std::chrono::milliseconds limit,
                     size_t from = 0) const;

    int accepted() const;    // connections accepted so far
    int openNow() const;     // connections not yet closed
    int loggedInNow() const; // open connections whose login was accepted
    bool closed(int connection) const;

    // The first message with `code` at index `from` or later, waiting at most
    // `limit` for it.
    std::optional<ReceivedMessage> waitFor(uint32_t code, std::chrono::milliseconds limit,
                                           size_t from = 0) const;
    // Waits until `count` messages with `code` have arrived (index `from` or later).
    bool waitForCount(uint32_t code, size_t count, std::chrono::milliseconds limit,
                      size_t from = 0) const;
    bool waitForAccepted(int count, std::chrono::milliseconds limit) const;
    bool waitForLogins(int count, std::chrono::milliseconds limit) const;
    bool waitForClosed(int connection, std::chrono::milliseconds limit) const;

private:
    bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) const;
    size_t countLocked(uint32_t code, size_t from) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_messages;
    std::vector<AnsweredGroup> m_groups;
    std::vector<std::string> m_lines;
    int m_accepted = 0;
    int m_logins = 0;
    std::set<int> m_open;
    std::set<int> m_loggedIn;
};

} // namespace dvr::sim
