#pragma once
// The paper an exam's sheets are printed on, as the exam keeps its name (SheetSetup::paper).
#include <QPageSize>
#include <QString>

namespace sheets {

inline const QString kLetterPaper = QStringLiteral("Letter");
inline const QString kA4Paper = QStringLiteral("A4");

inline QPageSize paper_size(const QString& name)
{
    return QPageSize(name == kLetterPaper ? QPageSize::Letter : QPageSize::A4);
}
inline QString paper_name(const QPageSize& size)
{
    return size.id() == QPageSize::Letter ? kLetterPaper : kA4Paper;
}

} // namespace sheets
