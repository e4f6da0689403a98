/*
 * Builds the clipboard texts of the analysis window from a marks table, a totals table and a
 * statistics block. Each builder writes its heading, then starts every candidate's line with a CR
 * LF, so no line ending follows the last line. Number cells go through a NumberTexts cache that
 * lives for one call, so each distinct value is formatted once. raw_marks_text also measures its
 * whole length first and reserves that room before writing.
 */
#include "clipboard_texts.h"

#include "bareme/mark_list.h"
#include "util/numbers.h"

#include <QHash>
#include <cstring>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Marks take few distinct values: each is written once, which keeps a copy of a large class fast.
class NumberTexts {
public:
    const QString& operator()(float value)
    {
        // Keyed by the float's bit pattern rather than by comparing floats: each distinct pattern,
        // 0 and -0 included, gets its own entry, and a value met once is never formatted again.
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        auto found = texts_.constFind(bits);
        if (found == texts_.constEnd())
            found = texts_.insert(bits, general_text(value));
        return *found;
    }

private:
    QHash<quint32, QString> texts_;
};

QString allowed_marks(const QString& mark_list, float min, float max)
{
    MarkList marks = empty_mark_list(0);
    // A list that is refused part-way still shows the marks accepted before the refusal.
    (void)parse_mark_list(mark_list, min, max, &marks);
    QString text;
    // The marks end at the first 0: neither it nor anything after it is written, and each mark
    // shown is followed by a blank, the last one too.
    for (const float mark : marks) {
        if (mark == 0)
            break;
        text += general_text(mark) + u' ';
    }
    return text;
}

} // namespace

QString raw_marks_text(const MarksTable& rows, const QStringList& mark_lists, float min, float max,
                       const QStringList& row_corrections)
{
    const bool grouped = !row_corrections.isEmpty();
    // Two heading lines: the field names, then "Barême" under the reference column followed by
    // each question's allowed marks; grouping shifts both lines right by one cell.
    QString text = (grouped ? QStringLiteral("Correction\t") : QString()) + rows.field_names.join(u'\t') + kCrLf
                   + (grouped ? QStringLiteral("\t") : QString()) + QStringLiteral("Barême");
    for (const QString& list : mark_lists)
        text += u'\t' + allowed_marks(list, min, max);
    // Each candidate line begins with its own CR LF, so this one and the first candidate's leave
    // the empty line, and nothing trails the last line.
    text += kCrLf;
    NumberTexts number_text;
    // Measured first, then written once into its exact room: a text of 100,000 candidates
    // never grows by copies of itself.
    qsizetype length = text.size();
    for (int k = 0; k < rows.row_count(); ++k) {
        // Per row: CR LF, the reference, one TAB per number and, when grouped, the correction's
        // name and its TAB; e.g. "C1" with numbers 12, null and 7,5 takes 2 + 2 + 3 + 2 + 3 = 12
        // characters.
        length += kCrLf.size() + rows.reference(k).size() + rows.number_count();
        // When grouped, row_corrections needs an entry for every row, since it is indexed with
        // operator[].
        if (grouped)
            length += row_corrections[k].size() + 1;
        const float* numbers = rows.numbers(k);
        for (int f = 0; f < rows.number_count(); ++f)
            if (!is_null_number(numbers[f]))
                length += number_text(numbers[f]).size();
    }
    text.reserve(length);
    for (int k = 0; k < rows.row_count(); ++k) {
        text += kCrLf;
        if (grouped) {
            text += row_corrections[k];
            text += u'\t';
        }
        text += rows.reference(k);
        const float* numbers = rows.numbers(k);
        for (int f = 0; f < rows.number_count(); ++f) {
            text += u'\t';
            // A null number leaves its cell empty, but its TAB is still written, so the columns
            // stay aligned.
            if (!is_null_number(numbers[f]))
                text += number_text(numbers[f]);
        }
    }
    return text;
}

QString totals_text(const Totals& totals, const QStringList& row_corrections)
{
    const bool grouped = !row_corrections.isEmpty();
    QString text = (grouped ? QStringLiteral("Correction\t") : QString()) + QStringLiteral("Référence");
    for (int n = 1; n <= totals.nbSousTotaux; ++n)
        text += QStringLiteral("\tSous-total") + QString::number(n);
    text += QStringLiteral("\tMinoration\tTotal");
    NumberTexts number_text;
    for (int k = 0; k < totals.nbCandidats(); ++k) {
        text += kCrLf;
        if (grouped)
            text += row_corrections.value(k) + u'\t';
        text += totals.CandRefs[k];
        // Every column's value for candidate k is written, with no null check, one cell per column
        // of Totaux.
        for (const QVector<float>& column : totals.Totaux)
            text += u'\t' + number_text(column[k]);
    }
    return text;
}

QString stats_block(const Stats& stats)
{
    const std::pair<const char*, float> lines[] = {
        {"Moyenne", stats.Moyenne}, {"Ecart-type", stats.EcartType}, {"Minimum", stats.NoteMini}, {"Maximum", stats.NoteMaxi}};
    QString text;
    for (const auto& [name, value] : lines)
        text += QLatin1String(name) + u'\t' + general_text(value) + kCrLf;
    // The extra CR LF after the four lines is the block's closing empty line.
    return text + kCrLf;
}
