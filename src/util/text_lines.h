#pragma once
// Lines of the text files the program reads and writes (CR LF, as written on Windows).
#include <QByteArray>
#include <QString>
#include <QStringList>

inline const QString kCrLf = QStringLiteral("\r\n");

// Lines ending with CR, CR LF or LF; a last line without an end is kept.
QStringList split_lines(const QString& text);
// The text of a file written by hand: UTF-8 when the bytes are valid UTF-8 (a BOM is dropped),
// otherwise Windows-1252, the code page such files were written in on Windows.
QString decode_text_file(const QByteArray& bytes);
