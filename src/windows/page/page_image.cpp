#include "page_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <climits>

namespace {

using namespace page_image_error;

Error invalid(const QString& what) { return Error{kInvalidPicture, what, {}}; }

QByteArray sniff_format(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("GIF8"))
        return "gif";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    return {};
}

// What is read of a page before it is decoded: its first bytes (the header), its last ones (a
// JPEG's end marker) and its size. The pixels are decoded from the file itself.
struct Sniffed {
    QByteArray head;
    QByteArray tail;
    qint64 size = 0;
};

constexpr qint64 kHeadBytes = 256 * 1024; // room for a JPEG's EXIF and thumbnail before its frame header
constexpr qint64 kTailBytes = 1024;

Sniffed sniff(QIODevice& file)
{
    Sniffed sniffed;
    sniffed.size = file.size();
    sniffed.head = file.read(kHeadBytes);
    if (sniffed.size > kHeadBytes && file.seek(sniffed.size - kTailBytes))
        sniffed.tail = file.read(kTailBytes);
    else
        sniffed.tail = sniffed.head.right(kTailBytes);
    file.seek(0);
    return sniffed;
}

// A JPEG ends with its EOI marker; cameras and scanners sometimes add a few bytes after it.
bool jpeg_is_whole(const Sniffed& file) { return file.tail.contains("\xFF\xD9"); }

// An uncompressed BMP holds every row of pixels; a compressed one at least its declared size.
bool bmp_is_whole(const Sniffed& file)
{
    const QByteArray& data = file.head;
    if (data.size() < 54)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 declared = qFromLittleEndian<quint32>(bytes + 2);
    const quint32 offset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 header = qFromLittleEndian<quint32>(bytes + 14);
    if (header < 40)
        return declared <= file.size;
    const qint64 width = qFromLittleEndian<qint32>(bytes + 18);
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 22)));
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    if (compression != 0 && compression != 3)
        return declared == 0 || declared <= file.size;
    const qint64 row = ((width * bits + 31) / 32) * 4;
    // In double: declared sides near 2^31 overflow any integer product.
    return double(offset) + double(row) * double(height) <= double(file.size);
}

// A GIF ends with its trailer after the last block; each block is walked by its declared sizes,
// so a file cut anywhere runs out before the trailer.
bool gif_is_whole(const QByteArray& data)
{
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    auto colour_table = [b](qsizetype flags_at) { return b[flags_at] & 0x80 ? 3 * (2 << (b[flags_at] & 7)) : 0; };
    // Sub-blocks: a size byte, that many bytes, until a size of 0.
    auto skip_sub_blocks = [b, n](qsizetype i) {
        while (i < n && b[i] != 0)
            i += 1 + b[i];
        return i + 1;
    };
    if (n < 13)
        return false;
    qsizetype i = 13 + colour_table(10);
    while (i < n) {
        switch (b[i]) {
        case 0x3B: return true;
        case 0x21: i = skip_sub_blocks(i + 2); break;
        case 0x2C:
            if (i + 10 > n)
                return false;
            i += 10 + colour_table(i + 9);
            i = skip_sub_blocks(i + 1); // after the LZW code size
            break;
        default: return false;
        }
    }
    return false;
}

// A GIF's blocks are walked from its start to its trailer: its bytes are read for that, and
// let go before it is decoded from the file.
QByteArray whole_gif(QIODevice& file)
{
    QByteArray data = file.readAll();
    file.seek(0);
    return data;
}

// The size the file's header declares, read before any decoder allocates for it.
QSize declared_size(const QByteArray& data, const QByteArray& format)
{
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (format == "gif" && n >= 10)
        return {qFromLittleEndian<quint16>(b + 6), qFromLittleEndian<quint16>(b + 8)};
    if (format == "bmp" && n >= 26) {
        if (qFromLittleEndian<quint32>(b + 14) < 40)
            return {qFromLittleEndian<quint16>(b + 18), qFromLittleEndian<quint16>(b + 20)};
        return {qFromLittleEndian<qint32>(b + 18),
                int(qMin<qint64>(qAbs(qint64(qFromLittleEndian<qint32>(b + 22))), INT_MAX))};
    }
    // JPEG: walk the marker segments up to the frame header (SOFn).
    for (qsizetype i = 2; format == "jpeg" && i + 9 < n;) {
        if (b[i] != 0xFF)
            break;
        const uchar marker = b[i + 1];
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof)
            return {qFromBigEndian<quint16>(b + i + 7), qFromBigEndian<quint16>(b + i + 5)};
        i += 2 + qFromBigEndian<quint16>(b + i + 2);
    }
    return {};
}

bool too_large(QSize size)
{
    return double(size.width()) * size.height() * 4 > double(qint64(kPageAllocationLimitMb) << 20);
}

// The image held by `file`, open for reading and at its start.
Result<QImage> decode_page(QIODevice& file)
{
    const Sniffed sniffed = sniff(file);
    if (sniffed.head.isEmpty())
        return invalid(QStringLiteral("Fichier vide"));
    const QByteArray format = sniff_format(sniffed.head.left(4));
    if (format.isEmpty())
        return invalid(QStringLiteral("Ce fichier n'est pas une image BMP, GIF ou JPEG"));

    const QSize size = declared_size(sniffed.head, format);
    if (too_large(size))
        return Error{kOutOfMemory,
                     QStringLiteral("Image trop grande (%1 × %2 pixels)").arg(size.width()).arg(size.height()), {}};
    if ((format == "jpeg" && !jpeg_is_whole(sniffed)) || (format == "bmp" && !bmp_is_whole(sniffed))
        || (format == "gif" && !gif_is_whole(whole_gif(file))))
        return invalid(QStringLiteral("Image incomplète : le fichier est tronqué"));
    QImageReader reader(&file, format);
    reader.setAllocationLimit(kPageAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull())
        return invalid(QStringLiteral("Image illisible : ") + reader.errorString());
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

Result<QImage> load_page_image(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Error{kFileNotFound, QStringLiteral("Fichier introuvable"), {}};
    if (!file.open(QIODevice::ReadOnly))
        return Error{kPathAccess, QStringLiteral("Accès au fichier impossible : ") + file.errorString(), {}};
    return decode_page(file);
}

Result<QImage> decode_page_image(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode_page(buffer);
}
