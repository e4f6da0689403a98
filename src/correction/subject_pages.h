#pragma once
// The subject's page images taken into an exam: each distinct image file the barême's questions
// name, in the order they first use it, kept under its file name (subject_page_name). A file
// that cannot be read is left out (the window then looks for it by its path, as before), and so
// are files of one name in different folders: one name must never show another page.
#include "bareme/bareme_question.h"
#include "store/exam_store.h"

// The pages of these questions, read from their files.
QVector<SubjectPage> subject_pages_of(const QVector<BaremeQuestion>& questions);

// After the barême kept in the exam changed from `before` to `after`: the pages whose path
// changed are read again from their files, the others kept as the exam holds them; the exam then
// keeps the pages `after` uses. Nothing is written when no path changed.
Status take_changed_subject_pages(ExamStore& store, const QVector<BaremeQuestion>& before, const QVector<BaremeQuestion>& after);
