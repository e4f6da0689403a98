/*
 * Loads the current barême from a barême file alone, from a correction database alone, or from a
 * correction compared with its barême file. The path overload resets the current barême, opens the
 * correction when a path is given and hands it to the Database overload. That overload loads the
 * correction's barême table, then reconcile reads the file's header, count and questions with
 * BaremeFileReader and writes the file's questions into the correction only when they differ.
 * Incompatible files are warned about and leave the correction's barême in use. naming_file tags
 * each error with its file, and the barême is marked unmodified whatever the outcome.
 */
#include "read_bareme.h"

#include "bareme/bareme_file.h"
#include "correction_database.h"
#include "util/text_lines.h"
#include "util/user_dialogs.h"

namespace {

const QString kCorrectionKept = QStringLiteral("Les informations du fichier de correction seront utilisées");

// Errors name the file they come from, so the window can say which one could not be read.
Status naming_file(Status status, const QString& path)
{
    // A success passes through, and a source set deeper down is kept.
    if (status)
        return status;
    Error error = status.error();
    if (error.source.isEmpty())
        error.source = path;
    return Status(error);
}


Status load_file_only(Bareme& bareme, const QString& path)
{
    BaremeFileReader reader;
    auto header = reader.open_with_header(path);
    if (!header)
        return header.status();
    // The file opened but is not a barême: the user is told and success is returned, with the
    // barême left as the caller reset it.
    if (!*header) {
        inform(path + QStringLiteral(" : Format de fichier incorrect."), UserDialogs::Icon::Critical,
               QStringLiteral("Attention"));
        return {};
    }
    auto count = reader.read_count();
    if (!count)
        return count.status();
    // The barême is sized once so each question can be set by index.
    bareme.size_for(*count);
    for (int32_t i = 0; i < *count; ++i) {
        auto question = reader.read_question();
        if (!question)
            return question.status();
        bareme.set_question(i, *question);
    }
    bareme.set_modified(false);
    return {};
}

Status load_correction(Bareme& bareme, Database& db)
{
    QVector<BaremeQuestion> questions;
    const Status status = read_bareme_table(db, &questions);
    bareme.load(questions); // what was read stays, even after a failure
    return status;
}

bool differs_outside_marks(const BaremeQuestion& a, const BaremeQuestion& b)
{
    // b is copied with a's Valeur, so the equality below sees every difference except the marks.
    BaremeQuestion same_marks = b;
    same_marks.Valeur = a.Valeur;
    return !(a == same_marks);
}

// Compares the file's questions with the correction's; true in *update when the correction must
// take the file's version. A renamed question ends the comparison with nothing to update.
Status compare_with_file(BaremeFileReader& reader, const Bareme& bareme, QVector<BaremeQuestion>* from_file, bool* update)
{
    *update = false;
    // The reader is positioned after the count, which reconcile has checked equals bareme.count().
    for (int32_t i = 0; i < bareme.count(); ++i) {
        auto question = reader.read_question();
        if (!question)
            return question.status();
        const BaremeQuestion current = bareme.get(i);
        // A renamed question returns success with update false, so the partly filled from_file is
        // never written.
        if (question->Etiquette != current.Etiquette) {
            warn(QStringLiteral("Fichier barême incompatible :") + kCrLf + QStringLiteral("des noms de question ont été changés.")
                 + kCrLf + kCorrectionKept);
            *update = false;
            return {};
        }
        // Each changed mark is warned about separately; update, once true, stays true for the
        // remaining questions.
        if (question->Valeur != current.Valeur) {
            warn(QStringLiteral("La note pour la question ") + current.Etiquette + QStringLiteral("a été changée.") + kCrLf
                 + QStringLiteral("Cela ne modifie pas les copies déjà corrigées !"));
            *update = true;
        } else if (differs_outside_marks(*question, current)) {
            *update = true;
        }
        from_file->append(*question);
    }
    return {};
}

Status reconcile(Bareme& bareme, const QString& bareme_path, Database& db)
{
    BaremeFileReader reader;
    auto header = reader.open_with_header(bareme_path);
    if (!header)
        return header.status();
    if (!*header) {
        warn(bareme_path + QStringLiteral(" : format de barême incorrect.") + kCrLf + kCorrectionKept);
        return {};
    }
    auto count = reader.read_count();
    if (!count)
        return count.status();
    if (*count != bareme.count()) {
        warn(QStringLiteral("Nombre de questions différent") + kCrLf + QStringLiteral("dans les fichiers barême et correction.")
             + kCrLf + kCorrectionKept);
        return {};
    }
    QVector<BaremeQuestion> from_file;
    bool update = false;
    // Returns either the comparison's failure or a success with nothing to write.
    if (Status status = compare_with_file(reader, bareme, &from_file, &update); !status || !update)
        return status;

    // The database is written first and memory is changed only afterwards, so a failed write
    // leaves the barême matching the correction.
    if (Status status = write_bareme_table(db, from_file); !status)
        return naming_file(status, db.path());
    for (int32_t i = 0; i < from_file.size(); ++i)
        bareme.set_question(i, from_file[i]);
    inform(QStringLiteral("la correction a été mise à jour à partir du fichier barême."), UserDialogs::Icon::Information,
           QStringLiteral("Attention"));
    return {};
}

} // namespace

Status read_bareme(const QString& bareme_path, const QString& correction_path)
{
    if (correction_path.isEmpty()) {
        Bareme& bareme = current_bareme();
        bareme.reset();
        if (bareme_path.isEmpty())
            return Status::failure(file_error::kNoFileGiven, QStringLiteral("aucun fichier fourni"),
                                   QStringLiteral("Chargement du barême"));
        const Status status = naming_file(load_file_only(bareme, bareme_path), bareme_path);
        // The load marks the barême unmodified on every outcome, a failed read included.
        bareme.set_modified(false);
        return status;
    }
    // Reset before opening, so a correction that cannot be opened leaves an empty barême.
    current_bareme().reset();
    auto db = open_correction_db(correction_path);
    if (!db)
        return naming_file(db.status(), correction_path);
    return read_bareme(bareme_path, **db);
}

Status read_bareme(const QString& bareme_path, Database& correction)
{
    Bareme& bareme = current_bareme();
    bareme.reset();
    Status status = naming_file(load_correction(bareme, correction), correction.path());
    // The file is compared only with a correction barême that loaded without error.
    if (status && !bareme_path.isEmpty())
        status = naming_file(reconcile(bareme, bareme_path, correction), bareme_path);
    bareme.set_modified(false);
    return status;
}
