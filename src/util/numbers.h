#pragma once
// Number texts and rounding shared by every window. Marks are Single (float) everywhere.
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

// " 10", " 2.5", " .5", "-3": a blank or minus sign, "." as decimal point, at most 7 digits.
QString signed_text(double value);
// "2,5" in a French locale: shortest form (up to 7 significant digits for a Single, 15 for a
// double), the user's decimal separator, no leading blank, no grouping.
QString general_text(float value);
QString general_text(double value);
// "6,17": two decimals, halves to even, the user's separator (the analysis' means and
// deviations, the class mean on a returned copy); "—" when absent.
QString two_decimals(std::optional<double> value);
// Blanks, tabs and line feeds are ignored; the longest numeric prefix is read; 0 when none.
double lenient_number(const QString& text);
// Nearest integer, halves to the even neighbour.
double round_half_even(double value);

template <class T>
T min_of(T a, T b) { return b < a ? b : a; }
template <class T>
T max_of(T a, T b) { return b > a ? b : a; }
template <class T>
void swap_values(T& a, T& b) { std::swap(a, b); }
