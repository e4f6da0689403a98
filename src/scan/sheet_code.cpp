/*
 * Turns a SheetCode into its fixed 41-digit text and back. sheet_code_text checks the fields with
 * is_valid, writes each one zero-padded at its fixed width and appends the CRC-32 of those 31
 * digits. read_sheet_code reads the same offsets, refuses any non-digit, overflow, checksum
 * mismatch or out-of-range field, then checks the result with is_valid again, so only text that
 * sheet_code_text could have written comes back as a code.
 */
#include "scan/sheet_code.h"

#include <array>

namespace scan {

namespace {

constexpr char kVersion = '1';
constexpr int kBodyLength = 31; // version, exam id, copy, page, page count, corner
constexpr int kTextLength = kBodyLength + 10;

// Built at compile time with one entry per byte value, each from eight shift-and-xor steps, so
// crc32 handles a whole byte per lookup.
constexpr std::array<uint32_t, 256> make_crc_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr auto kCrcTable = make_crc_table();

// rightJustified pads but never cuts, so each field fills exactly its width only because is_valid
// keeps it within that many digits (a CRC-32 needs at most 10).
QByteArray digits(uint64_t value, int width)
{
    return QByteArray::number(qulonglong(value)).rightJustified(width, '0');
}

// The unsigned number of a run of decimal digits; nothing past 2^64 - 1.
std::optional<uint64_t> number_of(const char* text, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const uint64_t digit = uint64_t(c - '0');
        // Checked before the multiply: for 18446744073709551616 the last step has value
        // 1844674407370955161 and digit 6, above (UINT64_MAX - 6) / 10, so it is refused, while
        // digit 5 passes.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

uint32_t crc32(const QByteArray& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = kCrcTable[(c ^ uint8_t(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool is_valid(const SheetCode& code)
{
    return code.exam_id != 0 && code.copy >= 1 && code.copy <= kMaxCopy && code.page_count >= 1
        && code.page_count <= kMaxPages && code.page >= 1 && code.page <= code.page_count
        && uint8_t(code.corner) < kCornerCount;
}

QByteArray sheet_code_text(const SheetCode& code)
{
    if (!is_valid(code))
        return {};
    QByteArray text(1, kVersion);
    text += digits(code.exam_id, 20);
    text += digits(uint64_t(code.copy), 5);
    text += digits(uint64_t(code.page), 2);
    text += digits(uint64_t(code.page_count), 2);
    text += digits(uint64_t(code.corner), 1);
    text += digits(crc32(text), 10);
    return text;
}

std::optional<SheetCode> read_sheet_code(const QByteArray& text)
{
    // The length test comes first so that every fixed offset read below lies inside the text.
    if (text.size() != kTextLength || text[0] != kVersion)
        return std::nullopt;
    const char* p = text.constData();
    const auto exam = number_of(p + 1, 20);
    const auto copy = number_of(p + 21, 5);
    const auto page = number_of(p + 26, 2);
    const auto count = number_of(p + 28, 2);
    const auto corner = number_of(p + 30, 1);
    const auto check = number_of(p + kBodyLength, 10);
    if (!exam || !copy || !page || !count || !corner || !check)
        return std::nullopt;
    // The corner is checked before the cast so that Corner never holds a number outside its three
    // values.
    if (*check != crc32(text.left(kBodyLength)) || *corner >= uint64_t(kCornerCount))
        return std::nullopt;
    SheetCode code{*exam, int(*copy), int(*page), int(*count), Corner(*corner)};
    if (!is_valid(code))
        return std::nullopt;
    return code;
}

} // namespace scan
