#include "scan/scan_source.h"

#include "scan/scan_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <poppler/qt6/poppler-qt6.h>
#include <algorithm>
#include <cmath>

namespace scan {

namespace {

QString shown(const QString& path)
{
    return QFileInfo(path).fileName();
}

Error too_large(int page, qint64 width, qint64 height)
{
    return Error{scan_error::kOutOfMemory,
                 QStringLiteral("La page %1 est trop grande (%2 × %3 pixels) : une page en a au plus %4 millions.")
                     .arg(page)
                     .arg(width)
                     .arg(height)
                     .arg(kMaxPagePixels / 1'000'000),
                 {}};
}

Error too_large(int page, QSize size)
{
    return too_large(page, size.width(), size.height());
}

// A page's side in pixels at `dpi`, in 64 bits: a page of absurd size is refused, never wrapped.
qint64 pixels(double points, int dpi)
{
    const double value = std::round(points * dpi / 72);
    return value >= 0 ? qint64(std::min(value, 1e15)) : 0; // NaN too
}

Error unreadable(int page, const QString& details = {})
{
    return Error{scan_error::kInvalidPicture, QStringLiteral("La page %1 est illisible (abîmée ou incomplète).").arg(page),
                 {}, details};
}

bool fits(QSize size)
{
    return size.isValid() && qint64(size.width()) * size.height() <= kMaxPagePixels;
}

// One picture file, or one frame of a TIFF, through Qt's image plugins.
Result<QImage> read_picture(QImageReader& reader, int page)
{
    const QSize size = reader.size();
    if (size.isValid() && !fits(size))
        return too_large(page, size);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return unreadable(page, reader.errorString());
    if (!fits(image.size()))
        return too_large(page, image.size());
    return to_grey(image);
}

// Rendered with poppler-qt6, a document opened once per source, so two sources render on two
// threads at once. Qt PDF renders a page with about a fifth less CPU (bench_scan), but PDFium is
// not thread-safe and Qt PDF holds one lock of the process around every call: an import's two
// workers would render one at a time, at most one core's worth, where poppler's use both.
class PdfSource : public ScanSource {
public:
    PdfSource(std::unique_ptr<Poppler::Document> document, int dpi) : document_(std::move(document)), dpi_(dpi)
    {
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    int page_count() const override { return document_->numPages(); }
    Result<QImage> read_page(int index) override
    {
        const std::unique_ptr<Poppler::Page> page(index >= 0 && index < page_count() ? document_->page(index) : nullptr);
        if (!page)
            return unreadable(index + 1);
        const QSizeF points = page->pageSizeF();
        const qint64 width = pixels(points.width(), dpi_), height = pixels(points.height(), dpi_);
        if (width == 0 || height == 0)
            return unreadable(index + 1);
        if (double(width) * double(height) > double(kMaxPagePixels))
            return too_large(index + 1, width, height);
        const QImage image = page->renderToImage(dpi_, dpi_);
        if (image.isNull())
            return unreadable(index + 1);
        return to_grey(image);
    }

private:
    std::unique_ptr<Poppler::Document> document_;
    int dpi_;
};

class TiffSource : public ScanSource {
public:
    explicit TiffSource(const QString& path) : path_(path)
    {
        QImageReader reader(path_, "tiff");
        count_ = std::max(reader.imageCount(), reader.canRead() ? 1 : 0);
    }
    int page_count() const override { return count_; }
    // A reader of its own for each page: a damaged page leaves the next ones readable.
    Result<QImage> read_page(int index) override
    {
        QImageReader reader(path_, "tiff");
        reader.setAutoTransform(true);
        if (index < 0 || index >= count_ || !reader.jumpToImage(index))
            return unreadable(index + 1, reader.errorString());
        return read_picture(reader, index + 1);
    }

private:
    QString path_;
    int count_ = 0;
};

class PictureFilesSource : public ScanSource {
public:
    explicit PictureFilesSource(QStringList files) : files_(std::move(files)) {}
    int page_count() const override { return int(files_.size()); }
    Result<QImage> read_page(int index) override
    {
        if (index < 0 || index >= files_.size())
            return unreadable(index + 1);
        QImageReader reader(files_[index]);
        reader.setAutoTransform(true);
        return read_picture(reader, index + 1);
    }

private:
    QStringList files_;
};

Result<std::unique_ptr<ScanSource>> open_pdf(const QString& path, int dpi)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return Error{scan_error::kInvalidPicture,
                     QStringLiteral("Le fichier « %1 » n'est pas un PDF lisible (abîmé ou incomplet).").arg(shown(path)), path};
    if (document->isLocked())
        return Error{scan_error::kPathAccess,
                     QStringLiteral("Le fichier PDF « %1 » est protégé par un mot de passe : enregistrez-le sans protection, puis importez-le.")
                         .arg(shown(path)),
                     path};
    if (document->numPages() <= 0)
        return Error{scan_error::kInvalidPicture, QStringLiteral("Le fichier PDF « %1 » n'a aucune page.").arg(shown(path)), path};
    return std::unique_ptr<ScanSource>(std::make_unique<PdfSource>(std::move(document), dpi));
}

Result<std::unique_ptr<ScanSource>> open_folder(const QString& path)
{
    QStringList files;
    const QDir dir(path);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Readable)) {
        const QString suffix = entry.suffix().toLower();
        if (suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png")
            files << entry.filePath();
    }
    if (files.isEmpty())
        return Error{scan_error::kFileNotFound,
                     QStringLiteral("Le dossier « %1 » ne contient aucune image JPEG ou PNG.").arg(shown(path)), path};
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return natural_less(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return std::unique_ptr<ScanSource>(std::make_unique<PictureFilesSource>(files));
}

} // namespace

QImage to_grey(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

bool natural_less(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; a longer run of significant digits is a larger number.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da[0] == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db[0] == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // equal but for case or zeros: a fixed order all the same
}

Result<QImage> decode_kept_page(const QByteArray& bytes, int page)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_picture(reader, page);
}

Result<std::unique_ptr<ScanSource>> open_scan_source(const QString& path, int pdf_dpi)
{
    const QFileInfo info(path);
    if (info.isDir())
        return open_folder(path);
    QFile file(path);
    if (!info.exists())
        return Error{scan_error::kFileNotFound, QStringLiteral("Le fichier « %1 » est introuvable.").arg(shown(path)), path};
    if (!file.open(QIODevice::ReadOnly))
        return Error{scan_error::kPathAccess,
                     QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2").arg(shown(path), file.errorString()), path};
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("%PDF-"))
        return open_pdf(path, pdf_dpi);
    const bool tiff = head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
    if (tiff) {
        auto source = std::make_unique<TiffSource>(path);
        if (source->page_count() <= 0)
            return Error{scan_error::kInvalidPicture,
                         QStringLiteral("Le fichier TIFF « %1 » est illisible (abîmé ou incomplet).").arg(shown(path)), path};
        return std::unique_ptr<ScanSource>(std::move(source));
    }
    if (head.startsWith("\xFF\xD8\xFF") || head.startsWith("\x89PNG"))
        return std::unique_ptr<ScanSource>(std::make_unique<PictureFilesSource>(QStringList{path}));
    return Error{scan_error::kInvalidPicture,
                 QStringLiteral("Le fichier « %1 » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé.")
                     .arg(shown(path)),
                 path};
}

} // namespace scan
