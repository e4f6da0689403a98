/*
 * Turns a section's records into the lines of a .brm and reads them back, driven by a
 * BrmSectionLayout. Writing emits the header, the count label and count, then for each record its
 * numbered line followed by a label line and a value line per field. Reading expects exactly that
 * sequence after the header, line by line, and reports any mismatch with the section name and the
 * reader's line number. Both sides share record_line and the quoting rules, so whatever
 * brm_section_lines writes, read_brm_section accepts.
 */
#include "bareme/brm_section.h"

#include "bareme/qcm_text.h"

namespace {

const QChar kQuote = u'"';

QString record_line(const BrmSectionLayout& layout, qsizetype index)
{
    // Records are numbered from 0, with two blanks after the label: "#QCM n° :  0".
    return layout.record_label + QStringLiteral("  ") + QString::number(index);
}

bool fits_between_quotes(const QString& text)
{
    // A quoted value has no escape, so a quote or a line break inside it could not be read back.
    return !text.contains(kQuote) && !text.contains(u'\r') && !text.contains(u'\n');
}

// The next line, which must be `expected` (blanks around it aside).
Status expect_line(BaremeFileReader& reader, const BrmSectionLayout& layout, const QString& expected)
{
    auto line = reader.next_line();
    if (!line)
        return line.status();
    // Only the blanks around the line are ignored; its text must match exactly.
    if (line->trimmed() != expected)
        return brm_section_error(layout, reader.line(), QStringLiteral("« %1 » attendu").arg(expected));
    return {};
}

Result<BrmValue> read_value(BaremeFileReader& reader, const BrmSectionLayout& layout, bool quoted)
{
    auto line = reader.next_line();
    if (!line)
        return line.status();
    BrmValue value{line->trimmed(), 0, reader.line()};
    if (quoted) {
        // The trimmed line must be a single quoted text: exactly two quotes, one at each end, so a
        // lone quote or a quote inside the text is refused.
        if (value.text.size() < 2 || !value.text.startsWith(kQuote) || !value.text.endsWith(kQuote)
            || value.text.count(kQuote) != 2)
            return brm_section_error(layout, value.line, QStringLiteral("un texte entre guillemets attendu"));
        value.text = value.text.mid(1, value.text.size() - 2);
        // A carriage return alone inside a line: the writer could not put it back.
        if (value.text.contains(u'\r'))
            return brm_section_error(layout, value.line, QStringLiteral("un texte sur une seule ligne attendu"));
        return value;
    }
    // An unquoted value must be a whole number as parse_whole reads it; its text is kept as
    // written.
    const auto number = parse_whole(value.text);
    if (!number)
        return brm_section_error(layout, value.line, QStringLiteral("un nombre entier attendu"));
    value.number = *number;
    return value;
}

} // namespace

Error brm_section_error(const BrmSectionLayout& layout, int line, const QString& why)
{
    return Error{file_error::kTypeMismatch,
                 QStringLiteral("Section « %1 » incorrecte à la ligne %2 : %3.").arg(layout.name).arg(line).arg(why), {}};
}

Result<QStringList> brm_section_lines(const BrmSectionLayout& layout, const QVector<QStringList>& records)
{
    // No records give no lines at all, not even a header with a count of 0.
    if (records.isEmpty())
        return QStringList{};
    QStringList lines{layout.header, layout.count_label, QString::number(records.size())};
    for (qsizetype i = 0; i < records.size(); ++i) {
        lines << record_line(layout, i);
        for (qsizetype f = 0; f < layout.fields.size(); ++f) {
            const QString& value = records[i].at(f);
            if (!layout.fields[f].quoted) {
                // A whole number is written as given, without quotes.
                lines << layout.fields[f].label << value;
                continue;
            }
            if (!fits_between_quotes(value))
                return Error{file_error::kBadCharacter,
                             QStringLiteral("Guillemet ou retour à la ligne interdit dans la section « %1 » : %2").arg(layout.name, value), {}};
            lines << layout.fields[f].label << kQuote + value + kQuote;
        }
    }
    return lines;
}

Result<QVector<BrmRecord>> read_brm_section(BaremeFileReader& reader, const BrmSectionLayout& layout)
{
    if (Status status = expect_line(reader, layout, layout.count_label); !status)
        return status;
    auto count = read_value(reader, layout, false);
    if (!count)
        return count.status();
    // A negative count is refused; a count of 0 gives an empty list.
    if (count->number < 0)
        return brm_section_error(layout, count->line, QStringLiteral("un nombre positif attendu"));
    QVector<BrmRecord> records;
    for (int32_t i = 0; i < count->number; ++i) {
        // Each record line must carry its own index, so records cannot be skipped or reordered.
        if (Status status = expect_line(reader, layout, record_line(layout, i)); !status)
            return status;
        BrmRecord record;
        for (const BrmField& field : layout.fields) {
            // Every field's label line must come, in the layout's order, before its value.
            if (Status status = expect_line(reader, layout, field.label); !status)
                return status;
            auto value = read_value(reader, layout, field.quoted);
            if (!value)
                return value.status();
            record << *value;
        }
        records << record;
    }
    return records;
}
