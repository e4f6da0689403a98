/*
 * Converts the fields of a multiple-choice definition to and from their text forms in a .brm
 * section. Each field has a writer and a parser, and the parser accepts what the writer gives:
 * choices as "A;B;C", right answers as letters, the rule as a kind followed by key=value parts,
 * and box centres as "x,y" pairs, all separated by ";". Parsers return an Error whose description
 * is a lowercase French reason without a line number, which the section reader adds.
 */
#include "bareme/qcm_text.h"

#include "util/error_numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <charconv>
#include <cmath>

namespace {

const QChar kSeparator = u';';

Error refusal(const QString& why) { return Error{error_number::kTypeMismatch, why, {}}; }

const QString& mode_word(QcmMode mode)
{
    static const QString words[] = {QStringLiteral("toutourien"), QStringLiteral("parcase"), QStringLiteral("negatifs")};
    // Indexed by int(mode), so the order must follow the QcmMode enum.
    return words[int(mode)];
}

std::optional<QcmMode> mode_of(const QString& word)
{
    for (QcmMode mode : {QcmMode::ToutOuRien, QcmMode::ParCase, QcmMode::Negatifs})
        if (word == mode_word(mode))
            return mode;
    return std::nullopt;
}

std::optional<bool> flag_of(const QString& text)
{
    // Only "1" and "0" are accepted.
    if (text == u'1')
        return true;
    if (text == u'0')
        return false;
    return std::nullopt;
}

// Reads one key of a rule into it; why it cannot otherwise.
std::optional<QString> read_key(QcmRule& rule, const QString& key, const QString& value)
{
    // parse_rule sets the kind from the first part before reading any key, so this check sees the
    // rule's kind.
    if (key == QStringLiteral("mode")) {
        if (rule.kind != QcmKind::Multiple)
            return QStringLiteral("la clé mode ne vaut que pour une question à réponses multiples");
        const auto mode = mode_of(value);
        if (!mode)
            return QStringLiteral("mode « %1 » inconnu (toutourien, parcase ou negatifs)").arg(value);
        rule.mode = *mode;
        return std::nullopt;
    }
    if (key == QStringLiteral("noircir") || key == QStringLiteral("neutralisee")) {
        const auto flag = flag_of(value);
        if (!flag)
            return QStringLiteral("%1 vaut 0 ou 1, pas « %2 »").arg(key, value);
        (key == QStringLiteral("noircir") ? rule.noircir : rule.neutralisee) = *flag;
        return std::nullopt;
    }
    double* points = key == QStringLiteral("b")          ? &rule.b
                     : key == QStringLiteral("m")        ? &rule.m
                     : key == QStringLiteral("v")        ? &rule.v
                     : key == QStringLiteral("plancher") ? &rule.plancher
                                                         : nullptr;
    // Parsed before the key is examined so b, m, v, plancher and e share it; an unknown key is
    // reported as unknown, not as a bad number.
    const auto number = parse_points(value);
    if (key == QStringLiteral("e")) {
        if (rule.kind != QcmKind::Unique)
            return QStringLiteral("la clé e ne vaut que pour une question à réponse unique");
        if (!number)
            return QStringLiteral("e vaut un nombre, pas « %1 »").arg(value);
        rule.e = *number;
        return std::nullopt;
    }
    if (!points)
        return QStringLiteral("clé « %1 » inconnue").arg(key);
    if (!number)
        return QStringLiteral("%1 vaut un nombre, pas « %2 »").arg(key, value);
    *points = *number;
    return std::nullopt;
}

} // namespace

QString choices_text(int choices)
{
    QStringList letters;
    for (int i = 0; i < choices; ++i)
        letters << choice_letter(i);
    return letters.join(kSeparator);
}

Result<int> parse_choices(const QString& text)
{
    // split never gives an empty list: "" gives one part and is refused as too few. The text must
    // also equal what choices_text writes, so "A;C" and "a;b" are refused.
    const int choices = int(text.split(kSeparator).size());
    if (choices < qcm::kMinChoices || choices > qcm::kMaxChoices || text != choices_text(choices))
        return refusal(QStringLiteral("les choix sont les lettres de A à J dans l'ordre, de 2 à 10, séparées par « ; »"));
    return choices;
}

QString right_text(uint16_t right)
{
    QStringList letters;
    for (int i = 0; i < qcm::kMaxChoices; ++i)
        if ((right >> i) & 1)
            letters << choice_letter(i);
    return letters.join(kSeparator);
}

Result<uint16_t> parse_right(const QString& text, int choices)
{
    uint16_t right = 0;
    for (const QString& letter : text.split(kSeparator)) {
        // Each part must be one capital letter within the choices: with 3 choices, "A;C" sets bits
        // 0 and 2, giving 5, while "" or "D" is refused.
        const int choice = letter.size() == 1 ? letter[0].unicode() - u'A' : -1;
        if (choice < 0 || choice >= choices)
            return refusal(QStringLiteral("« %1 » n'est pas une lettre des choix").arg(letter));
        if ((right >> choice) & 1)
            return refusal(QStringLiteral("la lettre %1 est donnée deux fois").arg(letter));
        right |= uint16_t(1u << choice);
    }
    return right;
}

QString rule_text(const QcmRule& rule)
{
    const bool unique = rule.kind == QcmKind::Unique;
    // A default unique rule gives "unique;b=1;m=0;v=0;plancher=0;noircir=1".
    QStringList parts{unique ? QStringLiteral("unique") : QStringLiteral("multiple")};
    // mode is written only for a multiple rule and e only for a unique one, matching what read_key
    // accepts.
    if (!unique)
        parts << QStringLiteral("mode=") + mode_word(rule.mode);
    parts << QStringLiteral("b=") + points_text(rule.b) << QStringLiteral("m=") + points_text(rule.m)
          << QStringLiteral("v=") + points_text(rule.v);
    if (unique && rule.e)
        parts << QStringLiteral("e=") + points_text(*rule.e);
    parts << QStringLiteral("plancher=") + points_text(rule.plancher)
          << QStringLiteral("noircir=") + (rule.noircir ? u'1' : u'0');
    if (rule.neutralisee)
        parts << QStringLiteral("neutralisee=1");
    return parts.join(kSeparator);
}

Result<QcmRule> parse_rule(const QString& text)
{
    const QStringList parts = text.split(kSeparator);
    // Keys absent from the text keep QcmRule's defaults.
    QcmRule rule;
    if (parts[0] == QStringLiteral("multiple"))
        rule.kind = QcmKind::Multiple;
    else if (parts[0] != QStringLiteral("unique"))
        return refusal(QStringLiteral("la règle commence par unique ou multiple, pas « %1 »").arg(parts[0]));
    QSet<QString> seen;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equal = parts[i].indexOf(u'=');
        // A part with no '=' or starting with one is refused; the value is everything after the
        // first '='.
        if (equal <= 0)
            return refusal(QStringLiteral("« %1 » n'est pas de la forme clé=valeur").arg(parts[i]));
        const QString key = parts[i].left(equal);
        if (seen.contains(key))
            return refusal(QStringLiteral("la clé %1 est donnée deux fois").arg(key));
        seen.insert(key);
        if (auto why = read_key(rule, key, parts[i].mid(equal + 1)))
            return refusal(*why);
    }
    return rule;
}

QString boxes_text(const QVector<QPoint>& boxes)
{
    QStringList centres;
    for (const QPoint& box : boxes)
        centres << QStringLiteral("%1,%2").arg(box.x()).arg(box.y());
    return centres.join(kSeparator);
}

Result<QVector<QPoint>> parse_boxes(const QString& text)
{
    QVector<QPoint> boxes;
    // An empty text means the boxes are not placed yet. Otherwise each part must be an x,y pair of
    // whole numbers, as in "120,340;500,340"; qcm_fault checks the range.
    if (text.isEmpty())
        return boxes;
    for (const QString& centre : text.split(kSeparator)) {
        const QStringList xy = centre.split(u',');
        const auto x = parse_whole(xy.value(0)), y = parse_whole(xy.value(1));
        if (xy.size() != 2 || !x || !y)
            return refusal(QStringLiteral("« %1 » n'est pas un centre de case x,y en pixels").arg(centre));
        boxes << QPoint(*x, *y);
    }
    return boxes;
}

QString points_text(double value)
{
    // Shortest decimal form with a comma: 0.5 gives "0,5" and 1 gives "1".
    return QString::number(value, 'f', QLocale::FloatingPointShortest).replace(u'.', u',');
}

std::optional<double> parse_points(const QString& text)
{
    // Only a leading '-', digits and one separator followed by digits pass: "-0,25" passes, while
    // "1e3", "+1" and ".5" do not.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+([.,][0-9]+)?")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const std::string number = QString(text).replace(u',', u'.').toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> parse_whole(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The regex leaves overflow to toInt, which fails on a value outside int32 such as
    // "3000000000".
    const int32_t value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
