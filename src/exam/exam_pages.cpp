/*
 * Checks each picture-related value an exam store is about to write or has just read, and words
 * the French answers both stores give. Each *_fault function returns an empty string when the
 * value is accepted, or else the first problem found, so callers test isEmpty().
 * scanned_page_fault checks the fields in a fixed order and ends with page_image_size_fault and
 * then page_transform_fault. page_filing_fault reuses the transform check but recognises the
 * flattened case by comparing against the shared flattened() text, and rewords it. copied_page
 * turns a page read back as unreadable into an unfiled one, so it can still be copied.
 */
#include "exam/exam_pages.h"

#include "util/paths.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// This refusal has one wording, returned by a single function, so that page_filing_fault can
// recognise it by string comparison and put its own wording in its place.
QString flattened() { return QStringLiteral("La transformation de la page l'aplatit : la page ne peut pas être placée."); }

} // namespace

uint64_t new_exam_id()
{
    uint64_t id = 0;
    // Draws again on 0, so 0 stays free to mean "no exam id", which sheet_setup_fault refuses.
    while (id == 0)
        id = QRandomGenerator::system()->generate64();
    return id;
}

QString subject_page_name(const QString& image_path) { return file_name(image_path); }

QString sheet_setup_fault(const SheetSetup& setup)
{
    if (setup.exam_id == 0)
        return QStringLiteral("L'identifiant de l'examen ne peut pas être 0.");
    // An empty paper passes, since it stays empty until the first printing; any other text must be
    // exactly "A4" or "Letter", case included.
    if (!setup.paper.isEmpty() && setup.paper != u"A4" && setup.paper != u"Letter")
        return QStringLiteral("Format de papier inconnu : ") + setup.paper;
    return {};
}

QString printed_copies_fault(const QVector<PrintedCopy>& copies)
{
    QSet<int> seen;
    for (const PrintedCopy& copy : copies) {
        // Copy numbers start at 1, and candidate 0 is allowed for a blank copy. Only the copy
        // number must be unique, so one candidate printed on two copies passes.
        if (copy.copy < 1 || copy.candidate < 0)
            return QStringLiteral("Copie imprimée incorrecte : %1.").arg(copy.copy);
        if (seen.contains(copy.copy))
            return QStringLiteral("La copie %1 est donnée deux fois.").arg(copy.copy);
        seen.insert(copy.copy);
    }
    return {};
}

QString subject_pages_fault(const QVector<SubjectPage>& pages)
{
    QSet<QString> seen;
    for (const SubjectPage& page : pages) {
        if (page.name.isEmpty())
            return QStringLiteral("Une page du sujet n'a pas de nom.");
        if (page.bytes.isEmpty())
            return QStringLiteral("La page du sujet « %1 » est vide.").arg(page.name);
        // Checks run in this order for each page in list order, so an oversized page is reported
        // before a later duplicate of its name.
        if (const QString fault = page_image_size_fault(page.bytes.size()); !fault.isEmpty())
            return QStringLiteral("Page du sujet « %1 » : %2").arg(page.name, fault);
        if (seen.contains(page.name))
            return QStringLiteral("La page du sujet « %1 » est donnée deux fois.").arg(page.name);
        seen.insert(page.name);
    }
    return {};
}

QString sheet_pages_fault(const QStringList& names)
{
    // For example, an empty list or one of 1000 names is refused, while 999 names pass this check.
    if (names.isEmpty() || names.size() > kMaxSheetPages)
        return QStringLiteral("Une copie-réponse a de 1 à %1 pages.").arg(kMaxSheetPages);
    QSet<QString> seen;
    for (const QString& name : names) {
        if (name.isEmpty())
            return QStringLiteral("Une page du sujet n'a pas de nom.");
        const bool control = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
        // The message quotes only the first 80 characters, so an overlong name cannot swamp it.
        if (name.size() > 255 || control)
            return QStringLiteral("Nom de page du sujet incorrect : « %1 ».").arg(name.left(80));
        if (seen.contains(name))
            return QStringLiteral("La page du sujet « %1 » est donnée deux fois.").arg(name);
        seen.insert(name);
    }
    return {};
}

QString scanned_page_fault(const ScannedPage& page)
{
    const int state = int(page.state);
    // The state is compared as an int, so an out-of-range number read from a file or a server row
    // is caught; this relies on kFiled to kDiscarded being 0 to 3 with no gaps.
    if (state < int(PageState::kFiled) || state > int(PageState::kDiscarded))
        return QStringLiteral("État de page inconnu : %1.").arg(state);
    // A copy or page of 0 means unfiled, so only a kFiled page needs both from 1. For example,
    // kUnrecognised with copy 0 and page 0 passes, while kFiled with copy 3 and page 0 fails.
    if (page.copy < 0 || page.page < 0 || (page.state == PageState::kFiled && (page.copy == 0 || page.page == 0)))
        return QStringLiteral("Numéro de copie ou de page incorrect : copie %1, page %2.").arg(page.copy).arg(page.page);
    if (page.source_index < 1)
        return QStringLiteral("La place de la page dans son fichier se compte à partir de 1.");
    // 32 bytes is the raw SHA-256 digest, not its 64-character hex text.
    if (page.hash.size() != 32)
        return QStringLiteral("L'empreinte de la page n'est pas une empreinte SHA-256.");
    // The comparison is exact, so "jpeg" in lower case is refused.
    if (page.format != "JPEG" && page.format != "PNG")
        return QStringLiteral("Format d'image de page inconnu : ") + QString::fromLatin1(page.format);
    if (page.bytes.isEmpty())
        return QStringLiteral("La page scannée est vide.");
    if (const QString fault = page_image_size_fault(page.bytes.size()); !fault.isEmpty())
        return fault;
    return page_transform_fault(page.transform);
}

QString page_transform_fault(const std::array<double, 6>& m)
{
    for (const double value : m)
        if (!std::isfinite(value))
            return QStringLiteral("La transformation de la page n'est pas un nombre fini.");
    // Each scale is the length of an axis image, (m11,m12) or (m21,m22). The determinant divided
    // by their product is the sine of the angle between the axes, and 0.5 means 30°. For example,
    // a 300 dpi upright scan in points gives {0.24,0,0,0.24,…}: both scales are 0.24 and the ratio
    // is 1. Axes (1,0) and (1,0.1) give a determinant of 0.1 over about 1.005, so the page is
    // refused as flattened.
    const double x_scale = std::hypot(m[0], m[1]), y_scale = std::hypot(m[2], m[3]);
    for (const double scale : {x_scale, y_scale})
        if (!(scale >= kMinScanScale && scale <= kMaxScanScale))
            return QStringLiteral("L'échelle de la transformation de la page n'est celle d'aucun scan.");
    // Within the bounds above the product cannot overflow nor vanish.
    if (std::abs(m[0] * m[3] - m[1] * m[2]) < kMinSquareness * x_scale * y_scale)
        return flattened();
    // The shift is in sheet points, and each of the two components may be at most 1e5 either way.
    if (std::abs(m[4]) > kMaxShift || std::abs(m[5]) > kMaxShift)
        return QStringLiteral("La transformation de la page la place hors de la feuille.");
    return {};
}

ScannedPage copied_page(ScannedPage page)
{
    // A readable page comes back unchanged.
    if (page.unreadable.isEmpty())
        return page;
    // Filed and double pages lose their copy and page, so they drop to kUnrecognised; unrecognised
    // and discarded pages keep their state.
    if (page.state == PageState::kFiled || page.state == PageState::kDouble)
        page.state = PageState::kUnrecognised;
    page.copy = 0;
    page.page = 0;
    // The identity has scales 1, determinant 1 and no shift, so the copy passes
    // page_transform_fault when the other store writes it.
    page.transform = {1, 0, 0, 1, 0, 0};
    page.unreadable.clear();
    return page;
}

QString page_image_size_fault(qsizetype bytes)
{
    // The limit itself passes (<=). For example, 40000000 bytes gives (40000000 + 1048575) >> 20 =
    // 39 MB rounded up, shown against 32.
    if (bytes <= kMaxPageImageBytes)
        return {};
    return QStringLiteral("L'image de %1 Mo dépasse la taille d'une page scannée (%2 Mo au plus).")
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(kMaxPageImageBytes >> 20);
}

QString page_filing_fault(int copy, int page, const std::array<double, 6>& transform)
{
    // Filing by hand needs a copy and page from 1, then the same transform checks.
    if (copy < 1 || page < 1)
        return QStringLiteral("Numéro de copie ou de page incorrect : copie %1, page %2.").arg(copy).arg(page);
    const QString fault = page_transform_fault(transform);
    // A flat transform would send the whole page to a line: said as the corners clicked gave it.
    if (fault == flattened())
        return QStringLiteral("Les coins donnés pour la page sont alignés : la page ne peut pas être placée.");
    return fault;
}

QString scanned_page_missing(qint64 id) { return QStringLiteral("Page scannée introuvable : %1.").arg(id); }

QString copy_not_printed(int copy) { return QStringLiteral("La copie %1 n'a pas été imprimée.").arg(copy); }

QString scanned_page_not_filed() { return QStringLiteral("Seule une page classée se déplace vers une autre copie."); }

QString scanned_page_filed_already()
{
    return QStringLiteral("Cette page est déjà classée : classez une autre page à sa place pour la remplacer.");
}
