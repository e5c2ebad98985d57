#pragma once
// One long job on a worker thread of its own (the integrity check's data
// sum, the AVI conversion), so that the window stays live: the owner starts
// it, polls IsFinished() on a timer (together with whatever progress the job
// publishes in atomics of its own), then joins it. The destructor asks the
// job to abort and joins it, so nothing the job works on goes first.
//
// Threads: Start, RequestAbort, Join and the destructor on the owner's
// thread; IsFinished from any thread; the job runs on the worker.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace dvr::player {

class BackgroundJob {
public:
    // The job gets the abort flag, which it checks between units of work.
    using Job = std::function<void(const std::atomic<bool>& abort)>;

    // `threadName`: the worker's name as the system shows it (15 characters).
    explicit BackgroundJob(std::string threadName);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Starts `job`; false (nothing started) while another was started and
    // not joined.
    bool Start(Job job);
    // A job was started and not joined yet.
    bool IsActive() const { return m_thread.joinable(); }
    // The job has returned; Join() then does not wait. Any thread.
    bool IsFinished() const { return m_finished; }
    void RequestAbort() { m_abort = true; }
    // Waits for the job to return.
    void Join();

private:
    std::string m_threadName;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // last: joined before the members above go
};

} // namespace dvr::player
