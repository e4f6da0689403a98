/*
 * Orders references with a French collator that ignores case. sorted_positions computes one
 * collation key per reference and stable-sorts the indices by those keys, so equal references keep
 * their input order.
 */
#include "reference_order.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

ReferenceOrder::ReferenceOrder() : collator_(QLocale(QLocale::French, QLocale::France))
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

std::vector<int> ReferenceOrder::sorted_positions(const QStringList& references) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(references.size()));
    for (const QString& reference : references)
        keys.push_back(collator_.sortKey(reference));
    std::vector<int> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    return positions;
}
