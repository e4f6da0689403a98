#pragma once
// One change of an exam's marks, as the history keeps it and the change feed gives it back:
// who changed which cell of which candidate, from what to what, when and from where.
#include <QDateTime>
#include <QString>
#include <optional>

namespace change_source {
// Where a change was made; stored with it in the history.
inline const QString kKeyboard = QStringLiteral("clavier");       // the marking window's keys
inline const QString kGrid = QStringLiteral("grille");            // the analysis window's grid
inline const QString kUndo = QStringLiteral("annulation");        // Ctrl+Z
inline const QString kFirstDisplay = QStringLiteral("affichage"); // the penalty 0 of a first display
inline const QString kClassList = QStringLiteral("liste");        // the predefined class list
inline const QString kScans = QStringLiteral("copies scannées");  // a blank copy's pages imported
} // namespace change_source

struct Change {
    enum class Kind { Mark, Added, Renamed, Deleted };

    Kind kind = Kind::Mark;
    qint64 candidate = 0;       // the candidate's id in the store
    QString reference;          // its reference (the new one for Added and Renamed)
    QString old_reference;      // Renamed and Deleted
    int field = 0;              // Mark: 1 … question count for a question, then the penalty
    std::optional<float> old_value; // Mark: Null when none was given
    std::optional<float> new_value; // Mark: Null when cleared
    QString source;
    QString author;
    QDateTime time;
    qint64 revision = 0;        // its place in the change feed, once stored
};
