#pragma once
// The subject's page images a correction's answer sheets are printed over.
#include "util/result.h"

#include <QImage>
#include <QList>
#include <QStringList>

class Correction;

namespace sheets {

// Each distinct page the questions name (FichierGraphique), in the order they first use it.
QStringList subject_page_names(const Correction& correction);

// The subject page each page of the printed sheets carries, page 1 first: the list the exam kept
// at its first printing (by subject_page_name), so a barême changed since moves nothing printed;
// for an exam printed before the list was kept, or never printed, the pages the questions name
// (subject_page_names).
Result<QStringList> sheet_pages(const Correction& correction);
// The page of the sheet (from 1) that carries the subject page at this path; 0 when none does.
int sheet_page_of(const QStringList& pages, const QString& image_path);

// What a printing prints: the pages kept, then those the questions name that they lack (a
// barême extended since). `keep`: the list to keep once printed; empty when it is kept already,
// or when two folders give the barême one file name (the pages are then computed each time).
struct SheetPlan {
    QStringList pages;
    QStringList keep;
};
Result<SheetPlan> sheet_plan(const Correction& correction);

// Where the teacher may file a scanned page by hand: under a copy printed, as a page of the sheet.
struct FilingTargets {
    QList<int> copies; // the copies printed, ascending
    int pages = 0;     // the sheet's pages
    // Why a page cannot go there, in French; empty when it can.
    QString fault(int copy, int page) const;
};
Result<FilingTargets> filing_targets(const Correction& correction);

// The sheet's pages decoded: the exam's own copy of each, else the file at its path, else the
// file of that name beside the correction. An error names the page that is missing or unreadable.
Result<QList<QImage>> read_subject_pages(const Correction& correction, const QStringList& pages);

} // namespace sheets
