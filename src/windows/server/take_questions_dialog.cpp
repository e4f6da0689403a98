/*
 * Shows which questions others already hold on a shared exam and lets the teacher pick a range of
 * questions, or give his own back. takers_text condenses the takers into runs of neighbouring
 * questions for the label at the top. After exec(), first() and last() read the two combo boxes,
 * or the give-back flag set by its button.
 */
#include "take_questions_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString takers_text(const QStringList& names, const QStringList& takers)
{
    QStringList parts;
    // Groups each run of equal neighbouring takers: names {1a, 1b, 2a, 2b} with takers {prof,
    // prof, "", x} give "1a–1b : prof ; 2b : x"; runs of free questions are skipped.
    for (int start = 0; start < takers.size();) {
        int end = start;
        while (end + 1 < takers.size() && takers[end + 1] == takers[start])
            ++end;
        if (!takers[start].isEmpty())
            parts << (start == end ? names.value(start) : names.value(start) + QStringLiteral("–") + names.value(end))
                         + QStringLiteral(" : ") + takers[start];
        start = end + 1;
    }
    return parts.join(QStringLiteral(" ; "));
}

TakeQuestionsDialog::TakeQuestionsDialog(const QStringList& names, const QStringList& takers, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Je corrige"));
    setMinimumWidth(320);
    from = new QComboBox(this);
    to = new QComboBox(this);
    from->addItems(names);
    to->addItems(names);
    // The range starts as every question, from the first to the last.
    to->setCurrentIndex(int(names.size()) - 1);
    const QString text = takers_text(names, takers);
    held = new QLabel(text.isEmpty() ? QStringLiteral("Aucune question n'est prise.") : QStringLiteral("Prises : ") + text, this);
    held->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&De la question :"), from);
    form->addRow(QStringLiteral("&à la question :"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    give_back = buttons->addButton(QStringLiteral("&Rendre mes questions"), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The flag is set before accepting, so once exec returns Accepted, first() and last() answer 1
    // and 0.
    connect(give_back, &QPushButton::clicked, this, [this] {
        giving_back_ = true;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(held);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// min and max give the same range whichever combo box holds the later question.
int TakeQuestionsDialog::first() const { return giving_back_ ? 1 : std::min(from->currentIndex(), to->currentIndex()); }

int TakeQuestionsDialog::last() const { return giving_back_ ? 0 : std::max(from->currentIndex(), to->currentIndex()); }
