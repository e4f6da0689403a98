#pragma once
#include <QString>
#include <QVector>

enum class FieldType { Text, Single, Boolean, Long };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    bool required = false;
    // Only text fields that allow it accept the empty text.
    bool allow_zero_length = false;
};

struct TableDef {
    QString name;
    QVector<FieldDef> fields; // in ordinal order
};

// The one way an identifier reaches SQL text: between double quotes, inner quotes doubled.
QString quote_identifier(const QString& name);
