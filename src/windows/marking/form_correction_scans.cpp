// The candidates' own scanned pages in the question picture: which page of which copy a question
// is cut from, and the whole page shown on demand.
#include "form_correction.h"

#include "question_picture.h"
#include "scan/sheet_layout.h"
#include "sheets/sheet_paper.h"
#include "sheets/subject_pages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

void Form_correction::add_scan_entries()
{
    menu_affichage_menu = menuBar()->addMenu(QStringLiteral("&Affichage"));
    whole_page_action_ = menu_affichage_menu->addAction(QStringLiteral("&Page entière"));
    whole_page_action_->setShortcut(QKeySequence(QStringLiteral("Alt+P")));
    connect(whole_page_action_, &QAction::triggered, this, [this] {
        if (Picture_question->show_whole_page())
            back_action_->setEnabled(true);
    });
    // Escape goes back to the question; it means nothing else in this window. In the menu beside
    // the whole page, so the way back is seen.
    back_action_ = menu_affichage_menu->addAction(QStringLiteral("&Retour à la question"));
    back_action_->setShortcut(QKeySequence(Qt::Key_Escape));
    back_action_->setEnabled(false);
    connect(back_action_, &QAction::triggered, this, [this] {
        Picture_question->leave_whole_page();
        back_action_->setEnabled(false);
    });
}

// Read when a correction opens and after an import; an exam without filed pages shows its
// subject as before, without a caption.
void Form_correction::load_scans()
{
    Picture_question->set_scans({}, {});
    if (!correction_)
        return;
    const Result<SheetSetup> setup = correction_->sheet_setup();
    const Result<QVector<PrintedCopy>> copies = correction_->printed_copies();
    const Result<QVector<ScannedPage>> pages = correction_->scanned_pages();
    const Result<QStringList> sheet = sheets::sheet_pages(*correction_);
    if (!setup || !copies || !pages || !sheet)
        return; // the subject stays shown: nothing is lost
    auto scans = std::make_shared<const ScannedCopies>(*copies, *pages);
    if (scans->empty())
        return;
    const QSizeF paper = sheets::paper_size(setup->paper).sizePoints();
    Picture_question->set_scans(
        // Reads nothing of the correction: it runs while a mark is being stored.
        [scans, paper, names = *sheet](const BaremeQuestion& question, QSize subject, qint64 copy) -> std::optional<ScannedSource> {
            const int page = sheets::sheet_page_of(names, question.FichierGraphique);
            const ScannedPage* filed = scans->page_of(copy, page);
            if (page == 0 || !filed)
                return std::nullopt;
            if (!filed->unreadable.isEmpty())
                return ScannedSource{filed->id, {}, {}, paper, filed->unreadable};
            const QTransform placed = scan::sheet_layout(paper, subject, page).subject_to_sheet;
            const Affine subject_to_sheet{placed.m11(), placed.m12(), placed.m21(), placed.m22(), placed.dx(), placed.dy()};
            const std::optional<Affine> to_scan = subject_to_scan(subject_to_sheet, filed->transform);
            if (!to_scan)
                return ScannedSource{filed->id, {}, {}, paper, QStringLiteral("La transformation de la page ne s'inverse pas.")};
            return ScannedSource{filed->id, *to_scan, filed->transform, paper, {}};
        },
        [this](qint64 id) { return correction_ ? correction_->scanned_page_bytes(id) : Result<QByteArray>(QByteArray()); });
}
