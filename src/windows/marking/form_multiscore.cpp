#include "form_multiscore.h"

#include "util/numbers.h"

#include <QKeyEvent>
#include <QListWidget>

Form_multiscore::Form_multiscore(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_multiscore"));
    setWindowTitle(QStringLiteral("Choix :"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(69, 62);
    List_scores = new QListWidget(this);
    List_scores->setGeometry(4, 4, 61, 56);
    List_scores->installEventFilter(this);
}

void Form_multiscore::fill_list(const MarkList& marks)
{
    List_scores->clear();
    for (float mark : marks) {
        if (mark == -1)
            break;
        List_scores->addItem(signed_text(mark));
    }
    List_scores->setCurrentRow(List_scores->count() - 1);
}

bool Form_multiscore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List_scores && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (plain && key->key() == Qt::Key_Right) {
            tag_ = List_scores->currentItem() ? List_scores->currentItem()->text() : QString();
            accept();
            return true;
        }
        if (plain && key->key() == Qt::Key_Left) {
            tag_.clear();
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
