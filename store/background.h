#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One thread that does work nobody waits for, in the order it was handed
// over: saves hand it what can follow them. Started at the first job;
// whatever is queued is done before the program's end lets it go. A fork
// waits until it is idle; in the child, which has no such thread, jobs are
// done at once by whoever hands them over.
class BackgroundWork
{
public:
    BackgroundWork();
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

    void post(std::function<void()> job);
    // Returns once every job handed over so far is done.
    void finish();

private:
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();
    void run();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_inline = false;
    std::unique_ptr<std::thread> m_worker;
};
