#pragma once
// A section of a .brm after its last question, in the file's own style: its header line, a count
// label and the count, then that many records, each a numbered line ("#QCM n° :  0") and its
// labelled values, a label line then its value: a text in double quotes or a whole number.
// The question reader stops after the last question, so it reads a file with sections unchanged.
#include "bareme/bareme_file.h"

struct BrmField {
    QString label; // "NomQuestion="
    bool quoted;   // a text between double quotes; else a whole number
};

struct BrmSectionLayout {
    QString name;         // in messages: "QCM"
    QString header;       // "## VOXA - QCM - Version : 00.100"
    QString count_label;  // "NombreQCM="
    QString record_label; // "#QCM n° :", followed by two blanks and the record's index
    QVector<BrmField> fields;
};

struct BrmValue {
    QString text;       // a text without its quotes; a whole number as written
    int32_t number = 0; // a whole number's value
    int line = 0;       // where it stands, for messages
};
using BrmRecord = QVector<BrmValue>; // one value per field, in the layout's order

// The section's lines for these records, each one text per field (a whole number in figures);
// none when there is no record. A text that cannot stand between double quotes on one line is
// refused.
Result<QStringList> brm_section_lines(const BrmSectionLayout& layout, const QVector<QStringList>& records);

// Reads the rest of a section whose header line was just read.
Result<QVector<BrmRecord>> read_brm_section(BaremeFileReader& reader, const BrmSectionLayout& layout);

// « Section « QCM » incorrecte à la ligne 47 : why. »
Error brm_section_error(const BrmSectionLayout& layout, int line, const QString& why);
