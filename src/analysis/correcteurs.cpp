/*
 * Works out the Correcteurs page, where each group of copies and marks is compared with every
 * other group taken together. calc_correcteurs groups rows by the correction they come from.
 * calc_by_marker groups each mark by the login that wrote it and each copy by its sole author.
 * Both fill a Groups and hand it to compare_groups, which computes the totals once and calls
 * figures_of twice per line. correcteurs_cells and question_means_chart then turn the resulting
 * Marker lines into the page's grid and chart, formatting figures in the user's locale.
 */
#include "correcteurs.h"

#include "bareme/mark_list.h"
#include "analysis/statistics.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

QString quoted(const QString& text) { return QStringLiteral("« ") + text + QStringLiteral(" »"); }

const QString kUnknownMarker = QStringLiteral("(inconnu)");

// Which line each copy's figures and each mark go to; -1: none. `mark` empty: a mark goes where
// its copy goes.
struct Groups {
    // One entry per table row: the line that row's total goes to.
    QVector<int> copy;
    // calc_by_marker leaves -1 on null marks; calc_correcteurs leaves this vector empty.
    QVector<int> mark; // row × question
};

// A line's own copies and marks (`own`), or those of every other line (`!own`).
MarkerFigures figures_of(const MarksTable& rows, const QVector<float>& totals, const Groups& groups, int line, bool own)
{
    const int questions = rows.question_count();
    // Own means exactly this line; others means any other line but never -1, so copies and marks
    // that belong to no line count on neither side.
    const auto taken = [&](int group) { return own ? group == line : group >= 0 && group != line; };
    MarkerFigures figures;
    QVector<float> group;
    QVector<double> sums(questions, 0.0);
    QVector<int> given(questions, 0);
    for (int k = 0; k < rows.row_count(); ++k) {
        if (taken(groups.copy[k]))
            group << totals[k];
        const float* numbers = rows.numbers(k);
        for (int q = 0; q < questions; ++q)
            if (!is_null_number(numbers[q]) && taken(groups.mark.isEmpty() ? groups.copy[k] : groups.mark[k * questions + q])) {
                sums[q] += numbers[q];
                ++given[q];
            }
    }
    figures.copies = int(group.size());
    // Without a copy the four statistics stay none, yet question means can still come from marks
    // alone: in calc_by_marker a copy shared by two logins counts for no line, while its marks
    // count for each writer.
    if (!group.isEmpty()) {
        const Stats stats = calc_stats(group);
        figures.mean = stats.Moyenne;
        figures.deviation = stats.EcartType;
        figures.minimum = stats.NoteMini;
        figures.maximum = stats.NoteMaxi;
    }
    for (int q = 0; q < questions; ++q) {
        figures.marks += given[q];
        // E.g. marks 12 and 14 given to question q give a mean of 13; no mark gives none.
        figures.question_means << (given[q] ? std::optional<double>(sums[q] / given[q]) : std::nullopt);
    }
    return figures;
}

QVector<Marker> compare_groups(const MarksTable& rows, const QVector<bool>& section_ends, const Groups& groups,
                               const QStringList& names)
{
    // The totals are computed once for all rows and shared by every line's two passes.
    const QVector<float> totals = fill_totaux(rows, section_ends).totals();
    QVector<Marker> markers;
    for (int line = 0; line < names.size(); ++line)
        markers << Marker{names[line], figures_of(rows, totals, groups, line, true), figures_of(rows, totals, groups, line, false)};
    return markers;
}

QString decimals_text(double value, bool sign)
{
    // No "-0,00" for a difference that rounds to nothing.
    const double rounded = std::round(value * 100.0) / 100.0;
    // E.g. -0.004 rounds to -0.0, which equals 0 and is written as 0,00; 1.254 becomes 1,25.
    QString text = QLocale().toString(rounded == 0 ? 0.0 : rounded, 'f', 2);
    // Only a difference (sign true) that is still positive after rounding gets a '+'; a negative
    // one carries its own '-'.
    if (sign && rounded > 0)
        text.prepend(u'+');
    return text;
}

} // namespace

std::optional<QString> bareme_difference(const QString& name_a, const Bareme& a, const QString& name_b, const Bareme& b)
{
    const QString lead = QStringLiteral("Les corrections ") + name_a + QStringLiteral(" et ") + name_b
                         + QStringLiteral(" n'ont pas le même barême : ");
    // Questions are compared pairwise up to the shorter barême, and the first one that differs is
    // reported, its name checked before its marks.
    const int common = std::min(a.count(), b.count());
    for (int q = 0; q < common; ++q) {
        const BaremeQuestion qa = a.get(q), qb = b.get(q);
        const QString which = QStringLiteral("la question ") + QString::number(q + 1);
        if (qa.Etiquette != qb.Etiquette)
            return lead + which + QStringLiteral(" s'appelle ") + quoted(qa.Etiquette) + QStringLiteral(" dans ") + name_a
                   + QStringLiteral(" et ") + quoted(qb.Etiquette) + QStringLiteral(" dans ") + name_b + u'.';
        if (!same_marks(qa.Valeur, qb.Valeur))
            return lead + which + u' ' + quoted(qa.Etiquette) + QStringLiteral(" a la liste de notes ") + quoted(qa.Valeur)
                   + QStringLiteral(" dans ") + name_a + QStringLiteral(" et ") + quoted(qb.Valeur) + QStringLiteral(" dans ")
                   + name_b + u'.';
    }
    // A count difference is reported only when every common question matches; e.g. 3 matching
    // questions against 4 gives "… a 3 questions, … en a 4."
    if (a.count() != b.count())
        return lead + name_a + QStringLiteral(" a ") + QString::number(a.count()) + QStringLiteral(" questions, ") + name_b
               + QStringLiteral(" en a ") + QString::number(b.count()) + u'.';
    return std::nullopt;
}

QVector<Marker> calc_correcteurs(const MarksTable& rows, const QVector<bool>& section_ends, const QVector<int>& starts,
                                 const QStringList& names)
{
    Groups groups;
    QStringList lines;
    for (int c = 0; c + 1 < starts.size(); ++c) {
        groups.copy.insert(groups.copy.size(), starts[c + 1] - starts[c], c);
        // A missing name becomes an empty one.
        lines << names.value(c);
    }
    return compare_groups(rows, section_ends, groups, lines);
}

QVector<Marker> calc_by_marker(const MarksTable& rows, const QVector<bool>& section_ends,
                               const std::function<QString(int row, int question)>& marker)
{
    const int questions = rows.question_count();
    // Logins numbered as first met, then put in order.
    QStringList met;
    QHash<QString, int> number;
    Groups groups;
    // Null marks keep -1 and so belong to no line.
    groups.mark.fill(-1, rows.row_count() * questions);
    for (int k = 0; k < rows.row_count(); ++k) {
        const float* numbers = rows.numbers(k);
        for (int q = 0; q < questions; ++q)
            if (!is_null_number(numbers[q])) {
                QString login = marker(k, q);
                // Every mark with no known author joins the single "(inconnu)" login.
                if (login.isEmpty())
                    login = kUnknownMarker;
                auto found = number.constFind(login);
                if (found == number.constEnd()) {
                    found = number.insert(login, int(met.size()));
                    met << login;
                }
                // This stores the first-met number for now; it is remapped to the sorted line
                // below.
                groups.mark[k * questions + q] = *found;
            }
    }
    QStringList names = met;
    // Sorted case-insensitively, with "(inconnu)" always last.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        if ((a == kUnknownMarker) != (b == kUnknownMarker))
            return b == kUnknownMarker;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QVector<int> line_of(met.size());
    // line_of maps a first-met number to its sorted line; indexOf matches exactly, so two logins
    // differing only in case keep separate lines.
    for (int i = 0; i < met.size(); ++i)
        line_of[i] = int(names.indexOf(met[i]));
    // A copy belongs to a line when that line wrote every one of its marks.
    groups.copy.fill(-1, rows.row_count());
    for (int k = 0; k < rows.row_count(); ++k) {
        int line = -1;
        for (int q = 0; q < questions; ++q) {
            int& group = groups.mark[k * questions + q];
            if (group < 0)
                continue;
            // Remaps the mark in place to its sorted line, which compare_groups relies on.
            group = line_of[group];
            line = line == -1 || line == group ? group : -2;
        }
        // -2 (mixed authors) and -1 (no mark) both leave the copy in no line.
        groups.copy[k] = std::max(line, -1);
    }
    return compare_groups(rows, section_ends, groups, names);
}

QString figure_text(std::optional<double> own, std::optional<double> others)
{
    if (!own)
        return QStringLiteral("—");
    QString text = decimals_text(*own, false);
    if (others)
        text += QStringLiteral(" (") + decimals_text(*own - *others, true) + u')';
    return text;
}

QVector<QStringList> correcteurs_cells(const QVector<Marker>& markers, const QStringList& question_names, Grouping grouping)
{
    const bool by_marker = grouping == Grouping::Marker;
    QStringList heading = {by_marker ? QStringLiteral("Correcteur") : QStringLiteral("Correction")};
    if (by_marker)
        heading << QStringLiteral("Notes");
    heading << QStringList{QStringLiteral("Copies"), QStringLiteral("Moyenne"), QStringLiteral("Écart type"),
                           QStringLiteral("Minimum"), QStringLiteral("Maximum")};
    for (const QString& name : question_names)
        heading << QStringLiteral("Moyenne ") + name;
    QVector<QStringList> cells = {heading};
    for (const Marker& m : markers) {
        QStringList line = {m.name};
        if (by_marker)
            line << QString::number(m.own.marks);
        line << QStringList{QString::number(m.own.copies), figure_text(m.own.mean, m.others.mean),
                            figure_text(m.own.deviation, m.others.deviation), figure_text(m.own.minimum, m.others.minimum),
                            figure_text(m.own.maximum, m.others.maximum)};
        for (int q = 0; q < question_names.size(); ++q)
            line << figure_text(m.own.question_means.value(q), m.others.question_means.value(q));
        cells << line;
    }
    return cells;
}

ChartTable question_means_chart(const QVector<Marker>& markers, const QStringList& question_names)
{
    ChartTable table = ChartTable::sized(int(markers.size()), int(question_names.size()));
    table.categories = question_names;
    for (int s = 0; s < markers.size(); ++s) {
        table.series[s] = markers[s].name;
        // A question with no mark in this line stays none in the chart.
        for (int q = 0; q < question_names.size(); ++q)
            table.values[s][q] = markers[s].own.question_means.value(q);
    }
    return table;
}

QString correcteurs_method_text()
{
    return QStringLiteral("Écart type calculé sur n copies (et non n − 1) ; dans le total d'une copie incomplète, les notes "
                          "manquantes comptent pour 0 ; la minoration est retirée du total.");
}
