#pragma once
// Windows-1252 text, as the barême files are written: identity for 0x00-0x7F and 0xA0-0xFF,
// a table for 0x80-0x9F (five of those bytes are undefined).
#include <QByteArray>
#include <QString>
#include <optional>

// Empty when the bytes hold an undefined code.
std::optional<QString> decode_cp1252(const QByteArray& bytes);
// Empty when the text holds a character that Windows-1252 cannot represent.
std::optional<QByteArray> encode_cp1252(const QString& text);
