/*
 * Centers a window's whole frame, title bar included, in the free area of its screen, or of the
 * primary screen when it has none, and selects all of a line edit's text.
 */
#include "widgets_util.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

void center_form(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

void select_all_text(QLineEdit* box) { box->setSelection(0, int(box->text().size())); }
