/*
 * Carries out a sheet command given on the command line, without a window. It opens the correction
 * the command names and echoes that correction's notices on standard error. It then prints copies,
 * imports a scanned file or returns the marked copies. Errors go to standard error through failed,
 * results go to standard output, and each path returns kSheetsDone, kSheetsToReview or
 * kSheetsError.
 */
#include "sheet_commands.h"

#include "command_line.h"
#include "correction/correction.h"
#include "sheets/answer_sheets.h"
#include "sheets/return_copies.h"

#include <cstdio>

namespace {

void print_line(std::FILE* stream, const QString& text) { std::fprintf(stream, "%s\n", text.toLocal8Bit().constData()); }

int failed(const Error& error)
{
    // When the error names a source, the message is prefixed with "source : "; otherwise it stands
    // alone. Any details follow on their own line.
    const QString where = error.source.isEmpty() ? QString() : error.source + QStringLiteral(" : ");
    print_line(stderr, where + error_text(error));
    if (!error.details.isEmpty())
        print_line(stderr, error.details);
    return kSheetsError;
}

int print_copies(Correction& correction, const SheetCommand& command)
{
    sheets::PrintOptions options;
    options.file = command.file;
    options.blank_copies = command.blank_copies;
    const Result<int> printed = sheets::print_copies(correction, options);
    if (!printed)
        return failed(naming(printed.error(), command.file));
    // The count printed is the one print_copies returned.
    print_line(stdout, QStringLiteral("Copies imprimées : %1").arg(*printed));
    return kSheetsDone;
}

// As the window's import does: a blank copy's pages filed, it gets its provisional candidate.
void name_blank_copies(Correction& correction)
{
    // The number of copies still to identify is printed only when at least one blank copy was
    // named. A naming failure is reported but does not change the exit status.
    const Result<int> named = correction.name_blank_copies();
    if (!named)
        print_line(stderr, QStringLiteral("Les copies vierges importées n'ont pas reçu de candidat : ") + named.message());
    else if (*named > 0)
        print_line(stdout, QStringLiteral("Copies à identifier : %1").arg(correction.to_identify_count()));
}

int import_scans(Correction& correction, const SheetCommand& command)
{
    const Result<sheets::ImportSummary> summary = sheets::import_scans(correction, command.file);
    if (!summary) {
        // The pages stored before the error stay filed.
        const int status = failed(naming(summary.error(), command.file));
        // Blank copies are named even after a failed import, since the earlier pages stay filed.
        // The import's error status is still what is returned.
        name_blank_copies(correction);
        return status;
    }
    for (const QString& page : summary->unreadable)
        print_line(stderr, QStringLiteral("Page illisible, %1").arg(page));
    for (quint64 exam : summary->other_exams)
        print_line(stderr, QStringLiteral("Pages d'un autre examen (numéro %1) : refusées.").arg(exam));
    name_blank_copies(correction);
    print_line(stdout, summary->line());
    // A non-zero exit status from the summary gives kSheetsToReview, even though the pages were
    // imported.
    return summary->exit_status() == 0 ? kSheetsDone : kSheetsToReview;
}

int return_copies(const Correction& correction, const SheetCommand& command)
{
    sheets::ReturnOptions options;
    options.target = command.file;
    options.one_file = command.one_file;
    options.comments = command.comments;
    const Result<sheets::ReturnSummary> summary = sheets::return_copies(correction, options);
    if (!summary)
        return failed(naming(summary.error(), command.file));
    for (const QString& reference : summary->without_pages)
        print_line(stderr, QStringLiteral("Sans page scannée : %1").arg(reference));
    for (const QString& page : summary->unreadable)
        print_line(stderr, page);
    print_line(stdout, QStringLiteral("Copies corrigées écrites : %1").arg(summary->copies));
    // A copy without a scanned page, or any unreadable page, gives kSheetsToReview; all copies
    // written and none flagged gives kSheetsDone.
    return summary->without_pages.isEmpty() && summary->unreadable.isEmpty() ? kSheetsDone : kSheetsToReview;
}

} // namespace

int run_sheet_command(const SheetCommand& command)
{
    // A correction that fails to open is reported under the correction's path, and no command
    // runs.
    auto correction = Correction::open(command.correction);
    if (!correction)
        return failed(naming(correction.error(), command.correction));
    for (const Notice& notice : (*correction)->notices())
        print_line(stderr, notice.text);
    switch (command.kind) {
    case SheetCommand::kPrint:
        return print_copies(**correction, command);
    case SheetCommand::kImport:
        return import_scans(**correction, command);
    case SheetCommand::kReturn:
        // kReturn leaves the switch, so it, and any value outside the enum, reaches return_copies
        // below.
        break;
    }
    return return_copies(**correction, command);
}
