#pragma once
// The program's top-level windows as a teacher sees them, for tests that start it as main() does.
#include <QApplication>
#include <QList>
#include <QWidget>

inline QList<QWidget*> visible_windows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

// The one window shown, when it is of that class; null otherwise.
template <class T>
T* only_visible()
{
    const QList<QWidget*> windows = visible_windows();
    return windows.size() == 1 ? qobject_cast<T*>(windows.first()) : nullptr;
}

// Lets queued calls run and windows closed with deleteLater go.
inline void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}
