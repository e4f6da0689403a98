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
// Those pages decoded: the exam's own copy of each, else the file at its path, else the file of
// that name beside the correction. An error names the page that is missing or unreadable.
Result<QList<QImage>> read_subject_pages(const Correction& correction);

} // namespace sheets
