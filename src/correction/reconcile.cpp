/*
 * Compares the barême stored in a correction with the barême file and gathers notices for the
 * user. compare opens the file and checks its header and question count. compare_with_file then
 * reads the file's questions one by one and checks each against the stored one at the same
 * position. A bad format, a different count or a changed name adds a warning and leaves update
 * empty. Otherwise update takes the file's questions when any of them differs. Read errors come
 * back as a failed status, which reconcile_with_file tags with the file's path.
 */
#include "reconcile.h"

#include "bareme/bareme_file.h"
#include "util/text_lines.h"

namespace {

const QString kCorrectionKept = QStringLiteral("Les informations du fichier de correction seront utilisées");
const QString kAttention = QStringLiteral("Attention");

Notice warning(const QString& text) { return {text, UserDialogs::Icon::Warning, kAttention}; }

bool differs_outside_marks(const BaremeQuestion& a, const BaremeQuestion& b)
{
    // b takes a's mark list, so the equality test compares every other member of the question.
    BaremeQuestion same_marks = b;
    same_marks.Valeur = a.Valeur;
    return !(a == same_marks);
}

// Compares the file's questions with the correction's. A renamed question ends the comparison
// with nothing to update.
Status compare_with_file(BaremeFileReader& reader, const QVector<BaremeQuestion>& questions, Reconciliation* result)
{
    QVector<BaremeQuestion> from_file;
    bool update = false;
    for (const BaremeQuestion& current : questions) {
        auto question = reader.read_question();
        if (!question)
            return question.status();
        if (question->Etiquette != current.Etiquette) {
            // Returns at once, dropping the questions already read and any change seen before, so
            // the correction keeps its own barême.
            result->notices << warning(QStringLiteral("Fichier barême incompatible :") + kCrLf
                                       + QStringLiteral("des noms de question ont été changés.") + kCrLf + kCorrectionKept);
            return {};
        }
        // A changed mark list is both reported and taken into the update.
        if (question->Valeur != current.Valeur) {
            result->notices << warning(QStringLiteral("La note pour la question ") + current.Etiquette
                                       + QStringLiteral("a été changée.") + kCrLf
                                       + QStringLiteral("Cela ne modifie pas les copies déjà corrigées !"));
            update = true;
        } else if (differs_outside_marks(*question, current)) {
            update = true;
        }
        from_file.append(*question);
    }
    // When every question matches, update stays empty and nothing is to be stored.
    if (update)
        result->update = from_file;
    return {};
}

Status compare(const QVector<BaremeQuestion>& questions, const QString& bareme_path, Reconciliation* result)
{
    BaremeFileReader reader;
    auto header = reader.open_with_header(bareme_path);
    if (!header)
        return header.status();
    // A false header is a format mismatch, so it only warns; a failure to read is returned as an
    // error.
    if (!*header) {
        result->notices << warning(bareme_path + QStringLiteral(" : format de barême incorrect.") + kCrLf + kCorrectionKept);
        return {};
    }
    auto count = reader.read_count();
    if (!count)
        return count.status();
    if (*count != questions.size()) {
        result->notices << warning(QStringLiteral("Nombre de questions différent") + kCrLf
                                   + QStringLiteral("dans les fichiers barême et correction.") + kCrLf + kCorrectionKept);
        return {};
    }
    return compare_with_file(reader, questions, result);
}

} // namespace

Result<Reconciliation> reconcile_with_file(const QVector<BaremeQuestion>& questions, const QString& bareme_path)
{
    Reconciliation result;
    // Notices gathered before a failure are lost; only the error, naming the file, is returned.
    if (Status compared = compare(questions, bareme_path, &result); !compared)
        return naming(compared.error(), bareme_path);
    return result;
}

Notice correction_updated_notice()
{
    return {QStringLiteral("la correction a été mise à jour à partir du fichier barême."), UserDialogs::Icon::Information,
            kAttention};
}

Notice correction_not_updated_notice()
{
    return warning(QStringLiteral("La correction est en lecture seule : elle n'a pas été mise à jour à partir du fichier barême.")
                   + kCrLf + kCorrectionKept);
}
