#pragma once
// "Fichier ▸ Pages non reconnues...": the scanned pages the codes did not file (unrecognised, or
// a double of a copy's page) as thumbnails, those filed under "Classées" (a page filed from one
// code only is "signalée") and those set aside under "Écartées". The teacher picks one, sees it
// large, and files it as a copy printed and a page of the sheet, placed by the outer corners of
// its three codes clicked on it or taken upright as scanned, or sets it aside; a filed page moves
// to another copy or page with its placement. Nothing is deleted.
#include "exam/exam_pages.h"
#include "sheets/subject_pages.h"

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QVector>
#include <array>
#include <optional>

class Correction;
class PageCornerView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

class UnrecognisedPagesDialog : public QDialog {
    Q_OBJECT
public:
    UnrecognisedPagesDialog(Correction& correction, QSizeF paper, QWidget* parent = nullptr);

    QListWidget* waiting;   // unrecognised pages and doubles
    QListWidget* filed;     // "Classées"
    QListWidget* discarded; // "Écartées"
    PageCornerView* page_view;
    QLabel* instruction;
    QRadioButton* as_read; // a double only: where its codes placed it
    QRadioButton* by_corners;
    QRadioButton* upright;
    QSpinBox* copy_number;
    QSpinBox* page_number;
    QPushButton* file_button;
    QPushButton* discard_button;
    QPushButton* restart_button;

private:
    void load_pages();
    void choose(QListWidgetItem* item);
    void corner_clicked(QPointF at);
    void restart_corners();
    void show_instruction();
    void file_page();
    void move_page(int copy, int page);
    void discard_page();
    // The page's transform as chosen; nothing, the teacher told why, when it cannot be made.
    std::optional<std::array<double, 6>> placement();
    // Whether filing there may go on: a page filed there already is replaced only on the teacher's word.
    bool may_replace(int copy, int page);
    void done_with_page();
    void offer_read_place(bool offered);
    Result<QImage> page_image(const ScannedPage& page) const;

    Correction& correction_;
    QSizeF paper_;
    QVector<ScannedPage> pages_;
    sheets::FilingTargets targets_;
    std::optional<ScannedPage> chosen_;
    QVector<QPointF> corners_;
};

// The menu's work: the dialog over the correction's pages, on the exam's paper. False, the
// reason shown, when the pages cannot be read.
bool show_unrecognised_pages(Correction& correction, QWidget* parent);
