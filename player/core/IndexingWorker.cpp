/*
 * Runs one job at a time on its own thread and carries its progress to readers, the name under a
 * mutex and the numbers as atomics.
 */
#include "player/core/IndexingWorker.h"

#include <pthread.h>

namespace dvr::player {

void IndexingProgress::Reset()
{
    BeginFile({}, 0);
    m_filesTotal = 0;
}

void IndexingProgress::BeginFile(const std::string& name, int filesDone)
{
    {
        std::lock_guard lock(m_nameMutex);
        m_fileName = name;
    }
    m_bytesDone = 0;
    m_bytesTotal = 0;
    m_filesDone = filesDone;
}

void IndexingProgress::SetBytes(uint64_t done, uint64_t total)
{
    m_bytesTotal = total;
    m_bytesDone = done;
}

// Values are read one by one, so a snapshot taken during BeginFile can pair the new name with the
// previous file's bytes.
IndexingProgress::Snapshot IndexingProgress::Read() const
{
    Snapshot s;
    {
        std::lock_guard lock(m_nameMutex);
        s.fileName = m_fileName;
    }
    s.filesDone = m_filesDone;
    s.filesTotal = m_filesTotal;
    s.bytesDone = m_bytesDone;
    s.bytesTotal = m_bytesTotal;
    return s;
}

IndexingWorker::~IndexingWorker()
{
    Abort();
    Join();
}

bool IndexingWorker::Start(Job job)
{
    // A finished job still blocks a new start until Join, since assigning to a joinable
    // std::thread terminates the program.
    if (m_thread.joinable())
        return false;
    m_abort = false;
    m_finished = false;
    m_progress.Reset();
    m_thread = std::thread([this, job = std::move(job)] {
        pthread_setname_np(pthread_self(), "indexing");
        job(m_progress, m_abort);
        m_finished = true;
    });
    return true;
}

void IndexingWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace dvr::player
