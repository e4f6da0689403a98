/*
 * Fills a Bareme from a barême file through one BaremeFileReader. read_bareme empties the barême
 * and refuses an empty path, then load_file_only checks the header, sizes the barême for the
 * question count, reads each question and then the sections after the last one. A failure at any
 * step returns at once, and read_bareme names the file in the error.
 */
#include "bareme/read_bareme.h"

#include "bareme/bareme_file.h"
#include "bareme/bareme_sections.h"
#include "util/text_lines.h"

namespace {

Status load_file_only(Bareme& bareme, const QString& path)
{
    BaremeFileReader reader;
    auto header = reader.open_with_header(path);
    if (!header)
        return header.status();
    // The header result holds a bool: a failed result is a read error, a false value means the
    // first line is not a barême's, and then nothing else is read.
    if (!*header)
        return Status::failure(file_error::kNotABareme, path + QStringLiteral(" : Format de fichier incorrect."), path);
    auto count = reader.read_count();
    if (!count)
        return count.status();
    // Sized before the loop so that set_question(i) finds slot i for every i below the count.
    bareme.size_for(*count);
    for (int32_t i = 0; i < *count; ++i) {
        auto question = reader.read_question();
        if (!question)
            return question.status();
        bareme.set_question(i, *question);
    }
    if (Status sections = read_bareme_sections(reader, bareme); !sections)
        return sections;
    bareme.set_modified(false);
    return {};
}

} // namespace

Status read_bareme(Bareme& bareme, const QString& path)
{
    // Emptied first, so a failed read never mixes with a barême loaded earlier.
    bareme.reset();
    if (path.isEmpty())
        return Status::failure(file_error::kNoFileGiven, QStringLiteral("aucun fichier fourni"),
                               QStringLiteral("Chargement du barême"));
    // The error names its file, so the window can say which one could not be read.
    Status status = load_file_only(bareme, path);
    if (!status)
        status = naming(status.error(), path);
    // Cleared on failure too, so a half-read barême does not count as changed by the user.
    bareme.set_modified(false);
    return status;
}
