/*
 * Brings an exam total to the school's scale using only integer arithmetic, and validates the
 * scale settings. Floats are first rounded to ten-thousandths with llround. The scaled mark is an
 * integer quotient whose remainder decides the rounding, and the result is kept in hundredths.
 * kHundredths maps RoundingStep indexes to hundredths in both directions.
 */
#include "mark_scale.h"

#include <QLocale>
#include <cmath>

namespace {

// This is indexed by the RoundingStep value, so it must keep the enum's order, which
// rounding_step_names also follows.
constexpr int kHundredths[] = {1, 10, 25, 50, 100};

// For example, 17.5f gives 175000.
qint64 ten_thousandths(float value) { return std::llround(double(value) * 10000); }

} // namespace

bool MarkScale::valid() const
{
    // A maximum of 0 is valid: it means no maximum was kept.
    return scale >= kMin && scale <= kMax && valid_incomplete_word(incomplete) && maximum >= 0 && maximum <= kLargestMaximum;
}

QStringList rounding_step_names()
{
    return {QStringLiteral("au centième"), QStringLiteral("au dixième"), QStringLiteral("au quart de point"),
            QStringLiteral("au demi-point"), QStringLiteral("au point")};
}

int step_hundredths(RoundingStep step) { return kHundredths[int(step)]; }

std::optional<RoundingStep> step_of_hundredths(int hundredths)
{
    // For example, 25 gives Quarter, and 30 matches nothing and gives nullopt.
    for (int i = 0; i < 5; ++i)
        if (kHundredths[i] == hundredths)
            return RoundingStep(i);
    return std::nullopt;
}

bool valid_incomplete_word(const QString& word)
{
    if (word.isEmpty() || word.size() > MarkScale::kWordLength || word.trimmed() != word)
        return false;
    for (const QChar c : word)
        if (c.category() == QChar::Other_Control)
            return false;
    bool number = false;
    // A word is refused if it parses as a number in either the user's locale or the C format. For
    // example, "12.5" is always refused, and "12,5" is refused where the comma is the decimal
    // separator.
    QLocale().toDouble(word, &number);
    if (!number)
        word.toDouble(&number);
    return !number;
}

QString ScaledMark::text(QChar decimal_point) const
{
    // For example, 784 gives "7" then part 84, so "7,84"; 780 gives part 80, so "7,8"; 800 gives
    // "8".
    const qint64 whole = hundredths / 100;
    const int part = int(hundredths % 100);
    QString text = QString::number(whole);
    if (part == 0)
        return text;
    text += decimal_point;
    return part % 10 == 0 ? text + QString::number(part / 10) : text + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

QString ScaledMark::text() const { return text(QLocale().decimalPoint().front()); }

std::optional<ScaledMark> scale_mark(float total, float max, const MarkScale& scale)
{
    const qint64 denominator_points = ten_thousandths(max);
    // A maximum that is not positive, or that rounds to 0 ten-thousandths, gives no mark.
    if (denominator_points <= 0)
        return std::nullopt;
    const qint64 points = ten_thousandths(total);
    if (points <= 0)
        return ScaledMark{0};
    // The mark in steps is points × scale × 100 / (max × step), a fraction of integers.
    const qint64 step = step_hundredths(scale.step);
    const qint64 numerator = points * scale.scale * 100;
    const qint64 denominator = denominator_points * step;
    // For example, total 13.7, max 20, scale 20 with Quarter: numerator 137000·2000 = 274000000,
    // denominator 200000·25 = 5000000. That gives 54 steps with a rest of 4000000. The rest is
    // more than half, so 55 steps, which is 1375 hundredths (13.75).
    qint64 steps = numerator / denominator;
    const qint64 rest = numerator % denominator;
    // To the nearest, a rest of exactly half the denominator rounds up.
    if (scale.up ? rest > 0 : 2 * rest >= denominator)
        ++steps;
    return ScaledMark{steps * step};
}
