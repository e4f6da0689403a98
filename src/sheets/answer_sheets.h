#pragma once
// Answer sheets of an open correction: printing its copies with their codes, and importing the
// copier's scans, each page filed under its copy in the exam.
#include "util/result.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class Correction;

namespace sheets {

struct PrintOptions {
    QString file;          // the PDF to write
    int blank_copies = 0;  // 1..2000 blank copies; 0: one named copy per candidate, in row order
    QLocale locale;        // the printer's: A4 or Letter, when the exam has no paper yet
    QString exam_name;     // in every footer; the correction file's base name when empty
};
constexpr int kMaxBlankCopies = 2000;
// Called on the caller's thread with the pages done and the total; false stops.
using Progress = std::function<bool(int done, int total)>;
// Writes the PDF, then records the copies printed in the exam (blank ones numbered after the
// highest copy printed). A candidate printed before keeps the copy number it had: a reprint's
// pages file under the same copy. The number of copies printed; 0 when stopped (nothing written).
Result<int> print_copies(Correction& correction, const PrintOptions& options, const Progress& progress = {});

// What an import did, page by page of the scanned file.
struct ImportSummary {
    int filed = 0;        // filed under their copy and page
    int blank = 0;        // blank backs, skipped
    int already = 0;      // imported before (same image): nothing written
    int doubles = 0;      // a copy and page filed already: kept as a double
    int repeated = 0;     // the same image earlier in the file: nothing written, told as doubles
    int other_exam = 0;   // codes of another exam: refused, not kept
    int unrecognised = 0; // no readable code: kept for filing by hand
    QList<quint64> other_exams; // the other exams' ids, each once
    QStringList unreadable;     // "page N : why", pages that could not be read (counted as unrecognised)
    QStringList flagged;        // "page N : copie C, page P", filed from one code only (counted as filed)
    bool stopped = false;       // the teacher stopped it: pages stored so far stay
    // "Pages classées : F ; versos blancs : B ; déjà importées : K ; doublons : D ; autre examen : A ; non reconnues : U",
    // D counting the pages repeated inside the file.
    QString line() const;
    // 0 when every page was filed, skipped as blank or already there; 3 otherwise.
    int exit_status() const;
};
// Reads the scanned file (PDF, multi-page TIFF, or a folder of images), recognises its pages on
// every core and stores each filed, double or unrecognised page in a transaction of its own, in
// the file's order. `progress` is called on the caller's thread after each page, and again every
// tenth of a second while a page is being read (a window processes its events there); false stops
// after the page being stored, or at once while waiting. A PDF page not rendered within
// `page_time` (scan::kPageRenderTime unless told) is unreadable. An error half-way keeps the pages stored before it; store errors
// name the correction.
Result<ImportSummary> import_scans(Correction& correction, const QString& path, const Progress& progress = {});
Result<ImportSummary> import_scans(Correction& correction, const QString& path, const Progress& progress,
                                   std::chrono::milliseconds page_time);

} // namespace sheets
