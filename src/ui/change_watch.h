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
    // `socket` gives the store's wake socket (-1 when none); asked again after each look, since a
    // reconnection changes it.
    void start(std::function<int()> socket = {});
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();
    void arm();

    QTimer* timer_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<int()> socket_;
    std::function<void()> look_;
};
