/*
 * Builds the pages that pair a grid with a chart: a group box holds a note label and a splitter,
 * and layout_splitter_page places them by the frame's size with a margin given in twips.
 */
#include "form_layout.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>

namespace {

constexpr int kMargin = 80; // twips

} // namespace

std::tuple<QGroupBox*, QLabel*, QSplitter*> build_splitter_page(const QString& title, Qt::Orientation orientation,
                                                                 QWidget* parent)
{
    auto* frame = new QGroupBox(title, parent);
    auto* note = new QLabel(frame);
    note->move(twips(240), twips(240));
    auto* splitter = new QSplitter(orientation, frame);
    splitter->setChildrenCollapsible(false);
    return {frame, note, splitter};
}

void style_page_grid(QTableView* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #404040; }"));
}

void layout_splitter_page(QLabel* note, QSplitter* splitter, int width, int height)
{
    const int margin = twips(kMargin);
    // The note is sized to its text first, so the splitter starts just below however many lines it
    // has.
    note->adjustSize();
    const int top = note->geometry().bottom() + 1 + margin;
    // A frame too small for the margins gets a zero size rather than a negative one; the bottom
    // keeps twice the margin.
    splitter->setGeometry(margin, top, max_of(width - 2 * margin, 0), max_of(height - top - 2 * margin, 0));
}
