// Every write of a correction with one I/O call failing under SQLite: the Nth write, sync, lock,
// truncation or journal deletion, for every N the write makes. After each injected failure the
// call reports it (or SQLite's own retry stored the value), what the window is shown equals the
// file reopened from scratch, the write succeeds once the fault is gone, and the file is sound.
#include "fault_vfs.h"
#include "safety_support.h"

#include "bareme/bareme_file.h"
#include "bareme/read_bareme.h"
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "fixtures.h"
#include "scripted_dialogs.h"

#include <QBuffer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using fault_vfs::Op;

struct Fault {
    Op op;
    int error;
};
const Fault kFaults[] = {
    {Op::Write, SQLITE_FULL},         {Op::Write, SQLITE_IOERR_WRITE}, {Op::Sync, SQLITE_IOERR_FSYNC},
    {Op::Lock, SQLITE_IOERR_LOCK},    {Op::Lock, SQLITE_BUSY},         {Op::Truncate, SQLITE_IOERR_TRUNCATE},
    {Op::Delete, SQLITE_IOERR_DELETE},
};

struct Tally {
    int tried = 0;
    int reported = 0;  // the call returned the error
    int retried = 0;   // SQLite retried the call itself and the value was stored
};

// One run of a write: arm() is called right before the write, then the run checks what it
// must and returns the write's status.
using WriteRun = std::function<Status(const QString& file, const std::function<void()>& arm)>;

class FaultInjection : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    Bareme bareme;
    QString base;
    QString work;

    static void SetUpTestSuite() { fault_vfs::install(); }

    void SetUp() override
    {
        bareme.load({make_question("1", "2"), make_question("2", "0.5;1", true), make_question("3", "1;5")});
        base = tmp.filePath("base.mdb");
        work = tmp.filePath("devoir.mdb");
        ASSERT_TRUE(create_correction_db(bareme, base).ok());
        auto correction = Correction::open(base);
        ASSERT_TRUE(correction.ok());
        Correction& c = **correction;
        for (const char* reference : {"A1", "B2", "C3"})
            ASSERT_TRUE(c.add_candidate(reference).ok());
        ASSERT_TRUE(c.select("B2"));
        ASSERT_TRUE(c.write_mark(0, 1.5f).ok());
        ASSERT_TRUE(c.write_mark(1, 0.5f).ok());
        ASSERT_TRUE(c.write_penalty(2).ok());
    }

    // Every fault, every N from 1 until the write makes fewer than N calls of that kind.
    Tally inject_everywhere(const char* write, const WriteRun& run)
    {
        Tally tally;
        for (const Fault& fault : kFaults) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << write << ": " << fault_vfs::op_name(fault.op) << " " << n
                                                << " fails with " << fault.error);
                copy_file(base, work);
                const Status status = run(work, [&] { fault_vfs::arm(fault.op, n, fault.error); });
                const bool fired = fault_vfs::fired();
                fault_vfs::disarm();
                if (!fired)
                    break;
                ++tally.tried;
                ++(status ? tally.retried : tally.reported);
                EXPECT_EQ(integrity(work), "ok");
                if (HasFailure())
                    return tally;
            }
        }
        std::cout << write << ": " << tally.tried << " failures injected, " << tally.reported << " reported, "
                  << tally.retried << " retried by SQLite and stored\n";
        EXPECT_GT(tally.tried, 0);
        return tally;
    }

    static QByteArray exported(const Correction& correction)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(correction.export_to(buffer).ok());
        return buffer.data();
    }

    // The file reopened from scratch, as the export lists it.
    QByteArray file_content(const QString& file)
    {
        auto fresh = Correction::open(file);
        EXPECT_TRUE(fresh.ok()) << fresh.message().toStdString();
        return fresh ? exported(**fresh) : QByteArray();
    }

    // A write through the correction service, done once more with the fault gone.
    // `prepare` runs before the fault is armed.
    WriteRun service_write(const std::function<Status(Correction&)>& write,
                           const std::function<Status(Correction&)>& prepare = {})
    {
        return [this, write, prepare](const QString& file, const std::function<void()>& arm) -> Status {
            auto opened = Correction::open(file);
            EXPECT_TRUE(opened.ok());
            if (!opened)
                return {};
            Correction& correction = **opened;
            EXPECT_TRUE(correction.select("B2"));
            if (prepare) {
                EXPECT_TRUE(prepare(correction).ok());
            }
            const QByteArray before = exported(correction);
            arm();
            const Status status = write(correction);
            fault_vfs::disarm();
            const QByteArray shown = exported(correction);
            EXPECT_EQ(shown, file_content(file)) << "the window shows what the file holds";
            if (!status) {
                EXPECT_EQ(shown, before) << "a failed write leaves the row as it was";
            } else {
                EXPECT_NE(shown, before) << "a write reported as done is stored";
            }
            if (!status) {
                EXPECT_TRUE(write(correction).ok()) << "the same write succeeds once the fault is gone";
                EXPECT_EQ(exported(correction), file_content(file));
            }
            return status;
        };
    }
};

TEST_F(FaultInjection, MarkingWritesReportEveryFailureAndShowTheFile)
{
    inject_everywhere("mark", service_write([](Correction& c) { return c.write_mark(2, 5.0f); }));
    inject_everywhere("cleared mark", service_write([](Correction& c) { return c.write_mark(0, std::nullopt); }));
    inject_everywhere("penalty", service_write([](Correction& c) { return c.write_penalty(3.5f); }));
    inject_everywhere("new candidate", service_write([](Correction& c) { return c.add_candidate("D4"); }));
    inject_everywhere("rename", service_write([](Correction& c) -> Status {
        auto renamed = c.rename_current(c.contains("Z9") ? "Z8" : "Z9");
        return renamed ? Status() : renamed.status();
    }));
    inject_everywhere("delete", service_write([](Correction& c) { return c.delete_current(); }));
    inject_everywhere("whole class list", service_write([](Correction& c) -> Status {
        auto added = c.add_candidates({"E5", "F6", "a1"});
        return added ? Status() : added.status();
    }));
    inject_everywhere("undo", service_write(
        [](Correction& c) -> Status {
            auto undone = c.undo();
            if (undone && !*undone)
                return Status::failure(-1, "nothing left to undo");
            return undone ? Status() : undone.status();
        },
        [](Correction& c) { return c.write_mark(2, 5.0f); }));
}

// A scanned page of 200 KB (many of SQLite's pages) stored under every fault: after a failure the
// file holds no part of it and the page is stored on the next try; after a success, all of it.
TEST_F(FaultInjection, AScannedPageIsStoredWholeOrNotAtAll)
{
    ScannedPage page;
    page.copy = page.page = page.source_index = 1;
    page.source = "lot.pdf";
    page.hash = QByteArray(32, 'p');
    page.format = "JPEG";
    page.bytes.resize(200 * 1024);
    for (qsizetype i = 0; i < page.bytes.size(); ++i)
        page.bytes[i] = char(i * 7 % 251);
    // The pages as a fresh opening reads them: each one's copy and its bytes.
    const auto stored_pages = [](const QString& file) {
        QStringList found;
        auto fresh = Correction::open(file);
        EXPECT_TRUE(fresh.ok()) << fresh.message().toStdString();
        for (const ScannedPage& kept : fresh ? (*fresh)->scanned_pages().value() : QVector<ScannedPage>{})
            found << QString::number(kept.copy) + u':' + QString::number((*fresh)->scanned_page_bytes(kept.id).value().size());
        return found;
    };
    const QStringList whole{"1:204800"};
    inject_everywhere("scanned page", [&](const QString& file, const std::function<void()>& arm) -> Status {
        auto opened = Correction::open(file);
        EXPECT_TRUE(opened.ok());
        if (!opened)
            return {};
        arm();
        auto stored = (*opened)->store_scanned_page(page);
        fault_vfs::disarm();
        if (stored) {
            EXPECT_EQ(stored_pages(file), whole);
        } else {
            EXPECT_EQ(stored_pages(file), QStringList{}) << "nothing of the page";
            EXPECT_TRUE((*opened)->store_scanned_page(page).ok()) << "stored once the fault is gone";
            EXPECT_EQ(stored_pages(file), whole);
        }
        return stored.status();
    });
}

// Opening reads the marks, never the pictures: a correction holding 20 scanned pages of 300 KB
// opens reading as many bytes as the same correction without them.
TEST_F(FaultInjection, OpeningACorrectionReadsNoPicture)
{
    const QString with_pages = tmp.filePath("pages.mdb");
    copy_file(base, with_pages);
    {
        auto opened = Correction::open(with_pages);
        ASSERT_TRUE(opened.ok());
        for (int n = 1; n <= 20; ++n) {
            ScannedPage page;
            page.copy = (n + 3) / 4;
            page.page = (n - 1) % 4 + 1;
            page.source = "classe.pdf";
            page.source_index = n;
            page.hash = QByteArray(32, char(n));
            page.format = "JPEG";
            page.bytes = QByteArray(300 * 1024, char(n));
            ASSERT_TRUE((*opened)->store_scanned_page(page).ok());
        }
    }
    const auto bytes_of_opening = [](const QString& file) {
        fault_vfs::reset_counts();
        auto opened = Correction::open(file);
        EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        return fault_vfs::bytes_read();
    };
    (void)bytes_of_opening(base); // the history's upgrade, once for each
    (void)bytes_of_opening(with_pages);
    const long long without = bytes_of_opening(base), with = bytes_of_opening(with_pages);
    EXPECT_GT(without, 0);
    // A few pages of the tables that come with pictures (their settings row counts the picture
    // writes, read to follow colleagues' imports): 16 KB, against 6 MB for the images.
    EXPECT_LE(with, without + 16 * 1024) << "20 pages of 300 KB are 6 MB";
}

TEST_F(FaultInjection, CreatingACorrectionLeavesASoundFileOrNone)
{
    const QString brm = tmp.filePath("devoir.brm");
    ASSERT_TRUE(write_bareme_file(bareme, brm).ok());
    Bareme read;
    ASSERT_TRUE(read_bareme(read, brm).ok());
    const QString made = tmp.filePath("neuf.mdb");
    inject_everywhere("creation", [&](const QString&, const std::function<void()>& arm) -> Status {
        remove_with_journal(made);
        arm();
        const Status status = Correction::create(read, made);
        fault_vfs::disarm();
        if (status) {
            EXPECT_EQ(integrity(made), "ok");
            auto opened = Correction::open(made);
            EXPECT_TRUE(opened.ok()) << opened.message().toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(made)) << "a failed creation leaves no file";
            EXPECT_FALSE(QFile::exists(made + "-journal"));
        }
        return status;
    });
    remove_with_journal(made);
}

TEST_F(FaultInjection, BaremeReconciliationIsAllOrNothing)
{
    Bareme changed = bareme;
    for (int32_t i = 0; i < changed.count(); ++i) {
        BaremeQuestion question = changed.get(i);
        question.Commentaire = QStringLiteral("revu %1").arg(i);
        changed.set_question(i, question);
    }
    const QString brm = tmp.filePath("devoir.brm");
    ASSERT_TRUE(write_bareme_file(changed, brm).ok());
    const auto comments = [](const QString& file) {
        QStringList comments;
        auto db = open_correction_db(file);
        QVector<BaremeQuestion> questions;
        EXPECT_TRUE(db && read_bareme_table(**db, &questions).ok());
        for (const BaremeQuestion& question : questions)
            comments << question.Commentaire;
        return comments;
    };
    const QStringList before = comments(base);
    const QStringList after = {"revu 0", "revu 1", "revu 2"};
    inject_everywhere("reconciliation", [&](const QString& file, const std::function<void()>& arm) -> Status {
        arm();
        auto opened = Correction::open(file);
        fault_vfs::disarm();
        QFile::rename(brm, brm + ".aside"); // the table as it is, without a new reconciliation
        const QStringList stored = comments(file);
        QFile::rename(brm + ".aside", brm);
        if (opened) {
            EXPECT_EQ(stored, after);
        } else {
            EXPECT_TRUE(stored == before || stored == after) << stored.join('|').toStdString();
        }
        return opened.status();
    });
}

// Rows of the history written from the analysis grid.
qint64 grid_history_rows(const QString& file)
{
    auto db = open_correction_db(file);
    EXPECT_TRUE(db.ok());
    if (!db)
        return -1;
    auto count = (*db)->prepare("SELECT count(*) FROM \"HistoriqueDétail\" WHERE \"Source\" = 'grille'");
    EXPECT_TRUE(count.ok());
    return count && (*count)->step() == SQLITE_ROW ? (*count)->column_int64(0) : -1;
}

TEST_F(FaultInjection, EditedCellOfTheAnalysisGridShowsWhatTheFileHolds)
{
    inject_everywhere("grid cell", [&](const QString& file, const std::function<void()>& arm) -> Status {
        auto opened = Correction::open(file);
        EXPECT_TRUE(opened.ok());
        if (!opened)
            return {};
        Correction& correction = **opened;
        correction.sort_by_reference();
        const int row = 1; // B2
        arm();
        const Status status = correction.write_cell(row, 3, 1.0f, "grille");
        fault_vfs::disarm();
        auto fresh = Correction::open(file);
        EXPECT_TRUE(fresh.ok());
        if (!fresh)
            return status;
        (*fresh)->sort_by_reference();
        const std::optional<float> stored = (*fresh)->table().number(row, 3);
        EXPECT_EQ(correction.table().number(row, 3), stored);
        // Every value the file holds came with its history row.
        EXPECT_EQ(grid_history_rows(file), stored == 1.0f ? 1 : 0);
        if (!status) {
            EXPECT_TRUE(correction.write_cell(row, 3, 1.0f, "grille").ok());
        }
        return status;
    });
}

TEST_F(FaultInjection, ReadOnlyFileIsSaidAtOpeningAndKeepsItsBytes)
{
    copy_file(base, work);
    const QByteArray bytes = file_bytes(work);
    fault_vfs::set_read_only(true);
    {
        auto opened = Correction::open(work);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
        Correction& correction = **opened;
        EXPECT_TRUE(correction.read_only());
        ASSERT_TRUE(correction.select("B2"));
        EXPECT_FALSE(correction.write_mark(2, 5.0f).ok());
        EXPECT_FALSE(correction.add_candidate("D4").ok());
        EXPECT_EQ(correction.mark(2), std::nullopt);
        EXPECT_EQ(correction.references(), QStringList({"A1", "B2", "C3"}));
    }
    fault_vfs::set_read_only(false);
    EXPECT_EQ(file_bytes(work), bytes);
}

} // namespace
