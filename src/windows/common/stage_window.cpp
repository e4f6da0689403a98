/*
 * Closing asks query_unload first; when it agrees, the window unloads, emits unloaded, accepts and
 * then deletes itself.
 */
#include "stage_window.h"

#include <QCloseEvent>

StageWindow::StageWindow(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void StageWindow::closeEvent(QCloseEvent* event)
{
    if (!query_unload()) {
        event->ignore();
        return;
    }
    unload();
    emit unloaded();
    event->accept();
}
