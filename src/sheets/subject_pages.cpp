#include "sheets/subject_pages.h"

#include "correction/correction.h"
#include "scan/scan_errors.h"
#include "scan/scan_source.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace sheets {

namespace {

// The picture's header is read first: a page declaring more pixels than a scan may have is
// refused before it is decoded.
Result<QImage> decode(QIODevice& device, const QString& name)
{
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > scan::kMaxPagePixels)
        return Error{scan_error::kOutOfMemory,
                     QStringLiteral("La page du sujet « %1 » est trop grande (%2 × %3 pixels).").arg(name).arg(size.width()).arg(size.height()), {}};
    QImage image;
    if (!reader.read(&image))
        return Error{scan_error::kInvalidPicture,
                     QStringLiteral("La page du sujet « %1 » n'est pas une image lisible.").arg(name), {}, reader.errorString()};
    return image;
}

// The file the barême names, or the one of that name beside the correction (the marking window
// looks there too).
QString located(const QString& name, const Correction& correction)
{
    if (QFile::exists(name))
        return name;
    const QFileInfo correction_file(correction.path());
    const QString beside = correction_file.dir().filePath(QFileInfo(name).fileName());
    return QFile::exists(beside) ? beside : QString();
}

Result<QImage> read_page(const Correction& correction, const QString& name)
{
    const Result<QByteArray> kept = correction.subject_page(name);
    if (kept && !kept->isEmpty()) {
        QBuffer buffer;
        buffer.setData(*kept);
        buffer.open(QIODevice::ReadOnly);
        return decode(buffer, name);
    }
    const QString path = located(name, correction);
    if (path.isEmpty())
        return Error{scan_error::kFileNotFound,
                     QStringLiteral("La page du sujet « %1 » n'est ni dans l'examen ni à cet emplacement.").arg(name), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{scan_error::kPathAccess, QStringLiteral("La page du sujet « %1 » ne peut pas être lue.").arg(path), {},
                     file.errorString()};
    return decode(file, name);
}

} // namespace

QStringList subject_page_names(const Correction& correction)
{
    QStringList names;
    for (int q = 0; q < correction.question_count(); ++q) {
        const QString name = correction.question(q).FichierGraphique;
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

Result<QList<QImage>> read_subject_pages(const Correction& correction)
{
    const QStringList names = subject_page_names(correction);
    if (names.isEmpty())
        return Error{scan_error::kTypeMismatch, QStringLiteral("Aucune question du barême ne nomme une page du sujet."), {}};
    QList<QImage> pages;
    for (const QString& name : names) {
        Result<QImage> page = read_page(correction, name);
        if (!page)
            return page.error();
        pages << std::move(page).value();
    }
    return pages;
}

} // namespace sheets
