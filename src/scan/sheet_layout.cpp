/*
 * Places the three codes in the paper's corners, the footer between the two bottom codes and, on
 * page 1, the name box to the right of the staple corner, then scales the subject image into the
 * space left, centred with its aspect kept. paper_for picks the paper from the locale's territory,
 * and the two text functions give the printed strings.
 */
#include "scan/sheet_layout.h"

#include <algorithm>

namespace scan {

SheetLayout sheet_layout(QSizeF paper, QSize subject_pixels, int page)
{
    SheetLayout layout;
    layout.page = paper;
    const double w = paper.width(), h = paper.height();
    const double right = w - kMargin - kCodeSide, bottom = h - kMargin - kCodeSide;
    layout.codes[size_t(Corner::TopRight)] = {right, kMargin, kCodeSide, kCodeSide};
    layout.codes[size_t(Corner::BottomLeft)] = {kMargin, bottom, kCodeSide, kCodeSide};
    layout.codes[size_t(Corner::BottomRight)] = {right, bottom, kCodeSide, kCodeSide};

    // band = 36 + 50 + 12 = 98 pt from the top and bottom edges; on A4 (about 595 × 842 pt) the
    // area is about 523 × 646 pt and the footer runs from x 98 to 497.
    const double band = kMargin + kCodeSide + kGap;
    layout.subject_area = {kMargin, band, w - 2 * kMargin, h - 2 * band};
    layout.footer = {band, bottom, right - kGap - band, kCodeSide};
    if (page == 1)
        layout.name_box = {kStapleWidth, kMargin, right - kGap - kStapleWidth, kCodeSide};

    // An empty size would divide by zero below; subject and subject_to_sheet then stay an empty
    // rectangle and the identity.
    if (subject_pixels.isEmpty())
        return layout;
    const QRectF& area = layout.subject_area;
    // The smaller ratio wins: a 1654 × 2339 pixel page in the A4 area gives min(0.316, 0.276) =
    // 0.276, so it fills the height and is centred across about 457 pt.
    const double scale = std::min(area.width() / subject_pixels.width(), area.height() / subject_pixels.height());
    const QSizeF fitted(subject_pixels.width() * scale, subject_pixels.height() * scale);
    const QPointF origin(area.left() + (area.width() - fitted.width()) / 2,
                         area.top() + (area.height() - fitted.height()) / 2);
    layout.subject = {origin, fitted};
    layout.subject_to_sheet = QTransform(scale, 0, 0, scale, origin.x(), origin.y());
    return layout;
}

QPageSize paper_for(const QLocale& locale)
{
    // The countries whose offices keep Letter paper.
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates, QLocale::Canada,  QLocale::Mexico,     QLocale::Philippines,
        QLocale::Chile,        QLocale::Colombia, QLocale::Venezuela, QLocale::PuertoRico,
        QLocale::Guatemala,    QLocale::Panama,  QLocale::CostaRica,  QLocale::DominicanRepublic,
    };
    const bool letter = std::find(std::begin(kLetter), std::end(kLetter), locale.territory()) != std::end(kLetter);
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

QString footer_text(const QString& exam_name, int copy, int page, int page_count)
{
    return QStringLiteral("VOXA · %1 · copie %2 · page %3/%4").arg(exam_name).arg(copy).arg(page).arg(page_count);
}

QString name_box_caption()
{
    return QStringLiteral("Nom, prénom :");
}

} // namespace scan
