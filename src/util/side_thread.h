#pragma once
// A thread kept for work done beside the caller's own: the caller hands a call over, does its
// part meanwhile, then waits for the call's end. One call at a time; the calls run in order.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class SideThread {
public:
    // `name` is how a thread report names it (15 characters at most).
    explicit SideThread(const char* name = "voxa-beside");
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Runs `call` on the side thread and `meanwhile` on this one; returns when both are done.
    // Whichever throws, the other still ends first; then the exception reaches the caller (the
    // call's when both threw: it is the work handed over).
    void run_beside(const std::function<void()>& call, const std::function<void()>& meanwhile);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* call_ = nullptr; // handed over, not yet done
    bool done_ = false;
    bool stopping_ = false;
    std::exception_ptr thrown_; // by the call handed over
    std::thread thread_;        // last: started once the rest is set
};
