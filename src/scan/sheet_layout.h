#pragma once
// Geometry of a printed answer sheet, in points (1/72 inch) from the page's top-left corner.
//
//   +--------------------------------------------+
//   | (staple)   [ Nom, prénom : ...  ]  [code 0] |   top band: the name box on page 1 only
//   |                                            |
//   |        the subject page, fitted            |
//   |        (aspect kept, centred)              |
//   |                                            |
//   | [code 1]  VOXA · exam · copie 17 · page 2/4  [code 2] |
//   +--------------------------------------------+
#include "scan/sheet_code.h"

#include <QLocale>
#include <QPageSize>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <array>

namespace scan {

// A code has 25 × 25 modules of 2 pt (0.71 mm: about 2.8 pixels at 100 dpi).
constexpr double kModule = 2;
constexpr double kCodeSide = 25 * kModule;
// From the paper's edge to a code (12.7 mm: room for a sheet fed a few degrees askew and some
// millimetres off, whose corners the scan cuts), and from a code to the subject (more than the
// 4-module quiet zone).
constexpr double kMargin = 36;
constexpr double kGap = 12;
// The top-left corner left free for the staple: the name box starts to the right of it.
constexpr double kStapleWidth = 84;

struct SheetLayout {
    QSizeF page;                                 // the paper
    std::array<QRectF, kCornerCount> codes;      // by Corner
    QRectF subject_area;                         // what the codes and bands leave
    QRectF subject;                              // the subject page image, fitted in the area
    QTransform subject_to_sheet;                 // subject image pixels → points
    QRectF name_box;                             // page 1 only; empty on the others
    QRectF footer;                               // between the two bottom codes
};

// The sheet for a paper in points and a subject page image of this many pixels.
SheetLayout sheet_layout(QSizeF paper, QSize subject_pixels, int page);
// A4, or Letter where the locale's country uses it.
QPageSize paper_for(const QLocale& locale);
// "VOXA · <exam name> · copie 17 · page 2/4"
QString footer_text(const QString& exam_name, int copy, int page, int page_count);
// The box's caption.
QString name_box_caption();

} // namespace scan
