#pragma once
// Keeps a window on an open correction current: it calls `look` on a short timer, at once when
// the window is activated, and at once when the store's wake socket turns readable (a server's
// notification), so changes made elsewhere show within a second, or within milliseconds.
#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;
class QWidget;

class ChangeWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

    ChangeWatch(QWidget* window, std::function<void()> look);
    // `socket` gives the store's wake socket (-1 when none); asked again after each look.
    void start(std::function<int()> socket = {});
    void stop();
    // The store closed or replaced its socket: the watch on the old descriptor goes at once (its
    // number may come back for another file, or for the new connection), and a look follows, since
    // notifications may have been missed while the connection was down.
    void socket_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();
    void arm();
    void drop_notifier();

    QTimer* timer_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<int()> socket_;
    std::function<void()> look_;
};
