#pragma once
// Several corrections of one barême studied as one class. Their rows follow one another, each
// correction's in reference order, in one marks table; each row of that table knows which
// correction and which of its rows it shows, so that an edit goes to the right file. With one
// correction the table is that correction's own, and who wrote each of its marks is followed.
#include "correction/correction.h"

#include <memory>
#include <vector>

class CorrectionSet {
public:
    // Sorts each correction's rows by reference; at least one correction.
    explicit CorrectionSet(std::vector<std::unique_ptr<Correction>> corrections);
    ~CorrectionSet();

    int count() const { return int(corrections_.size()); }
    const Correction& correction(int index) const { return *corrections_[index]; }
    Correction& correction(int index) { return *corrections_[index]; }
    // How the window names a correction: its file's base name, or when several files share it,
    // the shortest ending of its path that tells it apart ("2nde1/bac").
    QString name(int index) const { return names_[index]; }
    const QStringList& names() const { return names_; }

    const MarksTable& table() const;
    // The table's first row of each correction, then the row count.
    const QVector<int>& starts() const { return starts_; }

    struct Place {
        int correction;
        int row;
    };
    Place place(int row) const;
    bool read_only(int row) const { return corrections_[place(row).correction]->read_only(); }
    // Written through the row's own correction; the table then shows what that correction holds.
    // A write refused because its candidate was deleted elsewhere removes that row: see rows_version().
    Status write_cell(int row, int field, std::optional<float> value, const QString& source);
    // Every correction's change feed; rows added or removed anywhere rebuild the table. A feed
    // that cannot be read now is read on the next look.
    Correction::Update refresh();
    // Moves on each time the table is laid out again: a view of its rows compares it.
    quint64 rows_version() const { return rows_version_; }

    // One correction whose marks at least two logins wrote: compared marker by marker.
    bool by_marker() const { return count() == 1 && corrections_[0]->markers().size() >= 2; }
    // Who wrote a question's mark (0-based) of one correction; "" when unknown.
    QString marker(int row, int question) const { return corrections_[0]->marker(row, question + 1); }

private:
    // Lays the rows out again when any correction's rows changed, by whatever path; whether it did.
    bool follow_rows();
    void rebuild();

    std::vector<std::unique_ptr<Correction>> corrections_;
    QStringList names_;
    MarksTable union_; // several corrections only
    QVector<int> starts_;
    QVector<quint64> laid_out_; // each correction's rows_version() the layout shows
    quint64 rows_version_ = 0;
};
