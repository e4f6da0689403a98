#pragma once
// What one QR code of a printed answer sheet carries, and its text.
//
// The text is 41 decimal digits, so the code is written in QR's numeric mode and stays small
// (version 2, 25 × 25 modules, at error correction level Q):
//   "1"            format version
//   20 digits      exam id (unsigned 64-bit, zero-padded)
//   5 digits       copy, 1..99999
//   2 digits       page, 1..page count
//   2 digits       page count, 1..99
//   1 digit        corner: 0 top-right, 1 bottom-left, 2 bottom-right
//   10 digits      CRC-32 of the 31 digits before it (zero-padded)
// A text that is not exactly this is refused: a misread code never files a page elsewhere.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace scan {

// The three printed corners; the top-left one stays free for the staple.
enum class Corner : uint8_t { TopRight = 0, BottomLeft = 1, BottomRight = 2 };
constexpr int kCornerCount = 3;

constexpr int kMaxCopy = 99999;
constexpr int kMaxPages = 99;

struct SheetCode {
    uint64_t exam_id = 0; // never 0: drawn when the correction is made (exam_pages.h)
    int copy = 0;
    int page = 0;
    int page_count = 0;
    Corner corner = Corner::TopRight;
    bool operator==(const SheetCode&) const = default;
};

// CRC-32 (IEEE 802.3, the one of zip and PNG) of the bytes.
uint32_t crc32(const QByteArray& bytes);

// True when every field is in its range (see above).
bool is_valid(const SheetCode& code);
// The code's text; empty for a code that is not valid.
QByteArray sheet_code_text(const SheetCode& code);
// The code a text holds, or nothing for anything but a well-formed text with the right checksum.
std::optional<SheetCode> read_sheet_code(const QByteArray& text);

} // namespace scan
