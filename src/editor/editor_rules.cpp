/*
 * Window-free checks and texts for the barême editor. name_refusal and name_conflict together
 * decide whether a question name is accepted. The first checks the name's characters. The second
 * checks, ignoring case, that the name clashes neither with a reserved column name nor with
 * another question. The remaining functions build captions and messages from fixed strings and
 * number formatting.
 */
#include "editor_rules.h"

#include "util/numbers.h"
#include "util/text_lines.h"
#include "util/paths.h"

#include <cmath>

const std::array<ZoomEntry, 8>& zoom_entries()
{
    // Index 3 is 100%, matching kZoom100; the last two entries are fitting modes, not percentages.
    static const std::array<ZoomEntry, 8> entries{{
        {QStringLiteral("33%"), 33},
        {QStringLiteral("50%"), 50},
        {QStringLiteral("75%"), 75},
        {QStringLiteral("100%"), 100},
        {QStringLiteral("150%"), 150},
        {QStringLiteral("200%"), 200},
        {QStringLiteral("(largeur page)"), -1},
        {QStringLiteral("(hauteur page)"), -2},
    }};
    return entries;
}

QString zoom_caption(int datum, float zoom)
{
    // A fixed entry shows no number. A fitting mode shows the zoom it computed, rounded to a whole
    // percent, so 0.847 shows 85.
    if (datum > 0)
        return QStringLiteral("&Zoom");
    return QStringLiteral("&Zoom : ") + signed_text(round_half_even(double(zoom) * 100)) + u'%';
}

QString name_refusal(const QString& name)
{
    if (name.isEmpty())
        return editor_text::kNoName;
    static const QString allowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_");
    // Each character must be ASCII and, once upper-cased, in the allowed set. So lower-case
    // letters pass: "q1-a" is accepted and "é" is refused.
    for (QChar c : name) {
        // Upper-casing must not turn a foreign letter (the dotless i) into an allowed one.
        if (c.unicode() > 127 || !allowed.contains(c.toUpper()))
            return editor_text::kBadNameCharacter;
    }
    return {};
}

QString name_conflict(const QString& name, const Bareme& bareme)
{
    static const QStringList reserved{QStringLiteral("Minoration"), QStringLiteral("rowid"),
                                      QStringLiteral("oid"), QStringLiteral("_rowid_")};
    // Reserved names are matched without case, so "MINORATION" is refused as well.
    bool taken = reserved.contains(name, Qt::CaseInsensitive);
    // The loop stops at the first clash. A question spelled exactly like the name is skipped, so
    // only the same name in another case counts.
    for (int32_t i = 0; i < bareme.count() && !taken; ++i) {
        const QString other = bareme.get(i).Etiquette;
        taken = other != name && other.compare(name, Qt::CaseInsensitive) == 0;
    }
    return taken ? editor_text::kReservedName + name : QString();
}

QString comment_refusal(const QString& comment)
{
    return comment.contains(u'"') ? editor_text::kBadCommentCharacter : QString();
}

QString page_refusal(const QString& page_path)
{
    return page_path.contains(u'"') ? editor_text::kBadPageCharacter : QString();
}

QString mark_list_refusal(float min, float max)
{
    return QStringLiteral("Erreur de syntaxe pour les notes, ou valeur non permise : ") + kCrLf
        + QStringLiteral("Les notes doivent être comprises entre ") + general_text(min) + QStringLiteral(" et ")
        + general_text(max);
}

QString form_caption(const QString& bareme_file, const QString& image_file)
{
    QString text = QStringLiteral("Elaboration du barême ");
    // Each part is added only when its file is given, so two empty paths give the bare title.
    if (!bareme_file.isEmpty())
        text += u'[' + file_name(bareme_file) + QStringLiteral("] ");
    if (!image_file.isEmpty())
        text += QStringLiteral(": ") + file_name(image_file);
    return text;
}

QString subtotals_text(const QVector<float>& subtotals)
{
    QString text;
    for (float value : subtotals) {
        // -1 ends the subtotals, so values after it are ignored.
        if (value == -1)
            break;
        text += general_text(value) + QStringLiteral(" ; ");
    }
    return text;
}

int navigation_target(int current, int step, int count)
{
    // Clamps to the list: going up from -1 or 0 gives 0, and going down from the last entry stays
    // there. With count 0, going down gives -1.
    return step < 0 ? max_of(current + step, 0) : min_of(current + step, count - 1);
}

QString failure_text(const QString& description, int number)
{
    return description + u'(' + signed_text(number) + u')';
}

UserDialogs::Message attention_question(const QString& text, UserDialogs::Icon icon, UserDialogs::Buttons buttons)
{
    return {text, icon, buttons, editor_text::kTitle};
}
