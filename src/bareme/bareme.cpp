/*
 * Keeps the barême's questions sorted by name in a vector of places that always has at least one
 * free place past the count. Alongside it are two maps keyed by question name: the multiple-choice
 * definitions and the comment banks. insert shifts places to keep the order, remove and replace
 * keep both maps in step with the names, and every change sets the modified flag, which load
 * clears.
 */
#include "bareme.h"

#include "mark_list.h"
#include <algorithm>

namespace {
constexpr int32_t kInitialPlaces = 11;
constexpr int32_t kGrowth = 10;
constexpr int32_t kSubtotalGrowth = 5;
} // namespace

void Bareme::reset()
{
    places_ = QVector<BaremeQuestion>(kInitialPlaces);
    count_ = 0;
    modified_ = false;
    qcm_.clear();
    comments_.clear();
}

void Bareme::grow_if_full()
{
    // The vector grows only when the count reaches the capacity, so the next insert still has a
    // free place to write into. Example: with 11 places, the 11th question makes it 21.
    if (capacity() - 1 < count_)
        places_.resize(capacity() + kGrowth);
}

int32_t Bareme::insert(const BaremeQuestion& question)
{
    int32_t n = count_ - 1;
    // An insertion step: names greater than the new one move up one place. Because the test is
    // strict, a name equal to an existing one goes after it. The returned index is where the
    // question landed.
    while (n >= 0 && places_[n].Etiquette > question.Etiquette) {
        places_[n + 1] = places_[n];
        --n;
    }
    places_[n + 1] = question;
    ++count_;
    grow_if_full();
    modified_ = true;
    return n + 1;
}

void Bareme::remove(int32_t index)
{
    qcm_.remove(places_[index].Etiquette);
    comments_.remove(places_[index].Etiquette);
    for (int32_t i = index; i < count_ - 1; ++i)
        places_[i] = places_[i + 1];
    --count_;
    // The vacated last place becomes an empty question again, so total skips it.
    places_[count_] = BaremeQuestion{};
    modified_ = true;
}

void Bareme::replace(const BaremeQuestion& question, int32_t index)
{
    const QString old_name = places_[index].Etiquette;
    if (question.Etiquette != old_name) {
        if (qcm_.contains(old_name))
            qcm_.insert(question.Etiquette, qcm_.take(old_name));
        if (comments_.contains(old_name))
            comments_.insert(question.Etiquette, comments_.take(old_name));
    }
    places_[index] = question;
    modified_ = true;
}

int32_t Bareme::find_by_name(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    for (int32_t i = 0; i < count_; ++i)
        if (places_[i].Etiquette == name)
            return i;
    return -1;
}

void Bareme::mark_last_subtotal()
{
    if (count_ > 0)
        places_[count_ - 1].FinSection = true;
}

void Bareme::size_for(int32_t n)
{
    // The capacity is n rounded down to tens, plus 11, which always leaves at least two free
    // places: 25 gives 31, and 29 also gives 31.
    places_ = QVector<BaremeQuestion>(qsizetype(n / 10) * 10 + kInitialPlaces);
    count_ = n;
    qcm_.clear();
    comments_.clear();
}

void Bareme::load(const QVector<BaremeQuestion>& questions)
{
    size_for(int32_t(questions.size()));
    std::copy(questions.begin(), questions.end(), places_.begin());
    modified_ = false;
}

float Bareme::total(float min, float max, QVector<float>* subtotals) const
{
    if (subtotals)
        subtotals->fill(-1);
    float sum = 0, running = 0;
    qsizetype k = 0;
    // The loop runs over every place, not just the first count; unnamed places are skipped.
    for (const BaremeQuestion& question : places_) {
        if (question.Etiquette.isEmpty())
            continue;
        const float largest = largest_mark(question.Valeur, min, max);
        sum += largest;
        running += largest;
        if (subtotals && question.FinSection) {
            // The vector grows by 5 before the last slot is written, so a -1 stays after the
            // latest subtotal. Example: with size 3 and k = 2, it grows to 8, then index 2 is
            // written.
            if (k >= subtotals->size() - 1)
                subtotals->resize(subtotals->size() + kSubtotalGrowth, -1.0f);
            (*subtotals)[k++] = running;
            running = 0;
        }
    }
    return sum;
}

bool Bareme::set_qcm(const QString& name, const QcmQuestion& qcm)
{
    if (find_by_name(name) < 0)
        return false;
    qcm_.insert(name, qcm);
    modified_ = true;
    return true;
}

void Bareme::remove_qcm(const QString& name)
{
    if (qcm_.remove(name) > 0)
        modified_ = true;
}

bool Bareme::set_comment_bank(const QString& name, const CommentBank& bank)
{
    if (find_by_name(name) < 0)
        return false;
    // The flag is set even when the removed bank was not there.
    if (bank.empty())
        comments_.remove(name);
    else
        comments_.insert(name, bank);
    modified_ = true;
    return true;
}
