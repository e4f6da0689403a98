#pragma once
// Placing the analysis window's controls at their original places (in twips), and the pages made
// of a grid and a chart.
#include "windows/common/widgets_util.h"
#include "util/numbers.h"

#include <QWidget>
#include <tuple>

class QGroupBox;
class QLabel;
class QSplitter;
class QTableView;

// At least as large as its text needs in this font, whatever the original layout gave it.
template <class W>
W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), max_of(twips(width), widget->sizeHint().width()),
                        max_of(twips(height), widget->sizeHint().height()));
    return widget;
}

// A page of a note on top, then a grid and a chart in a splitter the teacher can move (neither is
// ever folded away): its frame, its note and its splitter, which takes the grid and the chart.
std::tuple<QGroupBox*, QLabel*, QSplitter*> build_splitter_page(const QString& title, Qt::Orientation orientation,
                                                                 QWidget* parent);
// The grid of such a page: read only, no row numbers, dark lines.
void style_page_grid(QTableView* grid);
// The note as tall as its text, the splitter in the rest of the frame.
void layout_splitter_page(QLabel* note, QSplitter* splitter, int width, int height);
