/*
 * Fills the candidates table through one recordset, one new row per candidate, all inside a single
 * database transaction.
 */
#include "db_fixtures.h"

#include "store/sqlite/correction_database.h"

Status fill_candidates(Database& db, int count)
{
    return db.transaction([&]() -> Status {
        auto rows = Recordset::open(db, kCandidatsTable);
        if (!rows)
            return rows.status();
        Recordset table = std::move(rows).value();
        for (int c = 0; c < count; ++c) {
            table.AddNew();
            // Padded to four digits: c = 7 gives C0007. A failed set or Update leaves the loop and
            // returns that status.
            if (Status s = table.set_field(kNumeroField, QString("C%1").arg(c, 4, 10, QChar('0'))); !s)
                return s;
            if (Status s = table.Update(); !s)
                return s;
        }
        return {};
    });
}
