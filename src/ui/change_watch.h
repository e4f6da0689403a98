#pragma once
// Keeps a window on an open correction current: it calls `look` on a short timer and at once
// when the window is activated, so changes made elsewhere show within a second.
#include <QObject>
#include <functional>

class QTimer;
class QWidget;

class ChangeWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

    ChangeWatch(QWidget* window, std::function<void()> look);
    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* timer_;
    std::function<void()> look_;
};
