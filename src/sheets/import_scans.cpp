#include "sheets/answer_sheets.h"

#include "correction/correction.h"
#include "scan/page_placement.h"
#include "scan/page_recognition.h"
#include "scan/scan_errors.h"
#include "scan/scan_source.h"
#include "sheets/sheet_paper.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sheets {

namespace {

// One page as a worker leaves it for the storing thread.
struct Worked {
    scan::Recognition recognition;
    ScannedPage page;    // filled for a filed or unrecognised page
    QString unreadable;  // why the page could not be read
    QByteArray stored_hash; // the hash earlier versions gave the page: of its stored bytes
};

Worked work_on(scan::ScanSource& source, int index, uint64_t exam_id, QSizeF paper)
{
    Result<QImage> image = source.read_page(index);
    if (!image)
        return {scan::Unrecognised{}, {}, image.error().description, {}};
    Worked worked{scan::recognise_page(*image, exam_id, paper), {}, {}, {}};
    ScannedPage& page = worked.page;
    if (const auto* filed = std::get_if<scan::Filed>(&worked.recognition)) {
        page.state = PageState::kFiled;
        page.copy = filed->copy;
        page.page = filed->page;
        page.transform = scan::stored_transform(filed->scan_to_sheet);
        page.flagged = filed->flagged;
    } else if (std::holds_alternative<scan::Unrecognised>(worked.recognition)) {
        page.state = PageState::kUnrecognised;
    } else {
        return worked; // a blank back or another exam's page: nothing kept
    }
    scan::CompressedPage compressed = scan::compress_page(*image);
    if (compressed.bytes.isEmpty()) {
        worked.unreadable = QStringLiteral("La page %1 ne peut pas être gardée dans l'examen (%2 × %3 pixels : "
                                           "une image JPEG a au plus 65 535 pixels de côté).")
                                .arg(index + 1)
                                .arg(image->width())
                                .arg(image->height());
        return worked;
    }
    page.hash = scan::page_hash(*image);
    worked.stored_hash = scan::page_hash(compressed.bytes);
    page.format = compressed.format;
    page.bytes = std::move(compressed.bytes);
    page.source_index = index + 1;
    return worked;
}

// The pages read and recognised on every core, each worker with a source of its own (a source
// is not thread-safe), and handed to the caller's thread in the file's order. Workers keep at
// most a few pages ahead of the one being stored. Stopping gives up the pages being rendered.
class Pipeline {
public:
    Pipeline(const QString& path, std::unique_ptr<scan::ScanSource> first, uint64_t exam_id, QSizeF paper,
             std::chrono::milliseconds page_time)
        : count_(first->page_count())
        , results_(size_t(count_))
    {
        const scan::ReadLimits limits{page_time, cancel_};
        first->limit(limits);
        const int workers = std::clamp(QThread::idealThreadCount(), 1, std::max(1, count_));
        ahead_ = 2 * workers + 2;
        threads_.emplace_back([this, source = std::move(first), exam_id, paper]() mutable { run(*source, exam_id, paper); });
        for (int w = 1; w < workers; ++w)
            threads_.emplace_back([this, path, exam_id, paper, limits] {
                auto source = scan::open_scan_source(path);
                if (!source)
                    return;
                (*source)->limit(limits);
                run(**source, exam_id, paper);
            });
    }
    ~Pipeline() { stop(); }

    int count() const { return count_; }
    // Page `index`, once it is ready within `wait`.
    std::optional<Worked> take(int index, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, wait, [&] { return results_[size_t(index)].has_value(); }))
            return std::nullopt;
        Worked worked = std::move(*results_[size_t(index)]);
        results_[size_t(index)].reset();
        taken_ = index + 1;
        room_.notify_all();
        return worked;
    }
    void stop()
    {
        *cancel_ = true;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    void run(scan::ScanSource& source, uint64_t exam_id, QSizeF paper)
    {
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || next_ >= count_ || next_ < taken_ + ahead_; });
                if (stopping_ || next_ >= count_)
                    return;
                index = next_++;
            }
            Worked worked = work_on(source, index, exam_id, paper);
            {
                std::lock_guard lock(mutex_);
                results_[size_t(index)] = std::move(worked);
            }
            ready_.notify_all();
        }
    }

    const int count_;
    int ahead_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::vector<std::optional<Worked>> results_;
    int next_ = 0;  // the next page a worker takes
    int taken_ = 0; // pages the caller took
    bool stopping_ = false;
    // Shared with renders left behind, which may outlive the pipeline.
    const std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> threads_;
};

// How long the storing thread waits for a page before it asks again whether to stop.
constexpr std::chrono::milliseconds kStopPoll{100};

// What an import met before: the hashes the exam holds (those of earlier versions included) and
// the pages of the file read so far.
struct Seen {
    QSet<QByteArray> in_exam;
    QSet<QByteArray> in_file;
};

// A page that was worked on, stored and counted. Store errors name the correction.
Status file_page(Correction& correction, Worked& worked, int index, Seen& seen, ImportSummary& summary)
{
    if (!worked.unreadable.isEmpty()) {
        ++summary.unrecognised;
        summary.unreadable << QStringLiteral("page %1 : %2").arg(index + 1).arg(worked.unreadable);
        return {};
    }
    if (std::holds_alternative<scan::Blank>(worked.recognition)) {
        ++summary.blank;
        return {};
    }
    if (const auto* other = std::get_if<scan::OtherExam>(&worked.recognition)) {
        ++summary.other_exam;
        if (!summary.other_exams.contains(other->exam_id))
            summary.other_exams << other->exam_id;
        return {};
    }
    if (seen.in_file.contains(worked.page.hash)) {
        ++summary.repeated;
        return {};
    }
    seen.in_file.insert(worked.page.hash);
    if (seen.in_exam.contains(worked.stored_hash)) {
        ++summary.already;
        return {};
    }
    const Result<PageStored> stored = correction.store_scanned_page(worked.page);
    if (!stored)
        return naming(stored.error(), correction.path());
    if (stored->already)
        ++summary.already;
    else if (worked.page.state == PageState::kUnrecognised)
        ++summary.unrecognised;
    else if (stored->state == PageState::kDouble)
        ++summary.doubles;
    else
        ++summary.filed;
    if (!stored->already && stored->state == PageState::kFiled && worked.page.flagged)
        summary.flagged << QStringLiteral("page %1 : copie %2, page %3").arg(index + 1).arg(worked.page.copy).arg(worked.page.page);
    return {};
}

} // namespace

QString ImportSummary::line() const
{
    return QStringLiteral("Pages classées : %1 ; versos blancs : %2 ; déjà importées : %3 ; doublons : %4 ; "
                          "autre examen : %5 ; non reconnues : %6")
        .arg(filed)
        .arg(blank)
        .arg(already)
        .arg(doubles + repeated)
        .arg(other_exam)
        .arg(unrecognised);
}

int ImportSummary::exit_status() const
{
    return doubles + repeated + other_exam + unrecognised == 0 ? 0 : 3;
}

Result<ImportSummary> import_scans(Correction& correction, const QString& path, const Progress& progress)
{
    return import_scans(correction, path, progress, scan::kPageRenderTime);
}

Result<ImportSummary> import_scans(Correction& correction, const QString& path, const Progress& progress,
                                   std::chrono::milliseconds page_time)
{
    const Result<SheetSetup> setup = correction.sheet_setup();
    if (!setup)
        return naming(setup.error(), correction.path());
    if (setup->exam_id == 0 || setup->paper.isEmpty())
        return Error{scan_error::kTypeMismatch,
                     QStringLiteral("Aucune copie-réponse de cet examen n'a été imprimée : ses pages ne peuvent pas être classées."), {}};
    auto source = scan::open_scan_source(path);
    if (!source)
        return naming(source.error(), path);
    const QSizeF paper = paper_size(setup->paper).sizePoints();
    const QString source_name = QFileInfo(path).fileName();
    Seen seen;
    const Result<QVector<ScannedPage>> kept = correction.scanned_pages();
    if (!kept)
        return naming(kept.error(), correction.path());
    for (const ScannedPage& page : *kept)
        seen.in_exam.insert(page.hash);

    Pipeline pipeline(path, std::move(source).value(), setup->exam_id, paper, page_time);
    ImportSummary summary;
    if (progress && !progress(0, pipeline.count())) {
        summary.stopped = true;
        return summary;
    }
    for (int index = 0; index < pipeline.count(); ++index) {
        std::optional<Worked> worked;
        // A page that renders for long: the teacher may stop meanwhile.
        while (!(worked = pipeline.take(index, kStopPoll)))
            if (progress && !progress(index, pipeline.count())) {
                summary.stopped = true;
                return summary;
            }
        worked->page.source = source_name;
        if (Status filed = file_page(correction, *worked, index, seen, summary); !filed)
            return filed.error();
        if (progress && !progress(index + 1, pipeline.count()) && index + 1 < pipeline.count()) {
            summary.stopped = true;
            break;
        }
    }
    return summary;
}

} // namespace sheets
