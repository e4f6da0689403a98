/*
 * Prints answer sheets as a PDF. print_answer_sheets reads the numbering with copy_numbers, shows
 * PrintCopiesDialog, asks for the file, then runs sheets::print_copies under a WorkProgress and
 * reports the outcome. The dialog chooses between one copy per candidate and a count of blank
 * copies. blank_copies() carries that choice out as 0 or the count. show_numbering rewrites the
 * label under the choices whenever the radio buttons or the count change, using the CopyNumbers
 * passed in.
 */
#include "print_copies_dialog.h"

#include "correction/correction.h"
#include "location/exam_location.h"
#include "sheets/answer_sheets.h"
#include "util/user_dialogs.h"
#include "work_progress.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

QString copies_text(int count)
{
    // For example, 1 gives "1 copie" and 3 gives "3 copies"; 0 also takes the plural.
    return count == 1 ? QStringLiteral("1 copie") : QString::number(count) + QStringLiteral(" copies");
}

namespace {

const QString kPrintTitle = QStringLiteral("Imprimer les copies-réponses");

// Blank copies and new candidates' copies are numbered after the highest one printed.
Result<CopyNumbers> copy_numbers(const Correction& correction)
{
    Result<QVector<PrintedCopy>> printed = correction.printed_copies();
    // A failure to read the printed copies stops the count, and its error goes to the caller.
    if (!printed)
        return printed.error();
    QSet<qint64> printed_for;
    int highest = 0;
    for (const PrintedCopy& copy : *printed) {
        // New numbers start after the highest copy number printed so far. With nothing printed,
        // highest stays 0 and the first new copy is 1.
        highest = std::max(highest, copy.copy);
        // A set of the candidates who already have a printed copy, so that each row below is
        // checked once.
        printed_for.insert(copy.candidate);
    }
    const MarksTable& table = correction.table();
    CopyNumbers numbers{table.row_count(), 0, highest + 1};
    for (int row = 0; row < table.row_count(); ++row)
        numbers.reprinted += printed_for.contains(table.id(row));
    return numbers;
}

QString numbered(int first, int count)
{
    // numbered(5, 1) gives "numérotée 5"; numbered(5, 3) gives "numérotées de 5 à 7".
    return count == 1 ? QStringLiteral("numérotée %1").arg(first)
                      : QStringLiteral("numérotées de %1 à %2").arg(first).arg(first + count - 1);
}

QString ask_pdf_file(const Correction& correction, const Settings& settings)
{
    UserDialogs::FileRequest request =
        export_request(kPrintTitle, QStringLiteral("Document PDF (*.pdf)"), QStringLiteral("pdf"), correction.path(), settings);
    // The proposed name keeps the export name without its last suffix and adds " - copies.pdf".
    request.initial_name = QFileInfo(request.initial_name).completeBaseName() + QStringLiteral(" - copies.pdf");
    return dialogs().save_file(request);
}

} // namespace

PrintCopiesDialog::PrintCopiesDialog(const CopyNumbers& numbers, QWidget* parent) : QDialog(parent), numbers_(numbers)
{
    const int candidates = numbers.candidates;
    setWindowTitle(kPrintTitle);
    per_candidate = new QRadioButton(QStringLiteral("Une copie par &candidat, son nom imprimé dans le cadre (%1)").arg(copies_text(candidates)),
                                     this);
    blank = new QRadioButton(QStringLiteral("Copies &vierges :"), this);
    blank_count = new QSpinBox(this);
    blank_count->setRange(1, sheets::kMaxBlankCopies);
    // The count proposed is the number of candidates, kept within the box's range: 1 when there
    // are no candidates.
    blank_count->setValue(std::clamp(candidates, 1, sheets::kMaxBlankCopies));
    numbering = new QLabel(this);
    per_candidate->setEnabled(candidates > 0);
    (candidates > 0 ? per_candidate : blank)->setChecked(true);

    auto* blank_line = new QHBoxLayout;
    blank_line->addWidget(blank);
    blank_line->addWidget(blank_count);
    blank_line->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Imprimer..."));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(per_candidate);
    layout->addLayout(blank_line);
    layout->addWidget(numbering);
    layout->addWidget(buttons);
    // A fixed-size constraint lets the dialog grow or shrink with the numbering label's text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The two radio buttons are exclusive, so blank toggles on either change of choice, and this
    // one connection covers both.
    connect(blank, &QRadioButton::toggled, this, &PrintCopiesDialog::show_numbering);
    // Changing the count also chooses blank copies.
    connect(blank_count, &QSpinBox::valueChanged, this, [this] {
        blank->setChecked(true);
        show_numbering();
    });
    // The label is filled once at the start, before any toggle.
    show_numbering();
}

int PrintCopiesDialog::blank_copies() const { return blank->isChecked() ? blank_count->value() : 0; }

void PrintCopiesDialog::show_numbering()
{
    const auto copies_numbered = [](int first, int count) {
        return (count == 1 ? QStringLiteral("Copie ") : QStringLiteral("Copies ")) + numbered(first, count) + u'.';
    };
    // fresh counts the candidates with no copy printed before; they get new numbers.
    const int fresh = numbers_.candidates - numbers_.reprinted;
    if (blank->isChecked() || numbers_.reprinted == 0) {
        // Blank copies, or candidates none of whom were printed before, take one run of numbers
        // from first_copy. For example, first_copy 13 and 4 copies give "Copies numérotées de 13 à
        // 16."
        numbering->setText(copies_numbered(numbers_.first_copy, blank->isChecked() ? blank_count->value() : fresh));
        return;
    }
    // Otherwise the reprinted copies are told to keep their numbers, and only the new ones get a
    // run from first_copy, if there are any.
    QString text = numbers_.reprinted == 1
                       ? QStringLiteral("Une copie déjà imprimée garde son numéro")
                       : QStringLiteral("%1 copies déjà imprimées gardent leur numéro").arg(numbers_.reprinted);
    if (fresh > 0)
        text += (fresh == 1 ? QStringLiteral(" ; la nouvelle est ") : QStringLiteral(" ; les nouvelles sont "))
                + numbered(numbers_.first_copy, fresh);
    numbering->setText(text + u'.');
}

bool print_answer_sheets(Correction& correction, const Settings& settings, QWidget* parent)
{
    const Result<CopyNumbers> numbers = copy_numbers(correction);
    if (!numbers) {
        show_error(QStringLiteral("Impossible de lire les copies déjà imprimées : "), numbers.error());
        return false;
    }
    PrintCopiesDialog dialog(*numbers, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString file = ask_pdf_file(correction, settings);
    if (file.isEmpty())
        return false;

    // The options take the chosen file, 0 or the blank count, the current locale, and the name of
    // the exam's location.
    const sheets::PrintOptions options{file, dialog.blank_copies(), QLocale(), location_name(correction.path())};
    // Empty until the work run by WorkProgress assigns the printing's result.
    std::optional<Result<int>> printed;
    WorkProgress work(parent, kPrintTitle, QStringLiteral("Préparation des pages…"),
                      [](int done, int total, double) { return QStringLiteral("Page %1 sur %2").arg(done).arg(total); });
    work.run([&](const sheets::Progress& progress) { printed = sheets::print_copies(correction, options, progress); });
    // A failed print shows the error with the file name, and nothing is reported as printed.
    if (!*printed) {
        show_error(QStringLiteral("Erreur lors de l'impression des copies-réponses dans le fichier : ") + file, printed->error());
        return false;
    }
    if (**printed == 0)
        return false; // stopped by the teacher: nothing written
    // "écrite" takes an s unless exactly one copy was written.
    inform(copies_text(**printed) + QStringLiteral(" écrite%1 dans le fichier ").arg(**printed == 1 ? "" : "s") + file + u'.',
           UserDialogs::Icon::Information, kPrintTitle);
    return true;
}
