#pragma once
// The text export of a correction: a header of field names, then one line per candidate,
// ";" between cells, CR LF at the end of every line.
#include <QStringList>
#include <QVariant>
#include <QVector>

QString export_header(const QStringList& field_names);
// One candidate's line: the reference as it is, numbers in the general form between blanks,
// " ;" for a Null cell; the last field (the penalty) ends the line, "Null" when Null.
QString export_line(const QVector<QVariant>& fields);
