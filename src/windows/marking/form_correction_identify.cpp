// Naming the copies printed blank: the copy to identify shows the name box of its page 1, cut from
// its scan, above the candidate entry, and the reference typed renames its provisional candidate.
#include "form_correction.h"

#include "form_saisie_candidat.h"
#include "scan/name_box.h"
#include "sheets/sheet_paper.h"
#include "util/user_dialogs.h"

#include <QAction>
#include <QComboBox>

namespace {

// Wide enough to read a handwritten name; the box is about 410 × 50 points on A4.
constexpr double kNameBoxPixelsPerPoint = 1.4;

// The name box of a copy's page 1 as scanned; null when that page is not filed.
Result<QImage> copy_name_box(const Correction& correction, int copy)
{
    auto pages = correction.scanned_pages();
    if (!pages)
        return pages.status();
    const auto first = std::find_if(pages->cbegin(), pages->cend(), [copy](const ScannedPage& page) {
        return page.state == PageState::kFiled && page.copy == copy && page.page == 1;
    });
    if (first == pages->cend())
        return QImage();
    if (!first->unreadable.isEmpty())
        return Error{error_number::kInvalidPicture, first->unreadable, {}};
    auto setup = correction.sheet_setup();
    if (!setup)
        return setup.status();
    auto bytes = correction.scanned_page_bytes(first->id);
    if (!bytes)
        return bytes.status();
    const auto& m = first->transform;
    return scan::name_box_picture(QImage::fromData(*bytes), QTransform(m[0], m[1], m[2], m[3], m[4], m[5]),
                                  sheets::paper_size(setup->paper).sizePoints(), kNameBoxPixelsPerPoint);
}

} // namespace

void Form_correction::identify_copy()
{
    if (!correction_)
        return;
    const int copy = correction_->copy_to_identify(correction_->current_row());
    if (copy == 0) {
        warn(QStringLiteral("Cette copie a déjà son nom : elle a été imprimée pour ce candidat ou identifiée."));
        return;
    }
    if (const QString why = correction_->rights().candidates; !why.isEmpty()) {
        warn(why);
        return;
    }
    auto name_box = copy_name_box(*correction_, copy);
    if (!name_box)
        show_error(QStringLiteral("Le cadre du nom de la copie %1 n'a pas pu être lu.").arg(copy), name_box.error());
    rename_current(QStringLiteral("Identifier la copie %1").arg(copy), name_box ? *name_box : QImage());
}

// F3 goes first to the copies still to identify, then to those incomplete.
bool Form_correction::go_to_identify()
{
    const auto row = correction_->next_to_identify();
    if (!row)
        return false;
    show_position(*row, 0);
    identify_copy();
    return true;
}
