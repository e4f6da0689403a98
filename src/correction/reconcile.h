#pragma once
// The barême a correction holds, compared with the barême file of the same name beside it. The
// correction takes the file's version when only mark lists, comments, images, subtotal ends or
// rectangles changed; what the comparison found comes back as messages for the window.
#include "bareme/bareme_question.h"
#include "util/user_dialogs.h"

#include <QVector>
#include <optional>

struct Reconciliation {
    QVector<Notice> notices;
    // The file's questions, to be stored in the correction; empty when it keeps its own.
    std::optional<QVector<BaremeQuestion>> update;
};

// An error names the barême file.
Result<Reconciliation> reconcile_with_file(const QVector<BaremeQuestion>& questions, const QString& bareme_path);

// The notice told once the correction took the file's version.
Notice correction_updated_notice();
// The notice told when it could not take it: the correction is read-only.
Notice correction_not_updated_notice();
