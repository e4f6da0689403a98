#pragma once
// Placing the analysis window's controls at their original places (in twips).
#include "windows/common/widgets_util.h"
#include "util/numbers.h"

#include <QWidget>

// At least as large as its text needs in this font, whatever the original layout gave it.
template <class W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), max_of(twips(width), widget->sizeHint().width()),
                        max_of(twips(height), widget->sizeHint().height()));
    return widget;
}
