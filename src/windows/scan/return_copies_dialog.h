#pragma once
// "Exporter les copies corrigées": the marked copies given back as PDFs, one per candidate in a
// folder or the whole class in one file, with the barême's comments if the teacher asks.
#include "sheets/return_copies.h"

#include <QDialog>

class Correction;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class Settings;

class ReturnCopiesDialog : public QDialog {
    Q_OBJECT
public:
    // `folder`: the folder proposed for one PDF per candidate.
    ReturnCopiesDialog(const QString& folder, QWidget* parent = nullptr);

    QRadioButton* per_candidate;
    QRadioButton* one_file;
    QLineEdit* folder;
    QCheckBox* comments;
};

// The progress's text after `done` pages of `total`.
QString return_progress_text(int done, int total, double seconds);
// What is told at the end: the files written where, the candidates without a scanned page.
QString return_summary_text(const sheets::ReturnSummary& summary, const sheets::ReturnOptions& options);

// The menu's whole work: the dialog, the PDF file for the class (through dialogs()), the writing
// behind a progress that can stop it, its outcome told. False when nothing was written.
bool return_marked_copies(Correction& correction, const Settings& settings, QWidget* parent);
