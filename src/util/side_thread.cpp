/*
 * Runs a caller's function on one named worker thread while the caller runs another, then waits
 * for both. The handed-over call, its done flag, its exception and the stop flag share one mutex
 * and one condition variable. run_beside returns or throws only after the worker has set done.
 */
#include "side_thread.h"

#include <pthread.h>

SideThread::SideThread(const char* name) : thread_([this] { loop(); })
{
    pthread_setname_np(thread_.native_handle(), name);
}

SideThread::~SideThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // loop exits only when no call is pending; join then waits for that exit.
    wake_.notify_all();
    thread_.join();
}

void SideThread::run_beside(const std::function<void()>& call, const std::function<void()>& meanwhile)
{
    {
        std::lock_guard lock(mutex_);
        call_ = &call;
        done_ = false;
        thrown_ = nullptr;
    }
    wake_.notify_all();
    std::exception_ptr thrown_here;
    try {
        meanwhile();
    } catch (...) {
        thrown_here = std::current_exception();
    }
    // The call refers to the caller's frame: it must end before this returns or unwinds.
    std::unique_lock lock(mutex_);
    // The wait happens even when meanwhile threw, so the call never outlives the caller's frame.
    wake_.wait(lock, [this] { return done_; });
    // The worker's exception is rethrown first; if both threw, the caller's exception is dropped.
    if (thrown_)
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    if (thrown_here)
        std::rethrow_exception(thrown_here);
}

void SideThread::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || call_; });
        if (!call_)
            return; // stopping, nothing handed over
        // The pointer is cleared so the call runs once, and the lock is released while it runs.
        const std::function<void()>* call = std::exchange(call_, nullptr);
        lock.unlock();
        std::exception_ptr thrown;
        try {
            (*call)();
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        thrown_ = thrown;
        done_ = true;
        wake_.notify_all();
    }
}
