#pragma once
// What every window test sets up: a temporary folder, the scripted dialogs, the locale of the
// texts it compares, settings of its own (no other test sees them), and its windows, shown at a
// size and closed when it ends.
#include "scripted_dialogs.h"
#include "test_env.h"
#include "settings/settings.h"

#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

class WindowTest : public testing::Test {
protected:
    explicit WindowTest(QLocale::Language language = QLocale::French) : locale_(language) {}

    // The windows still open close, the last shown first.
    void TearDown() override;

    // A new window at `size`, shown; it closes when the test ends, unless it went before.
    template <class W, class... Args>
    W* show_window(QSize size, Args&&... args)
    {
        auto* window = new W(std::forward<Args>(args)...);
        window->resize(size);
        window->show();
        windows_.emplace_back(window);
        return window;
    }
    // Closes one of them now, as if the test had ended for it.
    void close_window(QWidget* window);

    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    Settings settings;

private:
    LocaleScope locale_;
    std::vector<QPointer<QWidget>> windows_;
};
