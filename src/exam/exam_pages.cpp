#include "exam/exam_pages.h"

#include "util/paths.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>

uint64_t new_exam_id()
{
    uint64_t id = 0;
    while (id == 0)
        id = QRandomGenerator::system()->generate64();
    return id;
}

QString subject_page_name(const QString& image_path) { return file_name(image_path); }

QString sheet_setup_fault(const SheetSetup& setup)
{
    if (setup.exam_id == 0)
        return QStringLiteral("L'identifiant de l'examen ne peut pas être 0.");
    if (!setup.paper.isEmpty() && setup.paper != u"A4" && setup.paper != u"Letter")
        return QStringLiteral("Format de papier inconnu : ") + setup.paper;
    return {};
}

QString printed_copies_fault(const QVector<PrintedCopy>& copies)
{
    QSet<int> seen;
    for (const PrintedCopy& copy : copies) {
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
        if (seen.contains(page.name))
            return QStringLiteral("La page du sujet « %1 » est donnée deux fois.").arg(page.name);
        seen.insert(page.name);
    }
    return {};
}

QString sheet_pages_fault(const QStringList& names)
{
    if (names.isEmpty() || names.size() > kMaxSheetPages)
        return QStringLiteral("Une copie-réponse a de 1 à %1 pages.").arg(kMaxSheetPages);
    QSet<QString> seen;
    for (const QString& name : names) {
        if (name.isEmpty())
            return QStringLiteral("Une page du sujet n'a pas de nom.");
        const bool control = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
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
    if (state < int(PageState::kFiled) || state > int(PageState::kDiscarded))
        return QStringLiteral("État de page inconnu : %1.").arg(state);
    if (page.copy < 0 || page.page < 0 || (page.state == PageState::kFiled && (page.copy == 0 || page.page == 0)))
        return QStringLiteral("Numéro de copie ou de page incorrect : copie %1, page %2.").arg(page.copy).arg(page.page);
    if (page.source_index < 1)
        return QStringLiteral("La place de la page dans son fichier se compte à partir de 1.");
    if (page.hash.size() != 32)
        return QStringLiteral("L'empreinte de la page n'est pas une empreinte SHA-256.");
    if (page.format != "JPEG" && page.format != "PNG")
        return QStringLiteral("Format d'image de page inconnu : ") + QString::fromLatin1(page.format);
    if (page.bytes.isEmpty())
        return QStringLiteral("La page scannée est vide.");
    for (const double value : page.transform)
        if (!std::isfinite(value))
            return QStringLiteral("La transformation de la page n'est pas un nombre fini.");
    return {};
}

QString page_filing_fault(int copy, int page, const std::array<double, 6>& transform)
{
    if (copy < 1 || page < 1)
        return QStringLiteral("Numéro de copie ou de page incorrect : copie %1, page %2.").arg(copy).arg(page);
    for (const double value : transform)
        if (!std::isfinite(value))
            return QStringLiteral("La transformation de la page n'est pas un nombre fini.");
    // A flat transform would send the whole page to a line: no question could be cut from it.
    if (std::abs(transform[0] * transform[3] - transform[1] * transform[2]) < 1e-9)
        return QStringLiteral("Les coins donnés pour la page sont alignés : la page ne peut pas être placée.");
    return {};
}

QString scanned_page_missing(qint64 id) { return QStringLiteral("Page scannée introuvable : %1.").arg(id); }

QString copy_not_printed(int copy) { return QStringLiteral("La copie %1 n'a pas été imprimée.").arg(copy); }

QString scanned_page_not_filed() { return QStringLiteral("Seule une page classée se déplace vers une autre copie."); }

QString scanned_page_filed_already()
{
    return QStringLiteral("Cette page est déjà classée : classez une autre page à sa place pour la remplacer.");
}
