/*
 * Records which thread is inside a ThreadUse and how deeply, and stops the program when a second
 * thread enters while it is held; without VOXA_THREAD_CHECKS every call does nothing.
 */
#include "thread_use.h"

#ifdef VOXA_THREAD_CHECKS
bool thread_checks_on() { return true; }

namespace {
QByteArray thread_name(pthread_t thread)
{
    char name[16] = {};
    pthread_getname_np(thread, name, sizeof name);
    return QByteArray("\"") + name + "\" (" + QByteArray::number(quint64(thread), 16) + ')';
}
} // namespace

ThreadUse::Scope ThreadUse::enter()
{
    const pthread_t me = pthread_self();
    std::lock_guard lock(mutex_);
    // The owner may enter again, and depth counts the nesting; only a different thread entering
    // while depth is above zero is fatal.
    if (depth_ > 0 && !pthread_equal(owner_, me))
        qFatal("%s used by two threads at once: %s, inside it, and %s", qPrintable(what_),
               thread_name(owner_).constData(), thread_name(me).constData());
    if (depth_++ == 0)
        owner_ = me;
    return Scope(this);
}

void ThreadUse::leave()
{
    std::lock_guard lock(mutex_);
    --depth_;
}
#else
bool thread_checks_on() { return false; }

ThreadUse::Scope ThreadUse::enter() { return {}; }

void ThreadUse::leave() {}
#endif
