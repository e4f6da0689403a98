/*
 * Lets the teacher file scanned pages by hand. load_pages reads the pages and the filing targets,
 * then lists each page by state. Unrecognised pages and doubles go in waiting, the others in filed
 * or discarded, and each item holds its index in pages_. Choosing an item shows its image and
 * keeps a copy in chosen_. The teacher sets a placement (as read, three clicked corners, or
 * upright) and a copy and page. file_page, move_page and discard_page change the correction, then
 * load_pages reads everything again and clears the choice. show_instruction alone sets the enabled
 * buttons and the instruction from chosen_, the radio buttons and corners_.
 */
#include "unrecognised_pages_dialog.h"

#include "correction/correction.h"
#include "page_corner_view.h"
#include "scan/page_placement.h"
#include "scan/scan_source.h"
#include "sheets/sheet_paper.h"
#include "util/numbers.h"
#include "util/user_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Pages non reconnues");
constexpr QSize kThumbnail(96, 136);
constexpr int kControlsWidth = 250;
// Two thumbnails side by side and room for a scroll bar: three lists share the height.
constexpr int kListsWidth = 2 * (kThumbnail.width() + 24 + 2 * 4) + 30;

// One name per corner click, in the order the clicks are asked for; show_instruction indexes it by
// the number of corners already clicked.
const char* const kCornerNames[] = {"en haut à droite", "en bas à gauche", "en bas à droite"};

QString page_caption(const ScannedPage& page)
{
    // Each caption names the source file and the page within it.
    const QString where = QStringLiteral("%1, p. %2").arg(page.source).arg(page.source_index);
    switch (page.state) {
    case PageState::kDouble:
        return where + QStringLiteral("\ndoublon : copie %1, page %2").arg(page.copy).arg(page.page);
    case PageState::kDiscarded:
        return where + QStringLiteral("\nécartée");
    case PageState::kFiled:
        // A filed page puts its copy and page first, then its source on the next line.
        return QStringLiteral("copie %1, page %2").arg(page.copy).arg(page.page)
               + (page.flagged ? QStringLiteral(" : signalée, un seul code lu\n") : QStringLiteral("\n")) + where;
    // Any other state is shown as not recognised.
    default:
        return where + QStringLiteral("\nnon reconnue");
    }
}

QListWidget* thumbnail_list()
{
    auto* list = new QListWidget;
    list->setViewMode(QListView::IconMode);
    list->setIconSize(kThumbnail);
    // Cells of one size: a caption wrapped over three lines never lays one thumbnail over another.
    list->setGridSize(kThumbnail + QSize(24, 3 * list->fontMetrics().lineSpacing() + 12));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    list->setSpacing(4);
    return list;
}

QIcon thumbnail(const Result<QImage>& page)
{
    // A page that cannot be read gets an empty icon and is still listed.
    if (!page)
        return {};
    return QIcon(QPixmap::fromImage(page->scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

UnrecognisedPagesDialog::UnrecognisedPagesDialog(Correction& correction, QSizeF paper, QWidget* parent)
    : QDialog(parent), correction_(correction), paper_(paper)
{
    setWindowTitle(kTitle);
    waiting = thumbnail_list();
    filed = thumbnail_list();
    discarded = thumbnail_list();
    page_view = new PageCornerView;
    instruction = new QLabel;
    instruction->setWordWrap(true);
    // The instruction keeps a height of three lines, so a longer text never pushes the controls
    // down.
    instruction->setFixedHeight(3 * instruction->fontMetrics().lineSpacing());
    instruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    as_read = new QRadioButton(QStringLiteral("Placée comme &lue par ses codes"));
    // The as-read choice is enabled only for a chosen double, through offer_read_place.
    as_read->setEnabled(false);
    by_corners = new QRadioButton(QStringLiteral("Placée par les &trois coins cliqués"));
    upright = new QRadioButton(QStringLiteral("Prise &droite, sans échelle"));
    by_corners->setChecked(true);
    copy_number = new QSpinBox;
    page_number = new QSpinBox;
    file_button = new QPushButton(QStringLiteral("&Classer"));
    discard_button = new QPushButton(QStringLiteral("Écart&er"));
    restart_button = new QPushButton(QStringLiteral("&Recommencer les coins"));

    auto* list_panel = new QWidget;
    list_panel->setFixedWidth(kListsWidth);
    auto* lists = new QVBoxLayout(list_panel);
    lists->setContentsMargins({});
    lists->addWidget(new QLabel(QStringLiteral("Non reconnues et doublons :")));
    // The lists share the height in the ratio 3 : 2 : 1.
    lists->addWidget(waiting, 3);
    lists->addWidget(new QLabel(QStringLiteral("Classées :")));
    lists->addWidget(filed, 2);
    lists->addWidget(new QLabel(QStringLiteral("Écartées :")));
    lists->addWidget(discarded, 1);

    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Co&pie :"), copy_number);
    numbers->addRow(QStringLiteral("P&age :"), page_number);
    // Side panels of fixed size: a changing instruction or list never moves the page under the pointer.
    auto* control_panel = new QWidget;
    control_panel->setFixedWidth(kControlsWidth);
    auto* controls = new QVBoxLayout(control_panel);
    controls->setContentsMargins({});
    controls->addWidget(instruction);
    controls->addWidget(as_read);
    controls->addWidget(by_corners);
    controls->addWidget(upright);
    controls->addWidget(restart_button);
    controls->addLayout(numbers);
    controls->addWidget(file_button);
    controls->addWidget(discard_button);
    controls->addStretch();
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    controls->addWidget(close);

    auto* row = new QHBoxLayout(this);
    row->addWidget(list_panel);
    row->addWidget(page_view, 1);
    row->addWidget(control_panel);

    connect(waiting, &QListWidget::itemClicked, this, &UnrecognisedPagesDialog::choose);
    connect(filed, &QListWidget::itemClicked, this, &UnrecognisedPagesDialog::choose);
    connect(discarded, &QListWidget::itemClicked, this, &UnrecognisedPagesDialog::choose);
    connect(page_view, &PageCornerView::clicked, this, &UnrecognisedPagesDialog::corner_clicked);
    connect(restart_button, &QPushButton::clicked, this, &UnrecognisedPagesDialog::restart_corners);
    connect(by_corners, &QRadioButton::toggled, this, &UnrecognisedPagesDialog::show_instruction);
    connect(as_read, &QRadioButton::toggled, this, &UnrecognisedPagesDialog::show_instruction);
    connect(file_button, &QPushButton::clicked, this, &UnrecognisedPagesDialog::file_page);
    connect(discard_button, &QPushButton::clicked, this, &UnrecognisedPagesDialog::discard_page);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(1000, 680);
    // Pages are loaded once the widgets are connected, so the first instruction is shown through
    // the usual path.
    load_pages();
}

void UnrecognisedPagesDialog::load_pages()
{
    waiting->clear();
    filed->clear();
    discarded->clear();
    if (auto targets = sheets::filing_targets(correction_); !targets) {
        show_error(QStringLiteral("Lecture des copies imprimées impossible."), targets.error());
        // Without targets, both boxes fall back to the range 1 to 1.
        targets_ = {};
    } else {
        targets_ = std::move(targets).value();
    }
    // The boxes offer the copies printed and the pages of the sheet; filing checks the copy again.
    copy_number->setRange(targets_.copies.isEmpty() ? 1 : targets_.copies.first(),
                          targets_.copies.isEmpty() ? 1 : targets_.copies.last());
    page_number->setRange(1, max_of(targets_.pages, 1));
    // The pages are read again at every load, so pages_ and the lists always match and the indices
    // stored in the items stay valid.
    auto pages = correction_.scanned_pages();
    if (!pages) {
        show_error(QStringLiteral("Lecture des pages scannées impossible."), pages.error());
        pages_.clear();
    } else {
        pages_ = std::move(pages).value();
    }
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        const ScannedPage& page = pages_[i];
        auto* item = new QListWidgetItem(page_caption(page));
        // The item keeps the page's index in pages_, which choose() reads back.
        item->setData(Qt::UserRole, int(i));
        // Each page's bytes are read and decoded once here for its thumbnail, and again when it is
        // chosen.
        item->setIcon(thumbnail(page_image(page)));
        (page.state == PageState::kDiscarded ? discarded : page.state == PageState::kFiled ? filed : waiting)->addItem(item);
    }
    // A reload always clears the choice, the corners and the shown page.
    done_with_page();
}

Result<QImage> UnrecognisedPagesDialog::page_image(const ScannedPage& page) const
{
    auto bytes = correction_.scanned_page_bytes(page.id);
    if (!bytes)
        return bytes.error();
    // The stored bytes are decoded with the page's index in its source.
    return scan::decode_kept_page(*bytes, page.source_index);
}

void UnrecognisedPagesDialog::done_with_page()
{
    chosen_.reset();
    corners_.clear();
    page_view->set_page({});
    // As read is disabled again, and if it was checked, clicked corners become the choice.
    offer_read_place(false);
    show_instruction();
}

// A double's codes were read: the place they gave it is offered first, so no corner needs a click.
void UnrecognisedPagesDialog::offer_read_place(bool offered)
{
    as_read->setEnabled(offered);
    if (offered)
        as_read->setChecked(true);
    else if (as_read->isChecked())
        by_corners->setChecked(true);
}

void UnrecognisedPagesDialog::choose(QListWidgetItem* item)
{
    // Selections in the other two lists are cleared, so only one item shows as selected across the
    // three lists.
    for (QListWidget* list : {waiting, filed, discarded})
        if (list != item->listWidget())
            list->clearSelection();
    const ScannedPage& page = pages_[item->data(Qt::UserRole).toInt()];
    Result<QImage> image = page_image(page);
    // A page that cannot be shown is not chosen, and any earlier choice is cleared too.
    if (!image) {
        show_error(QStringLiteral("La page %1 ne peut pas être affichée.").arg(page_caption(page).section(u'\n', 0, 0)),
                   image.error());
        done_with_page();
        return;
    }
    // chosen_ holds a copy of the page, which stays usable until the next reload.
    chosen_ = page;
    corners_.clear();
    page_view->set_page(std::move(image).value());
    // A double already names its copy and page: filing it there is the usual answer.
    if (page.copy > 0 && page.page > 0) {
        copy_number->setValue(page.copy);
        page_number->setValue(page.page);
    }
    // Only a double has read codes to offer as its placement.
    offer_read_place(page.state == PageState::kDouble);
    show_instruction();
}

void UnrecognisedPagesDialog::corner_clicked(QPointF at)
{
    // Clicks are ignored without a chosen page, under another placement choice, or once every
    // corner has been clicked.
    if (!chosen_ || !by_corners->isChecked() || corners_.size() == scan::kCornerCount)
        return;
    corners_ << at;
    // The view numbers the marks in click order.
    page_view->set_marks(corners_);
    show_instruction();
}

void UnrecognisedPagesDialog::restart_corners()
{
    corners_.clear();
    page_view->set_marks({});
    show_instruction();
}

void UnrecognisedPagesDialog::show_instruction()
{
    const bool chosen = chosen_.has_value();
    file_button->setEnabled(chosen);
    // A filed page can only move to another copy and page with its placement unchanged. The
    // placement choices are therefore disabled, and it cannot be discarded from here.
    const bool moving = chosen && chosen_->state == PageState::kFiled;
    // A page already discarded cannot be discarded again.
    discard_button->setEnabled(chosen && !moving && chosen_->state != PageState::kDiscarded);
    by_corners->setEnabled(!moving);
    upright->setEnabled(!moving);
    restart_button->setEnabled(chosen && !moving && by_corners->isChecked() && !corners_.isEmpty());
    if (!chosen)
        instruction->setText(waiting->count() + filed->count() + discarded->count() == 0
                                 ? QStringLiteral("Aucune page à classer.")
                                 : QStringLiteral("Choisissez une page à gauche."));
    else if (moving)
        instruction->setText(QStringLiteral("Cette page est classée : choisissez la copie et la page où la déplacer, "
                                            "puis « Classer ». Elle garde sa position."));
    else if (as_read->isChecked())
        instruction->setText(QStringLiteral("La page sera placée comme ses codes l'ont lue : choisissez la copie et la "
                                            "page, puis « Classer »."));
    else if (!by_corners->isChecked())
        instruction->setText(QStringLiteral("La page sera prise droite, sans échelle : choisissez la copie et la page, "
                                            "puis « Classer »."));
    else if (corners_.size() < scan::kCornerCount)
        instruction->setText(QStringLiteral("Cliquez sur la page le coin extérieur du code %1 (%2/3).")
                                 .arg(QString::fromUtf8(kCornerNames[corners_.size()]))
                                 .arg(corners_.size() + 1));
    else
        instruction->setText(QStringLiteral("Les trois coins sont placés : choisissez la copie et la page, puis « Classer »."));
}

std::optional<std::array<double, 6>> UnrecognisedPagesDialog::placement()
{
    // As read reuses the transform stored with the double.
    if (as_read->isChecked() && chosen_)
        return chosen_->transform;
    // Upright builds its transform only from the image size and the paper size in points.
    if (upright->isChecked())
        return scan::stored_transform(scan::upright_transform(page_view->page().size(), paper_));
    if (corners_.size() < scan::kCornerCount) {
        warn(QStringLiteral("Cliquez d'abord les coins extérieurs des trois codes de la page (en haut à droite, en bas à "
                            "gauche, en bas à droite), ou choisissez de la prendre droite, sans échelle."));
        return std::nullopt;
    }
    // The first three clicked corners are passed as a fixed-size span. No transform comes back
    // when they are aligned, as the next warning says.
    const auto transform = scan::transform_from_corners(std::span<const QPointF, scan::kCornerCount>(corners_.data(), 3), paper_);
    if (!transform) {
        warn(QStringLiteral("Les trois coins cliqués sont alignés : recommencez-les."));
        return std::nullopt;
    }
    return scan::stored_transform(*transform);
}

bool UnrecognisedPagesDialog::may_replace(int copy, int page)
{
    // A place is taken when a page in pages_ is already filed at that copy and page.
    const bool taken = std::any_of(pages_.cbegin(), pages_.cend(), [&](const ScannedPage& kept) {
        return kept.state == PageState::kFiled && kept.copy == copy && kept.page == page;
    });
    if (!taken)
        return true;
    UserDialogs::Message question{
        QStringLiteral("La copie %1 a déjà sa page %2. La remplacer par celle-ci ? L'autre restera listée parmi les doublons.")
            .arg(copy)
            .arg(page),
        UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo, kTitle, UserDialogs::Answer::No};
    return dialogs().ask(question) == UserDialogs::Answer::Yes;
}

void UnrecognisedPagesDialog::file_page()
{
    if (!chosen_)
        return;
    const int copy = copy_number->value(), page = page_number->value();
    // The copy and page are checked against the targets before any move or filing.
    if (const QString fault = targets_.fault(copy, page); !fault.isEmpty()) {
        warn(fault);
        return;
    }
    // A filed page only moves, and keeps its placement.
    if (chosen_->state == PageState::kFiled) {
        move_page(copy, page);
        return;
    }
    const auto transform = placement();
    // The placement comes first, so no question about replacing is asked while corners are still
    // missing. Either step may stop the filing after telling the teacher why.
    if (!transform || !may_replace(copy, page))
        return;
    if (Status filed = correction_.file_scanned_page(chosen_->id, copy, page, *transform); !filed) {
        show_error(QStringLiteral("La page n'a pas été classée."), filed.error());
        return;
    }
    // After a change, everything is read again, so the lists and pages_ show the new state.
    load_pages();
}

void UnrecognisedPagesDialog::move_page(int copy, int page)
{
    // Moving to the page's own place does nothing. Without this test, the page itself would count
    // as taking the place and the question would be asked.
    if ((chosen_->copy == copy && chosen_->page == page) || !may_replace(copy, page))
        return;
    if (Status moved = correction_.move_scanned_page(chosen_->id, copy, page); !moved) {
        show_error(QStringLiteral("La page n'a pas été déplacée."), moved.error());
        return;
    }
    load_pages();
}

void UnrecognisedPagesDialog::discard_page()
{
    if (!chosen_)
        return;
    // Discarding is stopped when the correction reports an error, and the lists are then left as
    // they were.
    if (Status set_aside = correction_.discard_scanned_page(chosen_->id); !set_aside) {
        show_error(QStringLiteral("La page n'a pas été écartée."), set_aside.error());
        return;
    }
    load_pages();
}

bool show_unrecognised_pages(Correction& correction, QWidget* parent)
{
    auto setup = correction.sheet_setup();
    if (!setup) {
        show_error(QStringLiteral("Lecture des pages scannées impossible."), setup.error());
        return false;
    }
    // The paper named in the sheet setup gives its size in points, for the corner and upright
    // transforms.
    UnrecognisedPagesDialog dialog(correction, sheets::paper_size(setup->paper).sizePoints(), parent);
    dialog.exec();
    // True whenever the dialog was shown, whatever was changed in it; false only when the sheet
    // setup cannot be read.
    return true;
}
