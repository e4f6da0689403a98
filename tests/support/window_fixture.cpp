#include "window_fixture.h"

void WindowTest::TearDown()
{
    while (!windows_.empty()) {
        close_window(windows_.back());
        windows_.pop_back();
    }
}

void WindowTest::close_window(QWidget* window)
{
    if (!window)
        return; // it closed itself and went
    // Deleted here, not left for later by the close a stage window asks.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    delete window;
}
