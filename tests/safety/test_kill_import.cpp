// An import killed with SIGKILL at random moments: after each kill the file passes
// integrity_check and holds whole pages only, stored in the scanned file's order, every page
// the importer reported among them; an import run to its end then files every page once.
// VOXA_KILLS / 5 kills (scripts/kill_test: 200), VOXA_KILL_SEED replays a run.
#include "kill_child_process.h"
#include "safety_support.h"

#include "scan/page_recognition.h"
#include "scan/scan_source.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "sheets_exam.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

using namespace sheets_test;

namespace {

constexpr int kCopies = 5, kPages = 2;

// Every stored page is whole (its bytes decode to their end, its hash is that of the page read
// from `scans`) and filed, the pages follow the file's order without a gap; the number stored.
int check_pages(Correction& correction, const QString& scans)
{
    auto source = scan::open_scan_source(scans);
    EXPECT_TRUE(source.ok());
    if (!source)
        return -1;
    const auto pages = correction.scanned_pages();
    EXPECT_TRUE(pages.ok()) << pages.message().toStdString();
    if (!pages)
        return -1;
    QSet<std::pair<int, int>> filed;
    for (int i = 0; i < pages->size(); ++i) {
        const ScannedPage& page = (*pages)[i];
        SCOPED_TRACE(page.source_index);
        EXPECT_EQ(page.source_index, i + 1);
        EXPECT_EQ(page.state, PageState::kFiled);
        EXPECT_FALSE(filed.contains({page.copy, page.page})) << "filed twice";
        filed.insert({page.copy, page.page});
        const auto bytes = correction.scanned_page_bytes(page.id);
        EXPECT_TRUE(bytes.ok()) << bytes.message().toStdString();
        if (!bytes)
            continue;
        EXPECT_EQ(scan::page_hash((*source)->read_page(page.source_index - 1).value()), page.hash);
        EXPECT_TRUE(scan::decode_kept_page(*bytes, page.source_index).ok());
    }
    return int(pages->size());
}

TEST(Kill, AKilledImportLeavesWholePagesOnly)
{
    QTemporaryDir dir;
    const QString exam = make_exam(dir.path(), QStringLiteral("devoir"), 0);
    {
        auto correction = open_exam(exam);
        ASSERT_TRUE(correction);
        sheets::PrintOptions options;
        options.file = dir.filePath("copies.pdf");
        options.blank_copies = kCopies;
        ASSERT_TRUE(sheets::print_copies(*correction, options).ok());
    }
    const QString scans = dir.filePath("scans.pdf");
    scan_test::write_scan_pdf(scans, scan_test::rasterise(dir.filePath("copies.pdf"), 200), 200);

    const unsigned seed = unsigned(env_number("VOXA_KILL_SEED", int(std::random_device{}() & 0x7fffffff)));
    std::mt19937 random(seed);
    const int kills = std::max(1, env_number("VOXA_KILLS", 50) / 5);
    std::cout << "seed " << seed << " (VOXA_KILL_SEED replays it)\n";
    int acknowledged = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill << ", seed " << seed);
        Child child(VOXA_KILL_IMPORT_CHILD, {exam.toLocal8Bit(), scans.toLocal8Bit()});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.wait_ready(std::chrono::seconds(20))) << "the importer did not open the correction";
        child.read_until(Clock::now() + std::chrono::milliseconds(random() % 1500));
        const int status = child.kill_and_drain();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the importer stopped by itself: " << status;
        for (const QByteArray& line : child.lines())
            if (line.startsWith("S "))
                acknowledged = std::max(acknowledged, line.mid(2).toInt());

        ASSERT_EQ(integrity(exam), "ok");
        auto correction = open_exam(exam);
        ASSERT_TRUE(correction);
        const int stored = check_pages(*correction, scans);
        EXPECT_GE(stored, acknowledged) << "a page the importer reported is missing";
        if (testing::Test::HasFailure())
            return;
    }
    std::cout << kills << " kills, " << acknowledged << " of " << kCopies * kPages << " pages acknowledged\n";

    auto correction = open_exam(exam);
    ASSERT_TRUE(correction);
    const auto rest = sheets::import_scans(*correction, scans);
    ASSERT_TRUE(rest.ok()) << rest.message().toStdString();
    EXPECT_EQ(rest->filed + rest->already, kCopies * kPages);
    EXPECT_EQ(rest->doubles + rest->unrecognised + rest->blank + rest->other_exam, 0);
    EXPECT_EQ(check_pages(*correction, scans), kCopies * kPages);
}

} // namespace
