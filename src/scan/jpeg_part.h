#pragma once
// A rectangle of a grey JPEG decoded alone: the rows above it are skipped (entropy-decoded only)
// and the columns beside it cropped, so a question's area costs a fraction of its page.
#include <QByteArray>
#include <QImage>
#include <QRect>

namespace scan {

// The part of `wanted` within the picture, as Format_Grayscale8, and in `got` where it lies
// (the columns may start a little left of `wanted`, at a block's edge). Null for anything but a
// one-channel baseline JPEG, or a damaged one (cut short, any warning of the decoder's, or a
// part larger than a page): the caller then decodes another way, unless `damaged` says the
// picture was such a JPEG, damaged, which no other decoder would show whole either.
QImage decode_grey_jpeg_part(const QByteArray& bytes, const QRect& wanted, QRect* got, bool* damaged = nullptr);

// True when a JPEG decodes to its end without a warning of the decoder (cut short, corrupt data).
// Decoded a row at a time, only its lightness where the colours allow it.
bool jpeg_whole(const uchar* bytes, qint64 size);

} // namespace scan
