#include "change_watch.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

ChangeWatch::ChangeWatch(QWidget* window, std::function<void()> look)
    : QObject(window), timer_(new QTimer(this)), look_(std::move(look))
{
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ChangeWatch::look);
    window->installEventFilter(this);
}

void ChangeWatch::start(std::function<int()> socket)
{
    socket_ = std::move(socket);
    timer_->start();
    arm();
}

void ChangeWatch::stop()
{
    timer_->stop();
    socket_ = {};
    arm();
}

void ChangeWatch::look()
{
    look_();
    arm();
}

// Follows the socket the store has now; none when it has none or the watch is stopped.
void ChangeWatch::arm()
{
    const int socket = socket_ ? socket_() : -1;
    if (notifier_ && notifier_->socket() == socket) {
        notifier_->setEnabled(true);
        return;
    }
    drop_notifier();
    if (socket < 0)
        return;
    notifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        notifier_->setEnabled(false);
        look();
    });
}

void ChangeWatch::drop_notifier()
{
    if (!notifier_)
        return;
    // Perhaps inside its own signal: it goes once the event loop is back.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
}

void ChangeWatch::socket_changed()
{
    drop_notifier();
    arm();
    // Queued: the store is still inside the call that saw the change.
    QTimer::singleShot(0, this, [this] {
        if (socket_) // not stopped meanwhile
            look();
    });
}

bool ChangeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && timer_->isActive())
        look();
    return QObject::eventFilter(watched, event);
}
