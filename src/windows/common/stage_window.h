#pragma once
#include <QMainWindow>

// A stage window (barême editor, marking, analysis). It works alone while open; when it
// unloads it emits `unloaded` before it leaves the screen, so the main menu can come back
// without the application ever being left without a window.
class StageWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StageWindow(QWidget* parent = nullptr);

signals:
    void unloaded();

protected:
    // False keeps the window open (unsaved changes the user wants to keep).
    virtual bool query_unload() { return true; }
    // Releases what the window holds (open files) before it goes.
    virtual void unload() {}
    void closeEvent(QCloseEvent* event) override;
};
