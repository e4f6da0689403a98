// The answer sheets on the program's own printout: 30 blank copies of a 4-page subject printed
// through print_copies (120 pages), rasterised at 200 dpi and degraded as a copier does into a
// PDF of page images, then read back. Prints median and 99th percentile per page, the
// pages per second on two threads, and the ratio of the full recognition to the bare baseline.
//   bench_scan [pages]
// Compared, in the same run:
//   - PDF rendering, one thread: Qt PDF (QPdfDocument::render) against poppler-qt6 (the engine's
//     reader), on the printed PDF and on a copier-like PDF of degraded page images;
//   - (a) bare: render + ZXing decode of the page's codes;
//   - (b) full: render + decode + payload check and transform (recognise_codes) + compression
//     (compress_page) + hash of the page read (page_hash of its pixels): what an import does
//     before it stores the page.
//   Both on two threads, each with its own source on the file, pages split between them; the
//   results are kept in page order.
//   - (c) import: import_scans into the correction file, (b) and each page stored in a
//     transaction of its own, in the file's order.
#include "degrade.h"
#include "scan/page_recognition.h"
#include "scan/scan_source.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "sheets_exam.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double percentile(std::vector<double> times, double p)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, size_t(double(times.size()) * p))];
}

void report(const char* what, const std::vector<double>& times)
{
    std::printf("%-58s n=%4zu  median %7.1f ms  p99 %7.1f ms\n", what, times.size(), percentile(times, 0.5),
                percentile(times, 0.99));
}

// The calling thread's CPU time: on a machine shared with other work, what a page costs.
double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double process_cpu_ms() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

struct Timed {
    std::vector<double> wall, cpu;
};

void report(const char* what, const Timed& timed)
{
    std::printf("%-58s n=%4zu  median %7.1f ms  p99 %7.1f ms  CPU median %7.1f ms\n", what, timed.wall.size(),
                percentile(timed.wall, 0.5), percentile(timed.wall, 0.99), percentile(timed.cpu, 0.5));
}

Timed qt_pdf_render(const QString& pdf, int pages)
{
    QPdfDocument document;
    document.load(pdf);
    Timed times;
    for (int i = 0; i < pages; ++i) {
        const auto start = Clock::now();
        const double cpu = thread_cpu_ms();
        const QSizeF points = document.pagePointSize(i);
        const QImage image = scan::to_grey(
            document.render(i, QSize(int(std::lround(points.width() * 200 / 72)), int(std::lround(points.height() * 200 / 72)))));
        times.wall.push_back(ms_since(start));
        times.cpu.push_back(thread_cpu_ms() - cpu);
    }
    return times;
}

Timed poppler_render(const QString& pdf, int pages)
{
    auto source = std::move(scan::open_scan_source(pdf, 200)).value();
    Timed times;
    for (int i = 0; i < pages; ++i) {
        const auto start = Clock::now();
        const double cpu = thread_cpu_ms();
        const auto image = source->read_page(i);
        times.wall.push_back(ms_since(start));
        times.cpu.push_back(thread_cpu_ms() - cpu);
    }
    return times;
}

// Pages rendered per second on two threads, each with its own document: Qt PDF's PDFium is
// not thread-safe, so Qt PDF serialises its calls; poppler renders two documents at once. The
// cores used: the process's CPU time over the wall time.
double qt_pdf_two_threads(const QString& pdf, int pages, double* cores)
{
    const std::clock_t cpu = std::clock();
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            QPdfDocument document;
            document.load(pdf);
            for (int i = t; i < pages; i += 2) {
                const QSizeF points = document.pagePointSize(i);
                (void)scan::to_grey(document.render(
                    i, QSize(int(std::lround(points.width() * 200 / 72)), int(std::lround(points.height() * 200 / 72)))));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const double wall_ms = ms_since(start);
    *cores = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / wall_ms;
    return pages * 1000.0 / wall_ms;
}

struct PageResult {
    double ms = 0;
    bool filed = false;
    qsizetype stored_bytes = 0;
};

// Every page of the PDF through `work` on two threads; per-page times and results in page order.
template <class Work>
std::vector<PageResult> on_two_threads(const QString& pdf, int pages, double* wall_ms, Work work)
{
    auto results = std::vector<PageResult>(size_t(pages));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            auto source = std::move(scan::open_scan_source(pdf, 200)).value();
            for (int i = t; i < pages; i += 2) {
                const auto page_start = Clock::now();
                const auto image = source->read_page(i);
                PageResult& result = results[size_t(i)];
                if (image.ok())
                    work(*image, result);
                result.ms = ms_since(page_start);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    *wall_ms = ms_since(start);
    return results;
}

std::vector<double> times_of(const std::vector<PageResult>& results)
{
    std::vector<double> times;
    for (const PageResult& r : results)
        times.push_back(r.ms);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int copies = 30, subject_pages = 4;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("copies.pdf"));

    // A correction of a 4-page subject, its 30 blank copies printed through the program's own path.
    const QString exam = sheets_test::make_exam(dir.path(), QStringLiteral("bac"), 0, subject_pages);
    uint64_t exam_id = 0;
    {
        auto correction = sheets_test::open_exam(exam);
        sheets::PrintOptions options;
        options.file = pdf;
        options.blank_copies = copies;
        options.locale = QLocale(QLocale::French, QLocale::France);
        const auto start = Clock::now();
        const Result<int> printed = sheets::print_copies(*correction, options);
        const double print_ms = ms_since(start);
        if (!printed) {
            std::printf("printing failed: %s\n", qPrintable(printed.message()));
            return 1;
        }
        exam_id = correction->sheet_setup()->exam_id;
        std::printf("printing %d copies of %d pages (print_copies): %.0f ms (goal: 10 s)\n\n", copies, subject_pages, print_ms);
    }
    const int pages = argc > 1 ? std::min(std::atoi(argv[1]), copies * subject_pages) : copies * subject_pages;

    // What the copier gives back: every page rasterised at 200 dpi, degraded, in a PDF of images.
    const QString copier = dir.filePath(QStringLiteral("copier.pdf"));
    scan_test::write_copier_pdf(pdf, copier, 200, pages, 1);

    // The PDF libraries, one thread, on the printed sheets and on the copier's PDF.
    const int compared = std::min(pages, 24);
    report("render 200 dpi, printed PDF, Qt PDF", qt_pdf_render(pdf, compared));
    report("render 200 dpi, printed PDF, poppler-qt6", poppler_render(pdf, compared));
    report("render 200 dpi, copier's PDF of images, Qt PDF", qt_pdf_render(copier, compared));
    report("render 200 dpi, copier's PDF of images, poppler-qt6", poppler_render(copier, compared));
    {
        double qt_cores = 0, poppler_ms = 0;
        const double qt_rate = qt_pdf_two_threads(copier, compared, &qt_cores);
        const std::clock_t cpu = std::clock();
        (void)on_two_threads(copier, compared, &poppler_ms, [](const QImage&, PageResult&) {});
        const double poppler_cores = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC / poppler_ms;
        std::printf("render on 2 threads, copier's PDF: Qt PDF %.2f pages/s (%.2f cores), poppler-qt6 %.2f pages/s (%.2f cores)\n",
                    qt_rate, qt_cores, compared * 1000.0 / poppler_ms, poppler_cores);
    }
    std::printf("\n");

    // (a), (b) and (c) taken in turn, three rounds, the fastest round of each kept: the machine is
    // shared, and a burst of other work would otherwise land on one of them alone.
    double bare_ms = 1e300, full_ms = 1e300, import_ms = 1e300;
    double bare_cpu = 1e300, full_cpu = 1e300, import_cpu = 1e300; // the least CPU of the rounds
    std::vector<PageResult> bare, full;
    std::vector<double> intervals;
    sheets::ImportSummary summary;
    for (int round = 0; round < 3; ++round) {
        double ms = 0;
        double cpu = process_cpu_ms();
        auto bare_round = on_two_threads(copier, pages, &ms, [](const QImage& image, PageResult& result) {
            result.filed = !scan::find_codes(image).isEmpty();
        });
        bare_cpu = std::min(bare_cpu, process_cpu_ms() - cpu);
        if (ms < bare_ms)
            bare_ms = ms, bare = std::move(bare_round);
        cpu = process_cpu_ms();
        auto full_round = on_two_threads(copier, pages, &ms, [exam_id](const QImage& image, PageResult& result) {
            const auto codes = scan::find_codes(image);
            const scan::Recognition recognition = scan::recognise_codes(codes, image, exam_id, QSizeF(595, 842));
            const scan::CompressedPage stored = scan::compress_page(image);
            const QByteArray hash = scan::page_hash(image);
            result.filed = std::holds_alternative<scan::Filed>(recognition) && !hash.isEmpty();
            result.stored_bytes = stored.bytes.size();
        });
        full_cpu = std::min(full_cpu, process_cpu_ms() - cpu);
        if (ms < full_ms)
            full_ms = ms, full = std::move(full_round);

        // (c) the import itself into a copy of the correction file: the time between two pages stored.
        const QString target = dir.filePath(QStringLiteral("import%1.mdb").arg(round));
        QFile::copy(exam, target);
        auto correction = sheets_test::open_exam(target);
        std::vector<double> between;
        cpu = process_cpu_ms();
        auto last = Clock::now();
        const auto start = last;
        int counted = 0; // the import asks again while a page is being read
        const auto imported = sheets::import_scans(*correction, copier, [&](int done, int) {
            if (done > counted) {
                counted = done;
                between.push_back(ms_since(last));
                last = Clock::now();
            }
            return true;
        });
        ms = ms_since(start);
        import_cpu = std::min(import_cpu, process_cpu_ms() - cpu);
        if (!imported) {
            std::printf("import failed: %s\n", qPrintable(imported.message()));
            return 1;
        }
        if (ms < import_ms)
            import_ms = ms, intervals = std::move(between), summary = *imported;
    }
    const QString imported_file = dir.filePath(QStringLiteral("import0.mdb"));

    report("(a) bare: render + decode, per page", times_of(bare));
    report("(b) full: render + decode + transform + compress + hash", times_of(full));
    report("(c) import_scans into the .mdb: between two pages stored", intervals);
    const int filed = int(std::count_if(full.begin(), full.end(), [](const PageResult& r) { return r.filed; }));
    qsizetype largest = 0;
    for (const PageResult& r : full)
        largest = std::max(largest, r.stored_bytes);
    std::printf("\n%d pages on 2 threads: (a) %.2f pages/s, (b) %.2f pages/s, (c) import %.2f pages/s (goal: 5)\n"
                "ratios: (b)/(a) %.2f, (c)/(a) %.2f (goal: 1.3)\n",
                pages, pages * 1000.0 / bare_ms, pages * 1000.0 / full_ms, pages * 1000.0 / import_ms, full_ms / bare_ms,
                import_ms / bare_ms);
    std::printf("CPU of the whole run (least of the rounds): (a) %.1f s, (b) %.1f s, (c) %.1f s; ratios (b)/(a) %.2f, (c)/(a) %.2f\n",
                bare_cpu / 1000, full_cpu / 1000, import_cpu / 1000, full_cpu / bare_cpu, import_cpu / bare_cpu);
    std::printf("filed %d of %d in memory; import: %s\nlargest page stored: %lld KB (limit 400 KB); .mdb: %.1f MB\n", filed,
                pages, qPrintable(summary.line()), qlonglong(largest / 1024), QFileInfo(imported_file).size() / 1e6);
    return filed == pages && summary.filed == pages ? 0 : 1;
}
