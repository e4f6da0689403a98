#pragma once
// "Importer des copies scannées": the copier's file chosen, read behind a progress (pages done,
// pages per second, "Annuler"), and one summary at the end.
#include "sheets/answer_sheets.h"

#include <QString>

class Correction;
class Settings;
class QWidget;

// What the progress says after `done` pages of `total` in `seconds`.
QString import_progress_text(int done, int total, double seconds);
// The summary told at the end: the source, whether it was stopped, the summary's line as the
// command line prints it, the other exams met.
QString import_summary_text(const sheets::ImportSummary& summary, const QString& source);

// The menu's whole work. The scanned file is a PDF, a TIFF, or a picture standing for the
// folder of pictures it lies in. False when no file was chosen; true after an error too, since
// the pages stored before it stay.
bool import_scanned_copies(Correction& correction, const Settings& settings, QWidget* parent);
