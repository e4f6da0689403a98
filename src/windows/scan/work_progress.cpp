#include "work_progress.h"

#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <memory>

WorkProgress::WorkProgress(QWidget* parent, const QString& title, const QString& first_label, Label label)
    : QObject(parent), dialog_(new QProgressDialog(parent)), label_(std::move(label))
{
    dialog_->setObjectName(QStringLiteral("work_progress"));
    dialog_->setWindowTitle(title);
    dialog_->setLabelText(first_label);
    dialog_->setCancelButtonText(QStringLiteral("Annuler"));
    dialog_->setWindowModality(Qt::WindowModal);
    // Shown at once and kept until the work returns, even when stopped: pages being stored finish.
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setRange(0, 0);
    dialog_->setMinimumWidth(420);
    dialog_->hide();
    // The dialog's own answer to "Annuler" hides it at once: it only stops the work here.
    disconnect(dialog_, SIGNAL(canceled()), dialog_, SLOT(cancel()));
    connect(dialog_, &QProgressDialog::canceled, this, &WorkProgress::stop);
    dialog_->installEventFilter(this);
}

WorkProgress::~WorkProgress() { delete dialog_; }

void WorkProgress::run(const std::function<void(const sheets::Progress&)>& work)
{
    // Queued to this object: an update still on its way when the work ended is dropped with it.
    const sheets::Progress progress = [this](int done, int total) {
        QMetaObject::invokeMethod(this, [this, done, total] { show_progress(done, total); }, Qt::QueuedConnection);
        return !stopped_.load();
    };
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&work, &progress] { work(progress); }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    clock_.start();
    dialog_->show();
    thread->start();
    loop.exec();
    thread->wait();
    dialog_->hide();
}

void WorkProgress::show_progress(int done, int total)
{
    // The label first: setValue() handles the updates queued since, which then show over it.
    if (!stopped_)
        dialog_->setLabelText(label_(done, total, clock_.elapsed() / 1000.0));
    if (dialog_->maximum() != total)
        dialog_->setRange(0, total);
    dialog_->setValue(done);
}

// The page being worked on still ends; the dialog says so until the work returns.
void WorkProgress::stop()
{
    stopped_ = true;
    dialog_->setLabelText(QStringLiteral("Arrêt après la page en cours…"));
    if (auto* cancel = dialog_->findChild<QPushButton*>())
        cancel->setEnabled(false);
}

bool WorkProgress::eventFilter(QObject* watched, QEvent* event)
{
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (watched == dialog_ && dialog_->isVisible() && (escape || event->type() == QEvent::Close)) {
        stop();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
