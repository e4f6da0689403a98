#pragma once
// "Imprimer les copies-réponses": one copy per candidate of the correction (the reference printed
// in the name box) or a number of blank copies, numbered after those printed already.
#include <QDialog>

class Correction;
class QLabel;
class QRadioButton;
class QSpinBox;
class Settings;

// How the copies printed next are numbered.
struct CopyNumbers {
    int candidates = 0; // the correction's
    int reprinted = 0;  // of them, those printed before: they keep their copy's number
    int first_copy = 1; // the number the next new copy gets
};

class PrintCopiesDialog : public QDialog {
    Q_OBJECT
public:
    PrintCopiesDialog(const CopyNumbers& numbers, QWidget* parent = nullptr);

    // 0 for one copy per candidate; otherwise the number of blank copies.
    int blank_copies() const;

    QRadioButton* per_candidate;
    QRadioButton* blank;
    QSpinBox* blank_count;
    QLabel* numbering;

private:
    void show_numbering();

    CopyNumbers numbers_;
};

// "1 copie", "3 copies".
QString copies_text(int count);

// The menu's whole work: the dialog, the PDF file (through dialogs()), the printing behind a
// progress that can stop it, and its outcome told. False when nothing was printed.
bool print_answer_sheets(Correction& correction, const Settings& settings, QWidget* parent);
