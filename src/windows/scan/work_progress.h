#pragma once
// A long piece of work (printing the answer sheets, importing scans) run on a thread of its own
// behind a progress dialog, so the window keeps painting and the dialog's "Annuler" is heard at
// once. The work calls its progress after each page; the dialog shows it.
#include "sheets/answer_sheets.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

class WorkProgress : public QObject {
    Q_OBJECT
public:
    // The dialog's text for `done` pages of `total` after `seconds`.
    using Label = std::function<QString(int done, int total, double seconds)>;

    WorkProgress(QWidget* parent, const QString& title, const QString& first_label, Label label);
    ~WorkProgress() override;

    // Runs `work` on another thread and returns once it ended; meanwhile the caller's thread
    // goes on with its events. The progress handed to `work` returns false once the teacher
    // asked to stop. The work must not touch widgets.
    void run(const std::function<void(const sheets::Progress&)>& work);
    bool stopped() const { return stopped_; }
    QProgressDialog* dialog() const { return dialog_; }

protected:
    // Closing the dialog or Escape stop the work: the dialog stays until it ended, so the window
    // never takes a key while the work uses its correction.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_progress(int done, int total);
    void stop();

    QProgressDialog* dialog_;
    Label label_;
    QElapsedTimer clock_;
    std::atomic<bool> stopped_{false};
};
