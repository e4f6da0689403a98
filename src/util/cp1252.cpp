/*
 * Converts between Windows-1252 bytes and QString, one UTF-16 unit per byte. An unmappable input
 * yields an empty optional for the whole conversion rather than a substitute character.
 */
#include "cp1252.h"

namespace {

// 0x80-0x9F; 0 marks an undefined code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

} // namespace

std::optional<QString> decode_cp1252(const QByteArray& bytes)
{
    // The output has exactly one unit per byte; every slot is filled before return.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t code = byte;
        if (byte >= 0x80 && byte <= 0x9F) {
            code = kHigh[byte - 0x80];
            if (code == 0)
                return std::nullopt;
        }
        text[i] = QChar(code);
    }
    return text;
}

std::optional<QByteArray> encode_cp1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        // ASCII and 0xA0-0xFF map to the same byte value. Anything else is searched linearly in
        // kHigh and becomes 0x80 plus its index.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes[i] = char(code);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32 && found < 0; ++k)
            if (kHigh[k] == code && code != 0)
                found = k;
        // One character found nowhere fails the whole text. A character outside the Basic
        // Multilingual Plane arrives here as two surrogate units.
        if (found < 0)
            return std::nullopt;
        bytes[i] = char(0x80 + found);
    }
    return bytes;
}
