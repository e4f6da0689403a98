/*
 * Builds the lines of the text export. Non-null cells are followed by ';', number cells are padded
 * with blanks, and the last field closes the line with no ';' after it.
 */
#include "export_text.h"

#include "util/numbers.h"
#include "util/text_lines.h"

namespace {


QString number_cell(const QVariant& value)
{
    const float number = value.toFloat();
    // A negative number gets no leading blank, so its minus sign takes the place of that blank.
    // The value goes through float first.
    return (number < 0 ? QString() : QStringLiteral(" ")) + general_text(number) + u' ';
}

bool is_number(const QVariant& value)
{
    const int type = value.typeId();
    // Only these four types are padded as numbers. Any other type, such as a string of digits, is
    // written through toString as it is.
    return type == QMetaType::Float || type == QMetaType::Double || type == QMetaType::Int
           || type == QMetaType::LongLong;
}

} // namespace

QString export_header(const QStringList& field_names) { return field_names.join(u';') + kCrLf; }

QString export_line(const QVector<QVariant>& fields)
{
    QString line;
    // Every field but the last.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        const QVariant& value = fields[i];
        if (value.isNull())
            line += QStringLiteral(" ;");
        else
            line += (is_number(value) ? number_cell(value) : value.toString()) + u';';
    }
    if (!fields.isEmpty()) {
        const QVariant& last = fields.last();
        // The last field is always formatted as a number when it is not Null, whatever its type.
        line += last.isNull() ? QStringLiteral("Null") : number_cell(last);
    }
    return line + kCrLf;
}
