#pragma once
// Marked copies given back: each candidate's scanned pages as a PDF, every question's mark written
// in red beside its rectangle and, on the copy's first page, the total, the penalty and the class
// mean.
#include "sheets/answer_sheets.h"

#include <QString>
#include <QStringList>
#include <optional>

class Correction;

namespace sheets {

struct ReturnOptions {
    QString target;            // the folder of the PDFs, or with one_file the PDF to write
    bool one_file = false;     // the whole class in one PDF, in reference order
    bool comments = false;     // each question's comment from the barême under its mark
};

struct ReturnSummary {
    QStringList files;          // written whole, in the order written
    int copies = 0;             // candidates given back
    int pages = 0;              // pages written
    QStringList without_pages;  // candidates with no scanned page filed: no PDF
    QStringList unreadable;     // pages that could not be read or placed, each a sentence: left out
    bool stopped = false;       // the teacher stopped it: the files already written stay
};

// "1,5 / 2"; "— / 2" for a mark never given.
QString returned_mark_text(std::optional<float> mark, float maximum);
// The file name of a candidate's PDF: its reference made a file name, "<name> (2).pdf" and on
// when another reference of the class gives the same name (case ignored).
QStringList returned_file_names(const QStringList& references);

// Writes the PDFs. A file is written whole or not at all (QSaveFile); `progress` counts the pages
// and is called on the caller's thread; false stops before the next file is begun, and with
// one_file, nothing is written. A page that cannot be read (the store's error, damaged bytes, a
// transform no scan gives) is listed in `unreadable` and the others go on; a candidate none of
// whose pages can be read gets no file.
Result<ReturnSummary> return_copies(const Correction& correction, const ReturnOptions& options, const Progress& progress = {});

} // namespace sheets
