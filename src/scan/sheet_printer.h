#pragma once
// The answer sheets' PDF: for each copy, every subject page with its three codes, its footer and,
// on page 1, the name box (with the candidate's reference when there is one).
#include "scan/sheet_code.h"
#include "util/result.h"

#include <QImage>
#include <QList>
#include <QPageSize>
#include <QString>
#include <functional>

namespace scan {

struct SheetCopy {
    int copy = 0;          // 1..kMaxCopy
    QString reference;     // printed in the name box; empty for a blank copy
};

struct PrintRequest {
    uint64_t exam_id = 0;
    QString exam_name;             // in every footer
    QPageSize paper = QPageSize(QPageSize::A4);
    QList<QImage> subject_pages;   // in order, 1..kMaxPages of them
    QList<SheetCopy> copies;       // printed in this order
};

// Called after each printed page with the pages done and the total; false stops the printing.
using PrintProgress = std::function<bool(int done, int total)>;

// Writes the PDF to `file_name` through a QSaveFile: a failure or a stop leaves the file that was
// there (or none) untouched. A stop returns ok with nothing written: the caller asked for it.
// Errors (French): a request out of range, an empty subject page, a file that cannot be written.
Status print_answer_sheets(const QString& file_name, const PrintRequest& request, const PrintProgress& progress = {});

// The code's modules, one pixel each (black on white, no quiet zone), as ZXing-cpp writes them.
QImage code_modules(const SheetCode& code);

} // namespace scan
