// The program's own answer sheets, printed, rasterised like a scanner would, degraded like a
// copier does, and recognised: per row, literal counts of what became of the pages.
#include "scan/page_recognition.h"

#include "degrade.h"
#include "scan/sheet_layout.h"
#include "scan_fixture.h"

#include <QTemporaryDir>
#include "test_env.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>

using namespace scan;
using namespace scan_test;

namespace {

constexpr uint64_t kExam = 0x5EED5EED12345678ull;
constexpr uint64_t kOtherExam = 0x0DDBA11CAFEF00Dull;
constexpr int kCopies = 2, kPages = 3;

struct Printed {
    QTemporaryDir dir;
    QString exam, other;
    std::map<int, QList<QImage>> pages, other_pages; // by dpi
};

Printed& printed()
{
    static Printed* p = [] {
        auto* p = new Printed;
        p->exam = p->dir.filePath(QStringLiteral("exam.pdf"));
        p->other = p->dir.filePath(QStringLiteral("other.pdf"));
        print_exam(p->exam, exam_request(kExam, kCopies, kPages));
        print_exam(p->other, exam_request(kOtherExam, 1, kPages));
        return p;
    }();
    return *p;
}

const QList<QImage>& exam_pages(int dpi, bool other = false)
{
    Printed& p = printed();
    auto& cache = other ? p.other_pages : p.pages;
    if (!cache.count(dpi))
        cache[dpi] = rasterise(other ? p.other : p.exam, dpi);
    return cache[dpi];
}

struct Counts {
    int filed = 0;      // at the right copy and page
    int flagged = 0;    // of those, from one code
    int blank = 0;
    int other_exam = 0;
    int unrecognised = 0;
    int wrong = 0;      // filed under another copy or page: must stay 0
};

struct Scan {
    QImage image;
    int copy = 0, page = 0; // 0: a blank back
    QTransform clean_to_scan;
};

struct Row {
    const char* name;
    int dpi;
    int torn;              // codes torn off each page
    bool other_exam;
    bool check_marks;
    Counts expected;
};

QList<Scan> scanned_pile(const Row& row)
{
    std::mt19937 random(20261214u + unsigned(row.dpi) * 7 + unsigned(row.torn));
    const QList<QImage>& pages = exam_pages(row.dpi, row.other_exam);
    const SheetLayout layout = sheet_layout(kA4, kSubjectSize, 1);
    QList<Scan> pile;
    for (int i = 0; i < pages.size(); ++i) {
        QImage clean = pages[i];
        for (int t = 0; t < row.torn; ++t)
            tear_off(clean, layout.codes[size_t((i + t) % kCornerCount)], row.dpi);
        const Degradation faults = copier_faults(random, i);
        pile << Scan{degrade(clean, faults, row.dpi, unsigned(i)), i / kPages + 1, i % kPages + 1,
                     degradation_transform(faults, clean.size(), row.dpi)};
        if (i % kPages == kPages - 1) {
            // The back of the copy's last sheet, through the same copier.
            QImage white(clean.size(), QImage::Format_Grayscale8);
            white.fill(255);
            pile << Scan{degrade(white, copier_faults(random, i), row.dpi, unsigned(100 + i)), 0, 0, {}};
        }
    }
    std::shuffle(pile.begin(), pile.end(), random);
    return pile;
}

// The centre of the dark blob around `near`: pixels below mid-grey whose four neighbours are too
// (isolated noise left out), pixel centres at +0.5.
std::optional<QPointF> blob_centre(const QImage& grey, QPointF near, int radius)
{
    double sx = 0, sy = 0;
    int n = 0;
    const int cx = int(near.x()), cy = int(near.y());
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < grey.width() && y < grey.height() && grey.constScanLine(y)[x] < 128;
    };
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (dark(x, y) && dark(x - 1, y) && dark(x + 1, y) && dark(x, y - 1) && dark(x, y + 1)) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n < 50)
        return std::nullopt;
    return QPointF(sx / n, sy / n);
}

// Every mark of the subject page, found on the scan around the place the fitted transform gives
// for it, within 2 px of it and of where the degradation really put it. A page filed from one
// code (flagged) has only that code's own corners to turn by: within 8 px.
void check_marks(const Scan& scan, const Filed& filed, int dpi)
{
    const SheetLayout layout = sheet_layout(kA4, kSubjectSize, filed.page);
    const QTransform sheet_to_scan = filed.scan_to_sheet.inverted();
    const double tolerance = filed.flagged ? 8 : 2;
    for (const QPointF& mark : subject_marks()) {
        const QPointF sheet = layout.subject_to_sheet.map(mark);
        const QPointF predicted = sheet_to_scan.map(sheet);
        const QPointF truth = scan.clean_to_scan.map(sheet * (dpi / 72.0));
        const QString where = QStringLiteral("copy %1 page %2 mark %3,%4").arg(scan.copy).arg(scan.page).arg(mark.x()).arg(mark.y());
        const auto found = blob_centre(scan.image, predicted, 12 + int(tolerance));
        ASSERT_TRUE(found.has_value()) << where.toStdString();
        EXPECT_LE(std::hypot(found->x() - predicted.x(), found->y() - predicted.y()), tolerance) << where.toStdString();
        EXPECT_LE(std::hypot(truth.x() - predicted.x(), truth.y() - predicted.y()), tolerance) << where.toStdString();
    }
}

Counts recognise_pile(const QList<Scan>& pile, const Row& row)
{
    Counts counts;
    for (const Scan& scan : pile) {
        const Recognition result = recognise_page(scan.image, kExam, kA4);
        if (const auto* filed = std::get_if<Filed>(&result)) {
            const bool right = filed->copy == scan.copy && filed->page == scan.page && filed->page_count == kPages;
            (right ? counts.filed : counts.wrong)++;
            counts.flagged += right && filed->flagged;
            if (right && row.check_marks)
                check_marks(scan, *filed, row.dpi);
        } else if (std::holds_alternative<Blank>(result)) {
            ++counts.blank;
        } else if (const auto* other = std::get_if<OtherExam>(&result)) {
            EXPECT_EQ(other->exam_id, kOtherExam) << row.name;
            ++counts.other_exam;
        } else {
            EXPECT_FALSE(std::get<Unrecognised>(result).reason.isEmpty());
            ++counts.unrecognised;
        }
    }
    return counts;
}

} // namespace

TEST(RecognitionTable, DegradedScansAreFiledOrListedNeverMisfiled)
{
    // 6 printed pages and 2 blank backs per row, all with every fault: rotation, upside down,
    // shift, scale, noise, blur, JPEG, shuffled.
    // At 200 dpi the marks drawn on the subject are also found through each page's transform.
    // A page filed from one code is flagged: at 100 dpi with a code torn off, the one left
    // besides it was not read.
    const Row rows[] = {
        {"200 dpi", 200, 0, false, true, {6, 0, 2, 0, 0, 0}},
        {"150 dpi", 150, 0, false, false, {6, 0, 2, 0, 0, 0}},
        {"100 dpi", 100, 0, false, false, {6, 0, 2, 0, 0, 0}},
        {"150 dpi, a code torn off", 150, 1, false, false, {6, 0, 2, 0, 0, 0}},
        {"150 dpi, two codes torn off", 150, 2, false, false, {6, 6, 2, 0, 0, 0}},
        {"100 dpi, a code torn off", 100, 1, false, false, {6, 2, 2, 0, 0, 0}},
        {"100 dpi, three codes torn off", 100, 3, false, false, {0, 0, 2, 0, 6, 0}},
        {"another exam at 150 dpi", 150, 0, true, false, {0, 0, 1, 3, 0, 0}},
    };
    for (const Row& row : rows) {
        const Counts counts = recognise_pile(scanned_pile(row), row);
        EXPECT_EQ(counts.filed, row.expected.filed) << row.name;
        EXPECT_EQ(counts.flagged, row.expected.flagged) << row.name;
        EXPECT_EQ(counts.blank, row.expected.blank) << row.name;
        EXPECT_EQ(counts.other_exam, row.expected.other_exam) << row.name;
        EXPECT_EQ(counts.unrecognised, row.expected.unrecognised) << row.name;
        EXPECT_EQ(counts.wrong, 0) << row.name;
    }
}
