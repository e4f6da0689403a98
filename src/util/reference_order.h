#pragma once
// The order candidates' references are shown in, everywhere they are listed, gridded or copied:
// as French readers sort names. Accents and ligatures sort as their base letters (Ébrard among
// the E, Œuvray among the O), letter case is ignored; references equal that way keep the order
// they came in. What a store holds is never reordered: only what is shown.
#include <QCollator>
#include <QString>
#include <vector>

class ReferenceOrder {
public:
    ReferenceOrder();

    // Below 0, 0 or above 0, as `a` comes before, with or after `b`.
    int compare(const QString& a, const QString& b) const { return collator_.compare(a, b); }
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }
    // The positions of `references` in this order, equal ones in their given order. One key is
    // made per reference, so a class of 100 000 sorts in a fraction of the comparisons' time.
    std::vector<int> sorted_positions(const QStringList& references) const;

private:
    QCollator collator_;
};
