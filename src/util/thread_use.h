#pragma once
// Says when two threads use one object at once. An exam's store is used by one thread at a time
// (the window's, or the side thread it hands a write to while it paints): a second thread inside
// it would share its connection's prepared statements and transaction. In builds with checks
// (VOXA_THREAD_CHECKS: the sanitizer and debug builds) the meeting stops the program, naming both
// threads; otherwise entering costs nothing.
#include <QString>
#include <mutex>
#include <pthread.h>
#include <utility>

class ThreadUse {
public:
    explicit ThreadUse(QString what) : what_(std::move(what)) {}
    ThreadUse(const ThreadUse&) = delete;
    ThreadUse& operator=(const ThreadUse&) = delete;

    // Held while the object is in use; the same thread may enter again inside.
    class [[nodiscard]] Scope {
    public:
        Scope() = default;
        explicit Scope(ThreadUse* use) : use_(use) {}
        Scope(Scope&& other) noexcept : use_(std::exchange(other.use_, nullptr)) {}
        Scope& operator=(Scope&&) = delete;
        ~Scope()
        {
            if (use_)
                use_->leave();
        }

    private:
        ThreadUse* use_ = nullptr;
    };

    Scope enter();

private:
    void leave();

    std::mutex mutex_;
    QString what_;
    pthread_t owner_{};
    int depth_ = 0;
};

// Whether this build stops the program when two threads meet (the sanitizer and debug builds).
bool thread_checks_on();
