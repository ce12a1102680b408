#include "store/background.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

namespace {
std::mutex everyWorkLock;
std::vector<BackgroundWork *> &everyWork()
{
    static std::vector<BackgroundWork *> works;
    return works;
}
} // namespace

BackgroundWork::BackgroundWork()
{
    static const bool forkHandled =
        ::pthread_atfork(&BackgroundWork::beforeFork, &BackgroundWork::afterForkInParent,
                         &BackgroundWork::afterForkInChild) == 0;
    (void)forkHandled;
    const std::lock_guard lock(everyWorkLock);
    everyWork().push_back(this);
}

BackgroundWork::~BackgroundWork()
{
    {
        const std::lock_guard lock(everyWorkLock);
        std::erase(everyWork(), this);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker && m_worker->joinable())
        m_worker->join();
}

void BackgroundWork::post(std::function<void()> job)
{
    std::unique_lock lock(m_mutex);
    if (m_inline) {
        lock.unlock();
        job();
        return;
    }
    m_jobs.push_back(std::move(job));
    if (!m_worker)
        m_worker = std::make_unique<std::thread>([this] { run(); });
    lock.unlock();
    m_wake.notify_all();
}

void BackgroundWork::finish()
{
    std::unique_lock lock(m_mutex);
    // A job that waits for its own queue would wait for ever.
    if (m_worker && m_worker->get_id() == std::this_thread::get_id())
        return;
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void BackgroundWork::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Stopping still does what was handed over: a job may be a sync.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

// No job may hold a lock the child would need: each work is idle, and
// stays so until the fork is done.
void BackgroundWork::beforeFork()
{
    everyWorkLock.lock();
    for (BackgroundWork *work : everyWork()) {
        work->finish();
        work->m_mutex.lock();
    }
}

void BackgroundWork::afterForkInParent()
{
    for (BackgroundWork *work : everyWork())
        work->m_mutex.unlock();
    everyWorkLock.unlock();
}

void BackgroundWork::afterForkInChild()
{
    for (BackgroundWork *work : everyWork()) {
        // The thread stayed in the parent: its object is let go unjoined.
        (void)work->m_worker.release();
        work->m_inline = true;
        work->m_mutex.unlock();
    }
    everyWorkLock.unlock();
}
