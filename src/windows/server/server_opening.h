#pragma once
// What the marking and analysis windows do with exams on a server: open one (asking for the
// password), publish the open correction, bring an exam back as a .mdb file. A password typed
// once is kept in this process's memory for the exam's address, so a reconnection or a second
// window does not ask again; it is never written anywhere.
#include "correction/correction.h"
#include "util/user_dialogs.h"

#include <memory>

class QWidget;

// A correction file, or an exam at a postgresql:// address (the password asked when not known,
// and asked again in the same dialog while the server refuses it).
Result<std::unique_ptr<Correction>> open_correction_at(const QString& location, QWidget* parent);
// The teacher closed the password dialog: nothing to report.
bool opening_cancelled(const Error& error);
// What a failed opening's message begins with: the file's path, or the exam as the menus name it.
QString opening_context(const QString& location);
// A failed opening of open_correction_at (its source the location), unless cancelled.
void show_opening_error(const Error& error);
// Asks for a server and one of its exams; its address, or "" when cancelled.
QString choose_server_exam(QWidget* parent);
// Asks for a server and an exam name and copies the correction there (barême, candidates,
// marks, history); the new exam's address, or "" when cancelled or refused (then reported).
QString publish_correction(const Correction& correction, QWidget* parent);
// The save dialog of an export of the exam at `location`: "<exam name>.<extension>" proposed in
// the correction's folder, or for an exam on a server in the folder of the last correction file
// opened (the base folder when there is none).
UserDialogs::FileRequest export_request(const QString& title, const QString& filter, const QString& extension,
                                        const QString& location);
// Writes the exam, as its store holds it now, into a new .mdb file chosen by the teacher.
void export_snapshot(const Correction& correction, QWidget* parent);
// What a window's title names: the exam of an address, the base name of a file.
QString location_name(const QString& location);
// A location as a message names it: "exam — user@host" for an address, the path of a file.
QString location_caption(const QString& location);
// A recent correction as the File menu shows it: the caption of an address (the whole address
// stays the entry's tooltip), a short path for a file.
QString recent_caption(const QString& location);
