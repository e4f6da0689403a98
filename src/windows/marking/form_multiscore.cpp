/*
 * A small tool popup that lists one question's marks as signed text. The caller runs fill_list,
 * then exec, then reads tag(). fill_list also resizes the popup and selects a row, so it has to
 * come before showing. Key presses meant for the list pass through eventFilter first, where the
 * plain arrow keys end the dialog.
 */
#include "form_multiscore.h"

#include "util/numbers.h"

#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>

Form_multiscore::Form_multiscore(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_multiscore"));
    setWindowTitle(QStringLiteral("Choix :"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    List_scores = new QListWidget(this);
    // Sized before any fill, so an unfilled popup still has the smallest list.
    fit_to_list();
    // Lets the filter see the list's key presses before the list handles them.
    List_scores->installEventFilter(this);
}

void Form_multiscore::fill_list(const MarkList& marks)
{
    List_scores->clear();
    for (float mark : marks) {
        // -1 ends the marks: for {2, 1.5, -1, 0} only two rows are shown.
        if (mark == -1)
            break;
        List_scores->addItem(signed_text(mark));
    }
    fit_to_list();
    // Starts on the last mark; with no rows this is row -1, which selects nothing.
    List_scores->setCurrentRow(List_scores->count() - 1);
}

// Every entry in sight at once, so the teacher sees what → writes: the popup grows from its
// smallest size to hold them; shown, it stays centred on its owner.
void Form_multiscore::fit_to_list()
{
    const int rows = List_scores->count();
    const int frame = 2 * List_scores->frameWidth();
    int width = kListSize.width(), height = kListSize.height();
    if (rows > 0) {
        width = std::max(width, List_scores->sizeHintForColumn(0) + frame);
        // The height is the row count times the first row's height, plus the frame. For example, 5
        // rows of 16 with a frame of 1 give 82, above the smallest 56.
        height = std::max(height, rows * List_scores->sizeHintForRow(0) + frame);
    }
    // No scroll bars are needed, since the list is sized to hold every row.
    List_scores->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List_scores->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List_scores->setGeometry(kMargin, kMargin, width, height);
    // The list sits kMargin from the left, right and top, with 2 pixels below it.
    setFixedSize(width + 2 * kMargin, height + kMargin + 2);
}

bool Form_multiscore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List_scores && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Shift, Ctrl or Alt held, the arrows go on to the list.
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (plain && key->key() == Qt::Key_Right) {
            // Without a current row the dialog is still accepted, but the tag is empty.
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
