#pragma once
// Window tests and real modal dialogs: act on a dialog once the statement that opens it runs.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs `action` on the modal dialog that the next statement opens.
template <class Dialog>
void when_dialog_opens(std::function<void(Dialog*)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog opened";
        action(dialog);
    });
}
