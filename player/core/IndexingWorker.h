#pragma once
// Runs one long indexing job (a folder's index scans, or one file's) on its
// own thread, with progress values that the indexing dialog's or the main
// window's timer reads, and an abort flag for CLOSE.
//
// Threads: Start, Abort, Join and the destructor on the owner's (UI) thread;
// Progress() and IsFinished() from any thread; the job runs on the worker and
// writes the progress. The owner joins the worker before it frees what the job
// works on (the destructor aborts and joins).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace dvr::player {

class IndexingProgress {
public:
    struct Snapshot {
        std::string fileName; // the file being indexed
        int filesDone = 0;
        int filesTotal = 0;
        uint64_t bytesDone = 0;  // scan position in the current file
        uint64_t bytesTotal = 0; // its length
    };

    // Back to nothing done (the owner, before a job starts).
    void Reset();

    // The job, on the worker.
    void SetTotal(int files) { m_filesTotal = files; }
    void BeginFile(const std::string& name, int filesDone);
    void SetBytes(uint64_t done, uint64_t total);

    Snapshot Read() const;

private:
    mutable std::mutex m_nameMutex;
    std::string m_fileName;
    std::atomic<int> m_filesDone{0};
    std::atomic<int> m_filesTotal{0};
    std::atomic<uint64_t> m_bytesDone{0};
    std::atomic<uint64_t> m_bytesTotal{0};
};

class IndexingWorker {
public:
    // The job gets the progress to write and the abort flag to pass to scans.
    using Job = std::function<void(IndexingProgress&, const std::atomic<bool>& abort)>;

    IndexingWorker() = default;
    ~IndexingWorker();
    IndexingWorker(const IndexingWorker&) = delete;
    IndexingWorker& operator=(const IndexingWorker&) = delete;

    // Starts the job with the progress back at nothing done; false (nothing
    // started) while a job runs or waits to be joined.
    bool Start(Job job);
    // A job was started and not joined yet.
    bool IsActive() const { return m_thread.joinable(); }
    // The job has returned (the owner may join without waiting). Any thread.
    bool IsFinished() const { return m_finished; }
    void Abort() { m_abort = true; }
    bool AbortRequested() const { return m_abort; }
    // Waits for the job to return.
    void Join();

    IndexingProgress::Snapshot Progress() const { return m_progress.Read(); }

private:
    IndexingProgress m_progress;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // last: joined before the members above go
};

} // namespace dvr::player
