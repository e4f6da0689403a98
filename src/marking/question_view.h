#pragma once
// Where a question's area of the page is drawn in the picture box: scaled down to fit (never
// up) and centred, with the sub-question outline scaled alike.
#include <QRect>
#include <QSize>

#include "bareme/bareme_question.h"

struct QuestionView {
    QRect source;      // in the page image
    QRect destination; // in the picture box
    QRect box;         // sub-question outline in the picture box; null when there is none
    float scale = 1;
    // The part of the source that lies on the page, and where it goes in the picture box (the
    // rest of the destination is beyond the page).
    QRect on_page;
    QRect on_page_destination;
};

// The question rectangle in the page; the whole page when the rectangle was never drawn or has
// no width or height. Coordinates of a hand-edited file are kept within half the editor's bound,
// so that a width or height still fits an integer.
QRect question_source(const BaremeQuestion& question, QSize page);
QuestionView question_view(const BaremeQuestion& question, QSize page, QSize picture_box);
