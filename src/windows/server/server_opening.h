#pragma once
// What the marking and analysis windows ask the teacher about exams on a server: the password of
// an opening (asked again while the server refuses it), the server and exam to open or publish
// to, the file of a .mdb snapshot. The work itself is the locations' (location/exam_location.h).
// A password typed is kept in the process's ServerPasswords, so a reconnection or a second window
// does not ask again; it is never written anywhere.
#include "location/exam_location.h"
#include "store/server/server_passwords.h"

class QWidget;

// A correction file, or an exam at a postgresql:// address (the password asked when not known,
// and asked again in the same dialog while the server refuses it). `questions_read` as open_exam's.
Result<std::unique_ptr<Correction>> open_correction_at(const QString& location, ServerPasswords& passwords,
                                                       QWidget* parent, QuestionsRead questions_read = {});
// The teacher closed the password dialog: nothing to report.
bool opening_cancelled(const Error& error);
// A failed opening of open_correction_at (its source the location), unless cancelled.
void show_opening_error(const Error& error);
// Asks for a server and one of its exams; its address, or "" when cancelled.
QString choose_server_exam(const Settings& settings, ServerPasswords& passwords, QWidget* parent);
// Asks for a server and an exam name and copies the correction there (barême, candidates,
// marks, history); the new exam's address, or "" when cancelled or refused (then reported).
QString publish_correction(const Correction& correction, const Settings& settings, ServerPasswords& passwords,
                           QWidget* parent);
// Writes the exam, as its store holds it now, into a new .mdb file chosen by the teacher.
void export_snapshot(const Correction& correction, const Settings& settings);
