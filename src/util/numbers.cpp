/*
 * Formats and reads numbers. signed_text gives a locale-free form with "." as decimal point and no
 * leading zero. general_text and two_decimals follow the user's locale. lenient_number parses
 * whatever numeric prefix it finds and never fails, returning 0 when nothing can be read.
 */
#include "numbers.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>

namespace {

QString plain_text(double value, int digits)
{
    // With 7 significant digits, the exponent comes out as "E" after the uppercase.
    QString text = QString::number(value, 'g', digits).toUpper();
    // "0.5" becomes ".5" and "-0.5" becomes "-.5".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString locale_text(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of `s` that reads as a number, in the form std::from_chars accepts.
std::string numeric_prefix(const std::string& s)
{
    size_t i = 0;
    std::string out;
    // A plus sign is dropped and a minus sign is kept.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out += s[i++] == '-' ? "-" : "";
    size_t digits = 0;
    while (i < s.size() && is_digit(s[i]))
        out += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        out += s[i++];
        while (i < s.size() && is_digit(s[i]))
            out += s[i++], ++digits;
    }
    // A sign or "." without any digit reads as no number.
    if (digits == 0)
        return {};
    // A "d"/"D" exponent is accepted and written as "e": "1.5D3" becomes "1.5e3". An exponent
    // letter with no digits after it is left out, so "2e" reads 2.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        if (j < s.size() && is_digit(s[j])) {
            while (j < s.size() && is_digit(s[j]))
                exponent += s[j++];
            out += exponent;
        }
    }
    return out;
}

} // namespace

QString signed_text(double value)
{
    // The value is rounded to float first, so a double shows as the Single it would be stored as.
    const QString text = plain_text(double(float(value)), 7);
    // A positive value gets a blank in place of the sign: 2.5 gives " 2.5".
    return value < 0 ? text : u' ' + text;
}

QString general_text(float value) { return locale_text(double(value), 7); }

QString general_text(double value) { return locale_text(value, 15); }

double lenient_number(const QString& text)
{
    std::string compact;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        // Any non-ASCII character becomes '?', which ends the numeric prefix.
        compact += c.unicode() < 128 ? char(c.unicode()) : '?';
    }
    const std::string prefix = numeric_prefix(compact);
    double value = 0;
    if (!prefix.empty()) {
        auto [end, error] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
        // On an out-of-range result, from_chars leaves value untouched. A negative exponent then
        // gives 0, any other gives ±HUGE_VAL: "1e-999" gives 0 and "-1e999" gives -HUGE_VAL.
        if (error == std::errc::result_out_of_range) {
            const bool tiny = prefix.find("e-") != std::string::npos;
            value = tiny ? 0.0 : (prefix[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        }
    }
    return value;
}

// nearbyint follows the current rounding mode, whose default rounds halves to even: 2.5 gives 2,
// 3.5 gives 4.
double round_half_even(double value) { return std::nearbyint(value); }

QString two_decimals(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("—");
    // + 0.0 turns a negative zero into a plain one: -0.001 reads 0.00, not -0.00.
    return QLocale().toString(round_half_even(*value * 100) / 100 + 0.0, 'f', 2);
}
