#include "item_analysis.h"

#include "util/numbers.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Unsigned keys that sort as the floats do (negatives reversed, below the positives).
uint32_t sort_key(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return bits >> 31 ? ~bits : bits | 0x80000000u;
}

float from_key(uint32_t key) { return std::bit_cast<float>(key >> 31 ? key & 0x7fffffffu : ~key); }

// Ascending. A radix sort on 11-bit digits; the digit in which every key agrees is skipped.
void sort_ascending(std::vector<float>& values)
{
    constexpr int kDigits = 3, kBits = 11, kBuckets = 1 << kBits;
    const size_t n = values.size();
    std::vector<uint32_t> keys(n), spare(n);
    std::array<std::array<uint32_t, kBuckets>, kDigits> counts{};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t key = sort_key(values[i]);
        keys[i] = key;
        for (int d = 0; d < kDigits; ++d)
            ++counts[d][(key >> (d * kBits)) & (kBuckets - 1)];
    }
    for (int d = 0; d < kDigits; ++d) {
        auto& count = counts[d];
        if (std::find(count.begin(), count.end(), uint32_t(n)) != count.end())
            continue; // every key holds the same digit here
        uint32_t next = 0;
        for (uint32_t& c : count)
            next += std::exchange(c, next);
        for (const uint32_t key : keys)
            spare[count[(key >> (d * kBits)) & (kBuckets - 1)]++] = key;
        keys.swap(spare);
    }
    for (size_t i = 0; i < n; ++i)
        values[i] = from_key(keys[i]);
}

// A column in ascending order, as its distinct values and how often each occurs.
struct Run {
    float value;
    uint32_t count;
};
using Runs = std::vector<Run>;

Runs runs_of_sorted(const std::vector<float>& sorted)
{
    Runs runs;
    for (const float v : sorted) {
        if (runs.empty() || runs.back().value != v)
            runs.push_back({v, 0});
        ++runs.back().count;
    }
    return runs;
}

// Counts values by the upper half of their key. Marks and their sums use few bits of the
// mantissa, so the lower half is nearly always 0 and the counts alone are the sorted column:
// no sort at all. Otherwise the caller sorts the values themselves.
class RunCounter {
public:
    void add(float value)
    {
        const uint32_t key = sort_key(value);
        const uint32_t high = key >> 16;
        ++counts_[high];
        low_bits_ |= key & 0xffffu;
        first_ = min_of(first_, high);
        last_ = max_of(last_, high);
    }
    // The runs, or nothing when some value needs the lower half; ready for the next column.
    std::optional<Runs> take()
    {
        Runs runs;
        for (uint32_t high = first_; high <= last_ && high < kCounts; ++high)
            if (counts_[high] != 0)
                runs.push_back({from_key(high << 16), std::exchange(counts_[high], 0)});
        first_ = kCounts;
        last_ = 0;
        return std::exchange(low_bits_, 0) == 0 ? std::optional<Runs>(std::move(runs)) : std::nullopt;
    }

private:
    static constexpr uint32_t kCounts = 1u << 16;
    std::vector<uint32_t> counts_ = std::vector<uint32_t>(kCounts);
    uint32_t low_bits_ = 0;
    uint32_t first_ = kCounts, last_ = 0; // the range of counts in use
};

Runs runs_of(RunCounter& counter, std::span<const float> values)
{
    if (std::optional<Runs> runs = counter.take())
        return *std::move(runs);
    std::vector<float> sorted(values.begin(), values.end());
    sort_ascending(sorted);
    return runs_of_sorted(sorted);
}

struct Spread {
    double mean = 0;
    double variance = 0;
};

Spread spread_of(const Runs& runs, double n)
{
    Spread s;
    for (const Run& r : runs)
        s.mean += double(r.value) * r.count;
    s.mean /= n;
    for (const Run& r : runs)
        s.variance += (r.value - s.mean) * (r.value - s.mean) * r.count;
    s.variance /= n - 1;
    return s;
}

// Σ (a(i) − a_mean)(b(i) − b_mean) over the two columns each in ascending order.
double sorted_cross(const Runs& a, double a_mean, const Runs& b, double b_mean)
{
    double sum = 0;
    size_t i = 0, j = 0;
    uint32_t left_a = a.empty() ? 0 : a[0].count, left_b = b.empty() ? 0 : b[0].count;
    while (i < a.size() && j < b.size()) {
        const uint32_t both = min_of(left_a, left_b);
        sum += double(both) * (a[i].value - a_mean) * (b[j].value - b_mean);
        left_a -= both;
        left_b -= both;
        if (left_a == 0 && ++i < a.size())
            left_a = a[i].count;
        if (left_b == 0 && ++j < b.size())
            left_b = b[j].count;
    }
    return sum;
}

// Σ x·centred and Σ x·weight over a column, and the rest of the test (total − x) of each copy.
// Four sums each, interleaved, so that the additions overlap instead of waiting on each other.
struct ColumnSums {
    double with_total = 0;
    double upper_lower = 0;
};

ColumnSums column_sums(std::span<const float> column, const std::vector<float>& totals, const std::vector<double>& centred,
                       const std::vector<float>& weights, std::vector<float>& rest)
{
    std::array<double, 4> with_total{}, upper_lower{};
    for (size_t i = 0; i < column.size(); ++i) {
        const float x = column[i];
        rest[i] = totals[i] - x;
        with_total[i % 4] += x * centred[i];
        upper_lower[i % 4] += weights[i] * x;
    }
    return {(with_total[0] + with_total[1]) + (with_total[2] + with_total[3]),
            (upper_lower[0] + upper_lower[1]) + (upper_lower[2] + upper_lower[3])};
}

std::optional<double> ratio(double numerator, double denominator)
{
    return denominator > 0 ? std::optional<double>(numerator / denominator) : std::nullopt;
}

// Per copy: its weight in the best group minus its weight in the weakest, each group holding
// round(0.27 n) copies (at least 1). Copies tied with the last place of a group share the places
// left, so the result does not depend on the order of the copies.
std::vector<float> group_weights(const std::vector<float>& totals, int group)
{
    std::vector<float> sorted = totals;
    sort_ascending(sorted);
    const auto share = [&](float edge, bool from_top) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), edge);
        const int beyond = int(from_top ? sorted.end() - last : first - sorted.begin());
        return float(group - beyond) / float(last - first);
    };
    const size_t n = totals.size();
    const float low_edge = sorted[size_t(group - 1)], high_edge = sorted[n - size_t(group)];
    const float low_share = share(low_edge, false), high_share = share(high_edge, true);
    std::vector<float> weights(n);
    for (size_t i = 0; i < n; ++i) {
        const float t = totals[i];
        const float upper = t > high_edge ? 1 : t == high_edge ? high_share : 0;
        const float lower = t < low_edge ? 1 : t == low_edge ? low_share : 0;
        weights[i] = upper - lower;
    }
    return weights;
}

// Rounded as shown, so that a flag never contradicts the figure beside it.
double shown(double value) { return round_half_even(value * 100) / 100; }

} // namespace

ItemMarks::ItemMarks(QVector<ItemQuestion> questions, int expected_copies)
    : questions_(std::move(questions)), columns_(size_t(questions_.size())), capacity_(size_t(max_of(expected_copies, 16)))
{
    for (std::unique_ptr<float[]>& column : columns_)
        column = std::make_unique_for_overwrite<float[]>(capacity_);
}

void ItemMarks::grow()
{
    capacity_ *= 2;
    for (std::unique_ptr<float[]>& column : columns_) {
        auto larger = std::make_unique_for_overwrite<float[]>(capacity_);
        std::copy_n(column.get(), complete_, larger.get());
        column = std::move(larger);
    }
}

void ItemMarks::add_copy(const float* marks)
{
    const int count = question_count();
    if (std::any_of(marks, marks + count, [](float v) { return v != v; })) {
        ++incomplete_;
        return;
    }
    if (complete_ == capacity_)
        grow();
    for (int q = 0; q < count; ++q)
        columns_[size_t(q)][complete_] = marks[q];
    ++complete_;
}

void ItemMarks::add_copy(std::span<const std::optional<float>> marks)
{
    std::vector<float> numbers(size_t(question_count()), std::numeric_limits<float>::quiet_NaN());
    for (size_t q = 0; q < numbers.size() && q < marks.size(); ++q)
        if (marks[q])
            numbers[q] = *marks[q];
    add_copy(numbers.data());
}

ItemAnalysis analyse_items(const ItemMarks& marks)
{
    ItemAnalysis a;
    a.questions = marks.questions();
    a.complete = marks.complete();
    a.incomplete = marks.incomplete();
    const int k = marks.question_count();
    for (const ItemQuestion& question : a.questions)
        a.test.maximum += question.maximum;
    if (!a.analysed() || k == 0)
        return a;
    const size_t n = size_t(a.complete);
    const double n_less_1 = double(n - 1);

    // Each copy's total, summed in Single as a copy's marks are everywhere.
    std::vector<float> totals(n, 0.0f);
    for (int q = 0; q < k; ++q) {
        const std::span<const float> column = marks.column(q);
        for (size_t i = 0; i < n; ++i)
            totals[i] += column[i];
    }
    // One counter for the totals and then each question's marks, another for the rest of the test.
    RunCounter counter, rest_counter;
    for (const float t : totals)
        counter.add(t);
    const Spread total = spread_of(runs_of(counter, totals), double(n));
    a.test.mean = total.mean;
    a.test.deviation = std::sqrt(total.variance);
    a.test.facility = ratio(total.mean, a.test.maximum);
    std::vector<double> centred(n);
    double centred_sum = 0;
    for (size_t i = 0; i < n; ++i)
        centred_sum += centred[i] = totals[i] - total.mean;

    const int group = max_of(1, int(round_half_even(0.27 * double(n))));
    const std::vector<float> weights = group_weights(totals, group);
    std::vector<float> rest(n);
    double item_variances = 0;
    for (int q = 0; q < k; ++q) {
        const std::span<const float> column = marks.column(q);
        const auto [with_total, upper_lower] = column_sums(column, totals, centred, weights, rest);
        for (size_t i = 0; i < n; ++i) {
            counter.add(column[i]);
            rest_counter.add(rest[i]);
        }
        const Runs sorted_x = runs_of(counter, column), sorted_rest = runs_of(rest_counter, rest);
        const Spread item = spread_of(sorted_x, double(n)), rest_spread = spread_of(sorted_rest, double(n));
        // cov(x, rest) = cov(x, total) − var(x)
        const double covariance = (with_total - item.mean * centred_sum) / n_less_1 - item.variance;

        const double maximum = a.questions[q].maximum;
        ItemStats s;
        s.mean = item.mean;
        s.deviation = std::sqrt(item.variance);
        s.facility = ratio(item.mean, maximum);
        if (item.variance > 0 && rest_spread.variance > 0) {
            s.discrimination = covariance / std::sqrt(item.variance * rest_spread.variance);
            s.efficiency = ratio(covariance, sorted_cross(sorted_x, item.mean, sorted_rest, rest_spread.mean) / n_less_1);
        }
        s.upper_lower = ratio(upper_lower / group, maximum);
        a.items << s;
        item_variances += item.variance;
    }
    if (k >= 2 && total.variance > 0) {
        const double alpha = double(k) / (k - 1) * (1 - item_variances / total.variance);
        a.test.alpha = alpha;
        a.test.sem = a.test.deviation * std::sqrt(max_of(1 - alpha, 0.0));
    }
    return a;
}

Flags item_flags(const ItemStats& item)
{
    Flags f;
    if (item.facility && shown(*item.facility) > kTooEasy)
        f.texts << QStringLiteral("trop facile");
    if (item.facility && shown(*item.facility) < kTooHard)
        f.texts << QStringLiteral("trop difficile");
    if (item.discrimination && shown(*item.discrimination) < 0) {
        f.texts << QStringLiteral("discrimination négative : à revoir");
        f.tint = Tint::Strong;
        return f;
    }
    if (item.discrimination && shown(*item.discrimination) < kWeakDiscrimination)
        f.texts << QStringLiteral("peu discriminante");
    f.tint = f.texts.isEmpty() ? Tint::None : Tint::Flagged;
    return f;
}

Flags test_flags(const TestStats& test)
{
    Flags f;
    if (test.alpha && shown(*test.alpha) < kWeakReliability) {
        f.texts << QStringLiteral("fiabilité faible");
        f.tint = Tint::Flagged;
    }
    return f;
}

QStringList analysis_notes(const ItemAnalysis& a)
{
    if (!a.analysed())
        return {QStringLiteral("Trop peu de copies complètes pour analyser les questions.")};
    QString used = QString::number(a.complete) + (a.complete > 1 ? QStringLiteral(" copies complètes analysées")
                                                                  : QStringLiteral(" copie complète analysée"));
    if (a.incomplete > 0)
        used += QStringLiteral(" ; ") + QString::number(a.incomplete)
                + (a.incomplete > 1 ? QStringLiteral(" copies incomplètes laissées de côté")
                                    : QStringLiteral(" copie incomplète laissée de côté"));
    QStringList notes{used + u'.'};
    if (a.complete < kReliableCopies)
        notes << QStringLiteral("Moins de %1 copies complètes : les valeurs sont indicatives.").arg(kReliableCopies);
    return notes;
}

