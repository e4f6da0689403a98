/*
 * Parses a question's mark list, either marks separated by ";" or one mark divided by a whole
 * number ("2/4"), and derives from it the largest mark and the comparison of two lists.
 * MarkListReader is a cursor over the text that skips blanks and leading zeros and reads one item
 * at a time. parse_mark_list drives it, checks each value against the bounds and writes the values
 * into the caller's MarkList. largest_mark and marks_given fill the list with a marker first and
 * stop at the first place still holding it.
 */
#include "mark_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>
#include <string>

namespace {

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool is_nonzero_digit(QChar c) { return c >= u'1' && c <= u'9'; }
bool is_decimal_separator(QChar c) { return c == u'.' || c == u','; }

class MarkListReader {
public:
    MarkListReader(const QString& text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    QChar current() const { return at_end() ? QChar() : text_[pos_]; }
    // Skips any run of a or b; with one argument, a and blanks. skip(u'0') thus passes leading
    // zeros and blanks, so "0" alone leaves no item and is refused.
    void skip(QChar a, QChar b = QChar(u' '))
    {
        while (!at_end() && (current() == a || current() == b))
            ++pos_;
    }
    bool take(QChar c)
    {
        if (current() != c || at_end())
            return false;
        ++pos_;
        return true;
    }

    // Reads one item after the leading "0"s and blanks were skipped; false when none stands here.
    bool read_item(float& value)
    {
        const qsizetype start = pos_;
        // An item starts with a nonzero digit, or with a separator followed by digits of which at
        // least one is nonzero: ".05" reads, ".0" does not.
        if (is_nonzero_digit(current())) {
            skip_digits();
            if (is_decimal_separator(current())) {
                ++pos_;
                skip_digits();
            }
        } else if (is_decimal_separator(current())) {
            ++pos_;
            // Passing the zeros lets the check below look at the first nonzero digit.
            skip(u'0', u'0');
            if (!is_nonzero_digit(current()))
                return false;
            skip_digits();
        } else {
            return false;
        }
        value = item_value(start, pos_);
        return true;
    }

private:
    void skip_digits()
    {
        while (!at_end() && is_digit(current()))
            ++pos_;
    }

    // The item's digits as a Single, either decimal separator standing for the point.
    float item_value(qsizetype start, qsizetype end) const
    {
        std::string digits;
        digits.reserve(size_t(end - start));
        for (qsizetype i = start; i < end; ++i)
            digits += is_decimal_separator(text_[i]) ? '.' : char(text_[i].unicode());
        float value = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Too large for a Single: no bound admits it.
        return result.ec == std::errc() ? value : HUGE_VALF;
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

} // namespace

bool parse_mark_list(const QString& text, float min, float max, MarkList* marks)
{
    MarkListReader reader(text);
    int count = 0;
    float first = 0;
    bool reading_divisor = false;
    for (;;) {
        reader.skip(u'0');
        float value = 0;
        // The divisor is checked against [min, max] just as a mark is.
        if (!reader.read_item(value) || value < min || value > max)
            return false;
        if (reading_divisor) {
            reader.skip(u' ');
            const bool whole = value == std::trunc(value);
            // Only blanks may follow the divisor, and it must be whole and at most kMaxMarks, so
            // the places written stay within the list.
            if (!reader.at_end() || !whole || value > kMaxMarks)
                return false;
            // For "2/4": first is 2 and n is 4, so place 0 holds 2 and places 1 to 3 get 1.5, 1
            // and 0.5.
            const int n = int(value);
            // The smallest part, a / n, must stay a mark: a list never holds 0.
            if (float(double(first) / n) == 0)
                return false;
            // a × (n − k) / n worked in double and rounded to a Single once: 1/3 gives 0.6666667.
            for (int k = 1; k < n && marks; ++k)
                (*marks)[k] = float(double(first) * (n - k) / n);
            return true;
        }
        // An eleventh value is refused before it is written, so place 10 always keeps the marker.
        if (count == kMaxMarks)
            return false;
        if (marks)
            (*marks)[count] = value;
        if (count++ == 0)
            first = value;
        reader.skip(u' ');
        if (reader.at_end())
            return true;
        if (reader.take(u';'))
            continue;
        // A divisor is accepted only right after the first value: "1;2/4" is refused.
        if (count == 1 && reader.take(u'/')) {
            reading_divisor = true;
            continue;
        }
        return false;
    }
}

MarkList empty_mark_list(float marker)
{
    MarkList list;
    list.fill(marker);
    return list;
}

float own_largest_mark(const QString& text) { return largest_mark(text, 0, std::numeric_limits<float>::max()); }

float largest_mark(const QString& text, float min, float max)
{
    // 0 serves as the marker because every item read is greater than 0, so the first 0 ends the
    // marks.
    MarkList marks = empty_mark_list(0);
    (void)parse_mark_list(text, min, max, &marks);
    float largest = 0;
    for (const float mark : marks) {
        if (mark == 0)
            break;
        largest = std::max(largest, mark);
    }
    return largest;
}

namespace {

// The marks a list gives, in increasing order; none when the parser refuses it.
std::optional<std::vector<float>> marks_given(const QString& text)
{
    // -1 marks the end here; with bounds 0 and the largest float, any value an item can spell is
    // accepted.
    MarkList marks = empty_mark_list(-1);
    if (!parse_mark_list(text, 0, std::numeric_limits<float>::max(), &marks))
        return std::nullopt;
    std::vector<float> given(marks.begin(), std::find(marks.begin(), marks.end(), -1.0f));
    // Sorting makes the order of writing irrelevant: "2;1" and "1;2" give the same vector.
    std::sort(given.begin(), given.end());
    return given;
}

} // namespace

bool same_marks(const QString& a, const QString& b)
{
    // Equal texts match even when the parser refuses both.
    if (a == b)
        return true;
    const auto marks_a = marks_given(a), marks_b = marks_given(b);
    return marks_a && marks_b && *marks_a == *marks_b;
}
