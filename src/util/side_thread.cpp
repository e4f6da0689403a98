#include "side_thread.h"

SideThread::SideThread() : thread_([this] { loop(); }) {}

SideThread::~SideThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SideThread::run_beside(const std::function<void()>& call, const std::function<void()>& meanwhile)
{
    {
        std::lock_guard lock(mutex_);
        call_ = &call;
        done_ = false;
    }
    wake_.notify_all();
    meanwhile();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return done_; });
}

void SideThread::loop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || call_; });
        if (!call_)
            return; // stopping, nothing handed over
        const std::function<void()>* call = std::exchange(call_, nullptr);
        lock.unlock();
        (*call)();
        lock.lock();
        done_ = true;
        wake_.notify_all();
    }
}
