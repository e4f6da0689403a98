#pragma once
// What a barême file holds after its last question: the multiple-choice definitions and the
// comment banks, each a section naming its questions. A barême without them is written as before.
#include "bareme/bareme_file.h"

inline const QString kQcmSectionHeader = QStringLiteral("## VOXA - QCM - Version : 00.100");
inline const QString kCommentSectionHeader = QStringLiteral("## VOXA - Commentaires - Version : 00.100");

// The lines that follow the last question; none for a barême without definitions or comments.
// A definition that could not be read back is refused, naming its question.
Result<QStringList> bareme_section_lines(const Bareme& bareme);

// Reads what follows the last question into the barême, whose questions are read: each section
// once, in any order, blank lines passed over. Anything else is refused, naming its line.
Status read_bareme_sections(BaremeFileReader& reader, Bareme& bareme);
