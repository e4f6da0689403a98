/*
 * Turns a file's bytes into text, UTF-8 first, then Windows-1252, then Latin-1, and cuts text into
 * lines at any of the three line ends.
 */
#include "text_lines.h"

#include "cp1252.h"

#include <QStringDecoder>

QStringList split_lines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // A CR followed by LF is one line end, so "a\r\nb" gives "a" and "b" with no empty line
        // between them.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text ending in a line end adds no empty last line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString decode_text_file(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    // Windows-1252 leaves five bytes undefined; a file holding one is read as Latin-1.
    if (std::optional<QString> ansi = decode_cp1252(bytes))
        return *ansi;
    return QString::fromLatin1(bytes);
}
