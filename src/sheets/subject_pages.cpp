/*
 * Finds, decodes and places the subject page images that answer sheets are printed over. Each page
 * is read from the exam's own stored copy first, then from the file at its named path, then from a
 * file of that name beside the correction, and decode refuses an oversized picture before decoding
 * it. sheet_pages prefers the list kept at the first printing and falls back to the pages the
 * questions name. sheet_plan appends pages added to the barême since, and filing_targets pairs the
 * sorted printed copies with the sheet's page count so fault can check a hand filing.
 */
#include "sheets/subject_pages.h"

#include "correction/correction.h"
#include "scan/scan_errors.h"
#include "scan/scan_source.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace sheets {

namespace {

// The picture's header is read first: a page declaring more pixels than a scan may have is
// refused before it is decoded.
Result<QImage> decode(QIODevice& device, const QString& name)
{
    // size() reads only the header; when the format gives no size it is invalid and the full
    // decode below still runs. The product is taken in qint64 because, for example, 50000 × 50000
    // = 2.5e9 would overflow an int.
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
    // A store error and an empty byte array are treated alike: both fall through to the file
    // lookup, and the store's error is not reported.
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
        // Empty names are skipped and repeats are ignored, so each page keeps the position of the
        // first question that uses it.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

Result<QStringList> sheet_pages(const Correction& correction)
{
    Result<QStringList> kept = correction.sheet_pages();
    // Returns a store error or a non-empty kept list unchanged; only an empty kept list falls back
    // to the names the questions give.
    if (!kept || !kept->isEmpty())
        return kept;
    return subject_page_names(correction);
}

int sheet_page_of(const QStringList& pages, const QString& image_path)
{
    if (image_path.isEmpty())
        return 0;
    // Tries an exact path match first, then a match by subject_page_name. Either way the result is
    // 1-based, so 0 can mean "not on the sheet".
    if (const qsizetype exact = pages.indexOf(image_path); exact >= 0)
        return int(exact) + 1;
    // A kept list names the pages by file name: the barême's folder may have moved since.
    const QString name = subject_page_name(image_path);
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (subject_page_name(pages[i]) == name)
            return int(i) + 1;
    return 0;
}

Result<SheetPlan> sheet_plan(const Correction& correction)
{
    const Result<QStringList> kept = correction.sheet_pages();
    if (!kept)
        return kept.error();
    SheetPlan plan{*kept, {}};
    // Pages that questions name but the sheet lacks go after the kept ones. This matches
    // write_sheet_pages, which refuses any list that moves a kept page.
    for (const QString& path : subject_page_names(correction))
        if (sheet_page_of(plan.pages, path) == 0)
            plan.pages << path;
    QStringList names;
    for (const QString& page : plan.pages)
        names << subject_page_name(page);
    // keep is set only when the names differ from the kept list and sheet_pages_fault finds
    // nothing; otherwise it stays empty and nothing new is kept.
    if (names != *kept && sheet_pages_fault(names).isEmpty())
        plan.keep = names;
    return plan;
}

QString FilingTargets::fault(int copy, int page) const
{
    if (copies.isEmpty())
        return QStringLiteral("Aucune copie-réponse de cet examen n'a été imprimée : une page ne peut être classée que sous une "
                              "copie imprimée.");
    // binary_search relies on copies being ascending, which filing_targets ensures by sorting.
    if (!std::binary_search(copies.cbegin(), copies.cend(), copy))
        return QStringLiteral("La copie %1 n'a pas été imprimée : choisissez une copie imprimée (de %2 à %3).")
            .arg(copy)
            .arg(copies.first())
            .arg(copies.last());
    // With pages = 2, page 3 or page 0 is refused and the message names the range 1 to 2.
    if (page < 1 || page > pages)
        return pages == 1 ? QStringLiteral("Les copies-réponses n'ont qu'une page.")
                          : QStringLiteral("Les copies-réponses ont %1 pages : choisissez une page de 1 à %1.").arg(pages);
    return {};
}

Result<FilingTargets> filing_targets(const Correction& correction)
{
    const Result<QVector<PrintedCopy>> printed = correction.printed_copies();
    if (!printed)
        return printed.error();
    const Result<QStringList> sheet = sheet_pages(correction);
    if (!sheet)
        return sheet.error();
    FilingTargets targets;
    for (const PrintedCopy& copy : *printed)
        targets.copies << copy.copy;
    std::sort(targets.copies.begin(), targets.copies.end());
    // The page count comes from sheet_pages, so it is the kept list when there is one, otherwise
    // the question names.
    targets.pages = int(sheet->size());
    return targets;
}

Result<QList<QImage>> read_subject_pages(const Correction& correction, const QStringList& names)
{
    if (names.isEmpty())
        return Error{scan_error::kTypeMismatch, QStringLiteral("Aucune question du barême ne nomme une page du sujet."), {}};
    // A kept name is read at the path of a question that names it, as the marking window does.
    const QStringList paths = subject_page_names(correction);
    QList<QImage> pages;
    for (const QString& kept : names) {
        // A kept name such as "p1.png" is matched to a question's path such as "/old/p1.png" and
        // read there; with no match the kept name is read as it stands.
        const int at = sheet_page_of(paths, kept);
        const QString name = at > 0 ? paths[at - 1] : kept;
        Result<QImage> page = read_page(correction, name);
        // The first page that cannot be read fails the whole call, and no partial list is
        // returned.
        if (!page)
            return page.error();
        pages << std::move(page).value();
    }
    return pages;
}

} // namespace sheets
