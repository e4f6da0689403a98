#pragma once
// The "Correcteurs" page: several corrections of one barême compared, each against the others
// together (harmonisation between markers); or one correction's marks grouped by the teacher who
// wrote them, each against the other teachers together.
#include "bareme/bareme.h"
#include "exam/marks_table.h"
#include "chart/chart_table.h"

#include <functional>
#include <optional>

// The first difference between two barêmes (question count, a question's name, the marks its list
// gives) as a French sentence naming both corrections; none when they match.
std::optional<QString> bareme_difference(const QString& name_a, const Bareme& a, const QString& name_b, const Bareme& b);

// Figures of a group of copies: the total is the sum of the marks (Null counting nothing) less
// the penalty, as on the other pages; its deviation divides by n.
struct MarkerFigures {
    int marks = 0; // marks given, of every question
    int copies = 0;
    std::optional<double> mean, deviation, minimum, maximum; // none without a copy
    QVector<std::optional<double>> question_means;           // none when no copy has that mark
};

struct Marker {
    QString name;
    MarkerFigures own;
    MarkerFigures others; // every other group's copies and marks together
};

// What a line of the page stands for.
enum class Grouping { Correction, Marker };

// `starts`: the table's first row of each correction, then the row count.
QVector<Marker> calc_correcteurs(const MarksTable& rows, const QVector<bool>& section_ends, const QVector<int>& starts,
                                 const QStringList& names);

// One correction marked by several teachers: one line per login (sorted), then "(inconnu)" for
// the marks of no known author. `marker(row, question)` names who wrote a mark, "" when unknown.
// A line's copies are those whose every mark that login wrote, its question means those of the
// marks it wrote; the others are the copies of the other lines and every other mark.
QVector<Marker> calc_by_marker(const MarksTable& rows, const QVector<bool>& section_ends,
                               const std::function<QString(int row, int question)>& marker);

// "12,50 (+1,25)": the value with two decimals and its difference from the others'; "—"
// without a value, and no difference when the others have none.
QString figure_text(std::optional<double> own, std::optional<double> others);

// The page's grid: a heading line (Correction, Copies, Moyenne, Écart type, Minimum, Maximum,
// then "Moyenne <question>" for each), then one line per correction. By marker: Correcteur, then
// Notes (the marks written), then the same.
QVector<QStringList> correcteurs_cells(const QVector<Marker>& markers, const QStringList& question_names,
                                       Grouping grouping = Grouping::Correction);

// One category per question, one series per line: the question means.
ChartTable question_means_chart(const QVector<Marker>& markers, const QStringList& question_names);

// How the page's figures are worked out, in one line under its table.
QString correcteurs_method_text();
