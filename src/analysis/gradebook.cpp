/*
 * Builds the tab-separated gradebook copy and decides which rows count as absent.
 * candidates_with_scans feeds absent_rows, whose result gradebook_text takes as its `absent`
 * vector. gradebook_text first walks the class list, matching references without regard to case.
 * It then appends every row the list did not claim, in the same French collation that sort_french
 * applies to a plain list of references.
 */
#include "gradebook.h"

#include "totals.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

const QString kAbsent = QStringLiteral("Abs");

QCollator french_collator()
{
    // Numeric mode compares digit runs by value, so a reference ending in 2 sorts before one
    // ending in 10; references differing only in case keep their row order through the stable
    // sort.
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Row indices in French order of their references, ties in row order.
QVector<int> french_order(const MarksTable& rows, QVector<int> indices)
{
    const QCollator collator = french_collator();
    std::stable_sort(indices.begin(), indices.end(),
                     [&](int a, int b) { return collator.compare(rows.reference(a), rows.reference(b)) < 0; });
    return indices;
}

} // namespace

void sort_french(QStringList* references)
{
    const QCollator collator = french_collator();
    std::stable_sort(references->begin(), references->end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

QSet<qint64> candidates_with_scans(const QVector<PrintedCopy>& copies, const QVector<ScannedPage>& pages)
{
    // Copies with candidate 0 are left out, so their pages never mark anyone as scanned.
    QHash<int, qint64> candidate_of; // copy → candidate
    for (const PrintedCopy& copy : copies)
        if (copy.candidate != 0)
            candidate_of.insert(copy.copy, copy.candidate);
    QSet<qint64> scanned;
    for (const ScannedPage& page : pages)
        if ((page.state == PageState::kFiled || page.state == PageState::kDouble) && candidate_of.contains(page.copy))
            scanned.insert(candidate_of.value(page.copy));
    return scanned;
}

QVector<bool> absent_rows(const MarksTable& rows, const QSet<qint64>& scanned)
{
    QVector<bool> absent(rows.row_count(), false);
    for (int row = 0; row < rows.row_count(); ++row) {
        // A penalty of exactly 0, or no penalty, is not a mark; any question holding a value, even
        // 0, is.
        bool marked = rows.number(row, rows.penalty_field()).value_or(0) != 0;
        for (int field = 1; field <= rows.question_count() && !marked; ++field)
            marked = rows.number(row, field).has_value();
        absent[row] = !marked && !scanned.contains(rows.id(row));
    }
    return absent;
}

QString gradebook_text(const MarksTable& rows, const QVector<bool>& section_ends, float max, const MarkScale& scale,
                       const QStringList& class_list, const QVector<bool>& absent)
{
    const Totals totals = fill_totaux(rows, section_ends);
    const auto mark = [&](int row) {
        // absent.value returns false past the end, so the default empty vector marks no one
        // absent.
        if (absent.value(row))
            return kAbsent;
        if (!rows.complete(row))
            return scale.incomplete;
        const std::optional<ScaledMark> scaled = scale_mark(totals.totals()[row], max, scale);
        return scaled ? scaled->text(u',') : QString();
    };
    QHash<QString, QVector<int>> rows_of;
    // Walking backwards and prepending keeps each reference's rows in ascending order, so
    // found.front() is the earliest row.
    for (int row = rows.row_count() - 1; row >= 0; --row)
        rows_of[rows.reference(row).toCaseFolded()].prepend(row);
    QStringList lines;
    QVector<bool> written(rows.row_count(), false);
    QSet<QString> listed;
    for (const QString& pupil : class_list) {
        const QString key = pupil.toCaseFolded();
        if (listed.contains(key))
            continue;
        listed.insert(key);
        const QVector<int> found = rows_of.value(key);
        if (found.isEmpty()) {
            lines << pupil + u'\t' + kAbsent;
            continue;
        }
        // Only the first matching row goes under the list's name; later rows with the same
        // reference fall through to the others and still appear.
        written[found.front()] = true;
        lines << pupil + u'\t' + mark(found.front());
    }
    QVector<int> others;
    for (int row = 0; row < rows.row_count(); ++row)
        if (!written[row])
            others << row;
    // The blank separator appears only when both parts have lines; without a class list the output
    // is just the sorted rows.
    if (!others.isEmpty() && !lines.isEmpty())
        lines << QString();
    for (const int row : french_order(rows, others))
        lines << rows.reference(row) + u'\t' + mark(row);
    return lines.join(QStringLiteral("\r\n"));
}
