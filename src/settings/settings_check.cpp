/*
 * Checks and stores the settings dialog's texts without any widget. check_settings tests the base
 * directory, then the candidate file when one is given, then the three numbers against [0, 100],
 * and returns the first failure's message. store_settings writes the texts into the Settings
 * values and the candidate-file setting, then saves. current_settings_texts builds the texts back
 * from the stored values. Every number test, and the stored penalty limit, read only the digits
 * that follow the leading blanks.
 */
#include "settings_check.h"

#include "settings.h"
#include "util/numbers.h"

#include <QFileInfo>

namespace {

// The run of digits after the leading blanks, or "" when none starts there.
QString leading_digits(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const qsizetype start = i;
    // isDigit also accepts digits of other scripts; the test below 128 keeps only ASCII 0 to 9.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    // For "  12.7", start is 2 and i stops at the '.', so the result is "12"; for "abc" it is "".
    return text.mid(start, i - start);
}

} // namespace

bool check_number_text(const QString& text, int min, int max)
{
    const QString digits = leading_digits(text);
    if (digits.isEmpty())
        return false;
    // A long run of digits is out of range however it would be stored.
    const double number = digits.size() > 9 ? double(max) + 1 : digits.toDouble();
    return number >= min && number <= max;
}

QString check_settings(const SettingsTexts& t)
{
    if (!QFileInfo(t.base_path).isDir())
        return QStringLiteral("Le répertoire de base n'existe pas");
    // An empty candidate file passes: no list is then set.
    if (!t.cand_file.isEmpty() && !QFileInfo(t.cand_file).isFile())
        return QStringLiteral("Le fichier de candidats n'existe pas");
    if (!check_number_text(t.val_min, 0, 100))
        return QStringLiteral("Valeur minimale incorrecte");
    if (!check_number_text(t.val_max, 0, 100))
        return QStringLiteral("Valeur maximale incorrecte");
    if (!check_number_text(t.mino_max, 0, 100))
        return QStringLiteral("pourcentage de minoration incorrect");
    return {};
}

void store_settings(Settings& settings, const SettingsTexts& t)
{
    AppSettings& values = settings.values();
    values.BasePath = t.base_path;
    write_setting(SettingKey::CandidateListFile, t.cand_file);
    // "10%" or "12.7" keep their leading digits only.
    values.MinoMax = int16_t(leading_digits(t.mino_max).toInt());
    values.ValMax = float(lenient_number(t.val_max));
    values.ValMin = float(lenient_number(t.val_min));
    settings.save();
}

SettingsTexts current_settings_texts(const Settings& settings)
{
    const AppSettings& values = settings.values();
    // The values follow the order of SettingsTexts' fields: base path, candidate file, min, max,
    // penalty limit.
    return {values.BasePath, read_setting(SettingKey::CandidateListFile), signed_text(values.ValMin),
            signed_text(values.ValMax), signed_text(values.MinoMax)};
}
