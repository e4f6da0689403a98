#pragma once
// Where an exam is kept: a correction file (a .mdb path) or an exam on a PostgreSQL server (a
// postgresql:// address). Which store a location opens, the last server used, publishing a
// correction to a server, its .mdb snapshot and the captions the windows show. No widgets: the
// windows ask the teacher (a password, a file) and call these.
#include "correction/correction.h"
#include "store/server/server_address.h"
#include "store/server/server_store.h"
#include "util/user_dialogs.h"

#include <memory>

class Settings;

// What a window's title names: the exam of an address, the base name of a file.
QString location_name(const QString& location);
// A location as a message names it: "exam — user@host" for an address, the path of a file.
QString location_caption(const QString& location);
// A recent correction as the File menu shows it: the caption of an address (the whole address
// stays the entry's tooltip), a file by its folder and name.
QString recent_caption(const QString& location);
// What a failed opening's message begins with: the file's path, or the exam as the menus name it.
QString opening_context(const QString& location);

// The checks of opening a correction file, without keeping it open: a missing file, another
// program's file or a damaged one is refused before a byte of it is written.
Status check_correction_file(const QString& path);
// Opens the exam at a location: the correction file, or the exam at the address with that
// password (a server that answers becomes the last server used). An error of open_exam names the
// location when it names nothing else. `questions_read`, when given, is called with a file's
// questions before its marks are read.
using QuestionsRead = std::function<void(const QVector<BaremeQuestion>&)>;
Result<std::unique_ptr<Correction>> open_exam(const QString& location, const Secret& password = {},
                                              QuestionsRead questions_read = {});
Result<std::unique_ptr<Correction>> open_server_exam(const ServerAddress& address, const Secret& password);

// The server an exam was last opened, listed or published on, to fill the server dialog; before
// any, the last one the recent corrections name; before any, the local default.
ServerAddress last_server(const Settings& settings);
// Written at once, as the recent files are: the next dialog offers it even after a crash.
void remember_server(const ServerAddress& address);
// The server's exams; a server that answered is remembered.
Result<QVector<ServerExam>> list_server_exams(const ServerAddress& address, const Secret& password);

// An exam as its store holds it now, with its whole history and its pictures: what is published
// or exported. Its scanned pages are read from the correction copied, which stays open meanwhile.
struct ExamCopy {
    StoredExam exam;
    QVector<Change> history;
    ExamPictures pictures;
};
Result<ExamCopy> copy_exam(const Correction& correction);
// Copies the exam to the server under address.exam; an exam of that name is replaced only when
// `replace` (server_error::kExamExists otherwise). The server is remembered once it is published.
Status publish_exam(const ExamCopy& copy, const ServerAddress& address, const Secret& password, bool replace);
// Writes the exam into a new correction file at `path`, replacing the file there (and its journal);
// a failed writing leaves no file.
Status write_exam_snapshot(const ExamCopy& copy, const QString& path);

// The save dialog of an export of the exam at `location`: "<exam name>.<extension>" proposed in
// the correction's folder, or for an exam on a server in the folder of the last correction file
// opened (the base folder when there is none).
UserDialogs::FileRequest export_request(const QString& title, const QString& filter, const QString& extension,
                                        const QString& location, const Settings& settings);
