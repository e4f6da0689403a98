/*
 * Writes and reads the two sections that follow a barême's last question: the multiple-choice
 * definitions and the comment banks. Each section is described by a BrmSectionLayout, and the
 * brm_section code turns records (one text per field) into lines and lines back into BrmRecords.
 * Writing walks the questions in barême order and builds records from the barême's maps. Reading
 * checks each record against the questions already read, converts it, and stores it with set_qcm
 * or set_comment_bank. The questions must therefore already be in the barême when
 * read_bareme_sections runs.
 */
#include "bareme/bareme_sections.h"

#include "bareme/brm_section.h"
#include "bareme/qcm_text.h"

namespace {

const QString kName = QStringLiteral("NomQuestion=");

// The fields' order here is the order of the QcmValue enum below, which indexes a BrmRecord, so
// adding or moving a field means changing both. Only the box side is a bare whole number; every
// other value is written between double quotes.
const BrmSectionLayout& qcm_layout()
{
    static const BrmSectionLayout layout{QStringLiteral("QCM"), kQcmSectionHeader, QStringLiteral("NombreQCM="),
                                         QStringLiteral("#QCM n° :"),
                                         {{kName, true},
                                          {QStringLiteral("Choix="), true},
                                          {QStringLiteral("Bonnes="), true},
                                          {QStringLiteral("Règle="), true},
                                          {QStringLiteral("Cases="), true},
                                          {QStringLiteral("CôtéCase="), false}}};
    return layout;
}
// Indexes into a QCM BrmRecord, one per field of qcm_layout, in the same order.
enum QcmValue { kQcmName, kChoices, kRight, kRule, kBoxes, kBoxSide };

// Follows the same rules as the QCM layout: CommentValue follows this field order, and the comment
// number is the only unquoted value.
const BrmSectionLayout& comment_layout()
{
    static const BrmSectionLayout layout{QStringLiteral("Commentaires"), kCommentSectionHeader,
                                         QStringLiteral("NombreCommentaires="), QStringLiteral("#Commentaire n° :"),
                                         {{kName, true}, {QStringLiteral("Numéro="), false}, {QStringLiteral("Texte="), true}}};
    return layout;
}
enum CommentValue { kCommentName, kNumber, kText };

// Maps a fault's field to the record index whose line the message cites, so a rule fault is
// reported at the line of the "Règle=" value; any other value falls back to the name's line.
int value_of(QcmField field)
{
    switch (field) {
    case QcmField::Choices: return kChoices;
    case QcmField::Right: return kRight;
    case QcmField::Rule: return kRule;
    case QcmField::Boxes: return kBoxes;
    case QcmField::BoxSide: return kBoxSide;
    }
    return kQcmName;
}

// The records of each section, in the order of the questions.
Result<QVector<QStringList>> qcm_records(const Bareme& bareme)
{
    // Walks the questions rather than the map, so definitions are written in question order; a
    // definition stored under a name that is no question is never written.
    QVector<QStringList> records;
    for (int32_t i = 0; i < bareme.count(); ++i) {
        const QString name = bareme.get(i).Etiquette;
        const auto found = bareme.qcm_questions().constFind(name);
        if (found == bareme.qcm_questions().cend())
            continue;
        // A definition the reader would refuse is refused here first, so a written file reads
        // back; the message names the question, as in "Question à choix multiples Q3 : …".
        if (const auto fault = qcm_fault(*found))
            return Error{file_error::kTypeMismatch,
                         QStringLiteral("Question à choix multiples %1 : %2.").arg(name, fault->why), {}};
        // One text per field, in qcm_layout's order; the box side is written in figures.
        records << QStringList{name, choices_text(found->choices), right_text(found->right), rule_text(found->rule),
                               boxes_text(found->boxes), QString::number(found->box_side)};
    }
    return records;
}

QVector<QStringList> comment_records(const Bareme& bareme)
{
    QVector<QStringList> records;
    for (int32_t i = 0; i < bareme.count(); ++i) {
        const QString name = bareme.get(i).Etiquette;
        // value() gives an empty bank for a question without one, and an empty bank adds no
        // record.
        const CommentBank bank = bareme.comment_banks().value(name);
        // Each non-empty comment becomes its own record carrying its number: a bank holding only
        // comments 2 and 5 gives two records numbered 2 and 5, and both numbers come back
        // unchanged on reading.
        for (int n = 1; n <= kBankComments; ++n)
            if (!bank.texts[n - 1].isEmpty())
                records << QStringList{name, QString::number(n), bank.texts[n - 1]};
    }
    return records;
}

// The question a record names, which must be in the barême.
Result<QString> named_question(const Bareme& bareme, const BrmSectionLayout& layout, const BrmValue& name)
{
    // Refused at the line of the name's value, under the layout's section name.
    if (bareme.find_by_name(name.text) < 0)
        return brm_section_error(layout, name.line, QStringLiteral("la question « %1 » n'est pas dans le barême").arg(name.text));
    return name.text;
}

// A value's text form read, or refused at its line.
template <class T>
Result<T> at_line(Result<T> read, const BrmSectionLayout& layout, const BrmValue& value)
{
    // The parsers give no line, so their description is kept and the line of the failing value is
    // added.
    if (!read)
        return brm_section_error(layout, value.line, read.error().description);
    return read;
}

Result<QcmQuestion> qcm_from(const BrmRecord& record)
{
    const BrmSectionLayout& layout = qcm_layout();
    QcmQuestion question;
    // Choices are parsed first because parse_right needs their count to bound the letters: with 4
    // choices, "E" is refused.
    auto choices = at_line(parse_choices(record[kChoices].text), layout, record[kChoices]);
    if (!choices)
        return choices.status();
    question.choices = *choices;
    auto right = at_line(parse_right(record[kRight].text, question.choices), layout, record[kRight]);
    if (!right)
        return right.status();
    question.right = *right;
    auto rule = at_line(parse_rule(record[kRule].text), layout, record[kRule]);
    if (!rule)
        return rule.status();
    question.rule = *rule;
    auto boxes = at_line(parse_boxes(record[kBoxes].text), layout, record[kBoxes]);
    if (!boxes)
        return boxes.status();
    question.boxes = *boxes;
    // read_brm_section has already read this as a whole number; its range is checked by qcm_fault
    // below.
    question.box_side = record[kBoxSide].number;
    // The parsers check each value alone, while qcm_fault checks them together (a unique rule with
    // two right letters, a box count that does not match the choices); the error cites the line of
    // the field it blames.
    if (const auto fault = qcm_fault(question))
        return brm_section_error(layout, record[value_of(fault->field)].line, fault->why);
    return question;
}

Status read_qcm_section(BaremeFileReader& reader, Bareme& bareme)
{
    const BrmSectionLayout& layout = qcm_layout();
    // read_bareme_sections has just consumed the header line, so reading starts at the count
    // label.
    auto records = read_brm_section(reader, layout);
    if (!records)
        return records.status();
    for (const BrmRecord& record : *records) {
        auto name = named_question(bareme, layout, record[kQcmName]);
        if (!name)
            return name.status();
        // A second record for the same question is refused rather than replacing the first.
        if (bareme.qcm_questions().contains(*name))
            return brm_section_error(layout, record[kQcmName].line,
                                     QStringLiteral("la question « %1 » est définie deux fois").arg(*name));
        auto question = qcm_from(record);
        if (!question)
            return question.status();
        // Stored only once the whole record is accepted; definitions from earlier records of the
        // section stay in the barême when a later record is refused.
        bareme.set_qcm(*name, *question);
    }
    return {};
}

Status read_comment_section(BaremeFileReader& reader, Bareme& bareme)
{
    const BrmSectionLayout& layout = comment_layout();
    auto records = read_brm_section(reader, layout);
    if (!records)
        return records.status();
    for (const BrmRecord& record : *records) {
        auto name = named_question(bareme, layout, record[kCommentName]);
        if (!name)
            return name.status();
        const int32_t number = record[kNumber].number;
        // Numbers run from 1 to kBankComments because they index texts[number - 1].
        if (number < 1 || number > kBankComments)
            return brm_section_error(layout, record[kNumber].line,
                                     QStringLiteral("un numéro de commentaire va de 1 à %1").arg(kBankComments));
        // An empty text would look like no comment at all, so it is refused rather than stored.
        if (record[kText].text.isEmpty())
            return brm_section_error(layout, record[kText].line, QStringLiteral("un commentaire vide"));
        // The bank is copied, changed and stored back, so comments that earlier records gave the
        // same question are kept.
        CommentBank bank = bareme.comment_banks().value(*name);
        if (!bank.texts[number - 1].isEmpty())
            return brm_section_error(layout, record[kNumber].line,
                                     QStringLiteral("le commentaire %1 de la question « %2 » est donné deux fois").arg(number).arg(*name));
        bank.texts[number - 1] = record[kText].text;
        bareme.set_comment_bank(*name, bank);
    }
    return {};
}

// Past the last question: what a line of this version's sections begins with.
const QString kSectionStart = QStringLiteral("## VOXA");

// Keeps a message short: a header longer than 80 characters is cut to its first 80 plus an
// ellipsis.
QString shown(const QString& line) { return line.size() > 80 ? line.left(80) + u'…' : line; }

} // namespace

Result<QStringList> bareme_section_lines(const Bareme& bareme)
{
    auto qcm = qcm_records(bareme);
    if (!qcm)
        return qcm.status();
    // brm_section_lines gives no lines for no records, so a barême without definitions or comments
    // adds nothing after its last question.
    auto qcm_lines = brm_section_lines(qcm_layout(), *qcm);
    if (!qcm_lines)
        return qcm_lines;
    auto comment_lines = brm_section_lines(comment_layout(), comment_records(bareme));
    if (!comment_lines)
        return comment_lines;
    // The QCM section is written first; reading accepts either order.
    return *qcm_lines + *comment_lines;
}

Status read_bareme_sections(BaremeFileReader& reader, Bareme& bareme)
{
    // One flag per section, so each may appear once, in either order.
    bool qcm_read = false, comments_read = false;
    while (!reader.at_end()) {
        auto line = reader.next_line();
        if (!line)
            return line.status();
        // Blanks around a line are ignored, and a blank line is passed over.
        const QString header = line->trimmed();
        if (header.isEmpty())
            continue;
        const bool qcm = header == kQcmSectionHeader;
        // Any other non-blank line is refused: one starting with kSectionStart is reported as an
        // unknown section, anything else as stray text after the last question.
        if (!qcm && header != kCommentSectionHeader)
            return Error{file_error::kTypeMismatch,
                         (header.startsWith(kSectionStart) ? QStringLiteral("Section inconnue à la ligne %1 : %2")
                                                           : QStringLiteral("Texte inattendu après la dernière question, à la ligne %1 : %2"))
                             .arg(reader.line())
                             .arg(shown(header)),
                         {}};
        // Refers to the flag of the section just met; it is set before the section is read, so a
        // repeat is caught at its header.
        bool& read = qcm ? qcm_read : comments_read;
        if (read)
            return brm_section_error(qcm ? qcm_layout() : comment_layout(), reader.line(), QStringLiteral("section donnée deux fois"));
        read = true;
        // The section reader consumes its count and records, so the loop resumes on the line after
        // its last value.
        if (Status status = qcm ? read_qcm_section(reader, bareme) : read_comment_section(reader, bareme); !status)
            return status;
    }
    return {};
}
