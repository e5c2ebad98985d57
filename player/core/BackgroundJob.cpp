/*
 * Runs one job at a time on its own thread, which stays taken until Join, even after the job has
 * returned.
 */
#include "player/core/BackgroundJob.h"

#include <pthread.h>

namespace dvr::player {

BackgroundJob::BackgroundJob(std::string threadName) : m_threadName(std::move(threadName)) {}

BackgroundJob::~BackgroundJob()
{
    RequestAbort();
    Join();
}

bool BackgroundJob::Start(Job job)
{
    if (m_thread.joinable())
        return false;
    // Reset before the thread exists, so that a new job does not see an earlier abort request.
    m_abort = false;
    m_finished = false;
    m_thread = std::thread([this, job = std::move(job)] {
        // Linux refuses names longer than 15 characters.
        pthread_setname_np(pthread_self(), m_threadName.substr(0, 15).c_str());
        job(m_abort);
        m_finished = true;
    });
    return true;
}

void BackgroundJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace dvr::player
