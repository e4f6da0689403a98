/*
 * Writes a correction's answer-sheet PDF. It works out the sheet plan and the subject page images,
 * numbers the copies, and settles the exam id and paper, then hands all of it to
 * scan::print_answer_sheets. The sheet pages and the new copies are recorded in the correction
 * only after the PDF is written. If that recording fails, the PDF is removed. A stop from progress
 * returns 0 and records no copy.
 */
#include "sheets/answer_sheets.h"

#include "correction/correction.h"
#include "scan/scan_errors.h"
#include "scan/sheet_layout.h"
#include "scan/sheet_printer.h"
#include "sheets/sheet_paper.h"
#include "sheets/subject_pages.h"
#include "util/paths.h"

#include <QFile>
#include <QHash>
#include <algorithm>

namespace sheets {

namespace {

// The exam's setup, its id drawn and its paper chosen from the locale when it has none yet.
Result<SheetSetup> settled_setup(Correction& correction, const QLocale& locale)
{
    Result<SheetSetup> kept = correction.sheet_setup();
    if (!kept)
        return kept;
    SheetSetup setup = *kept;
    // 0 means no id has been drawn yet; once drawn, the id is written below and reused on every
    // later print.
    if (setup.exam_id == 0)
        setup.exam_id = new_exam_id();
    if (setup.paper.isEmpty())
        setup.paper = paper_name(scan::paper_for(locale));
    // An exam that already has an id and a paper is not rewritten.
    if (setup == *kept)
        return setup;
    // This is written before the PDF, so a print stopped or failing later still leaves the id and
    // paper in the exam.
    if (Status written = correction.write_sheet_setup(setup); !written)
        return written.error();
    return setup;
}

struct Copies {
    QList<scan::SheetCopy> sheets;
    QVector<PrintedCopy> new_ones; // to record once the PDF is written
};

Result<Copies> copies_to_print(const Correction& correction, int blank_copies)
{
    const Result<QVector<PrintedCopy>> printed = correction.printed_copies();
    if (!printed)
        return printed.error();
    int highest = 0;
    // When a candidate appears on several copies, insert replaces the entry, keeping the last one
    // listed.
    QHash<qint64, int> copy_of; // candidate → the copy printed for it
    for (const PrintedCopy& copy : *printed) {
        highest = std::max(highest, copy.copy);
        if (copy.candidate != 0)
            copy_of.insert(copy.candidate, copy.copy);
    }
    Copies copies;
    auto add_new = [&](qint64 candidate, const QString& reference) {
        // Numbers continue after the highest copy ever printed: with copies 1 to 30 printed, 5
        // blank copies get 31 to 35.
        copies.sheets << scan::SheetCopy{++highest, reference};
        copies.new_ones << PrintedCopy{highest, candidate};
    };
    if (blank_copies != 0) {
        // A negative count also reaches this branch and is refused here.
        if (blank_copies < 1 || blank_copies > kMaxBlankCopies)
            return Error{scan_error::kTypeMismatch,
                         QStringLiteral("Le nombre de copies vierges doit être entre 1 et %1.").arg(kMaxBlankCopies), {}};
        for (int i = 0; i < blank_copies; ++i)
            add_new(0, {});
    } else {
        const MarksTable& table = correction.table();
        if (table.row_count() == 0)
            return Error{scan_error::kTypeMismatch,
                         QStringLiteral("La correction n'a aucun candidat : imprimez des copies vierges."), {}};
        for (int row = 0; row < table.row_count(); ++row) {
            // A reprinted candidate keeps its copy number and is not added to new_ones, so nothing
            // new is recorded for it.
            if (const auto kept = copy_of.constFind(table.id(row)); kept != copy_of.cend())
                copies.sheets << scan::SheetCopy{*kept, table.reference(row)};
            else
                add_new(table.id(row), table.reference(row));
        }
    }
    // Checked once all numbers are given out, so a batch that would go too high is refused before
    // anything is printed.
    if (highest > scan::kMaxCopy)
        return Error{scan_error::kTypeMismatch,
                     QStringLiteral("Les copies iraient jusqu'au numéro %1 : le plus grand possible est %2.").arg(highest).arg(scan::kMaxCopy), {}};
    return copies;
}

} // namespace

Result<int> print_copies(Correction& correction, const PrintOptions& options, const Progress& progress)
{
    const Result<SheetPlan> plan = sheet_plan(correction);
    if (!plan)
        return plan.error();
    Result<QList<QImage>> pages = read_subject_pages(correction, plan->pages);
    if (!pages)
        return pages.error();
    Result<Copies> copies = copies_to_print(correction, options.blank_copies);
    if (!copies)
        return copies.error();
    const Result<SheetSetup> setup = settled_setup(correction, options.locale);
    if (!setup)
        return setup.error();

    scan::PrintRequest request;
    request.exam_id = setup->exam_id;
    request.exam_name = options.exam_name.isEmpty() ? file_base_name(correction.path()) : options.exam_name;
    request.paper = paper_size(setup->paper);
    request.subject_pages = std::move(pages).value();
    request.copies = copies->sheets;
    bool stopped = false;
    // The wrapper remembers whether progress asked to stop, so the stop can be told apart from a
    // failure once printing returns.
    const Status printed = scan::print_answer_sheets(options.file, request, [&](int done, int total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    });
    if (!printed)
        return printed.error();
    if (stopped)
        return 0;
    // The sheet's pages are kept before its copies: a copy printed is always read against them.
    Status recorded = plan->keep.isEmpty() ? Status() : correction.write_sheet_pages(plan->keep);
    // The new copies are recorded only when the sheet pages were kept.
    if (recorded)
        recorded = correction.add_printed_copies(copies->new_ones);
    if (!recorded) {
        // Sheets whose numbers the exam does not know would file nowhere: they are not handed out.
        QFile::remove(options.file);
        return recorded.error();
    }
    // Reprinted copies are counted too, not only the new ones.
    return int(request.copies.size());
}

} // namespace sheets
