/*
 * Calls the given function on a timer every kIntervalMs between start and stop, and at once when
 * the window is activated while the timer runs; as the window's child it is deleted with it.
 */
#include "change_watch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ChangeWatch::ChangeWatch(QWidget* window, std::function<void()> look)
    : QObject(window), timer_(new QTimer(this)), look_(std::move(look))
{
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { look_(); });
    window->installEventFilter(this);
}

void ChangeWatch::start() { timer_->start(); }

void ChangeWatch::stop() { timer_->stop(); }

bool ChangeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && timer_->isActive())
        look_();
    return QObject::eventFilter(watched, event);
}
