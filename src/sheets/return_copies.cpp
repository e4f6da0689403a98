/*
 * Builds the marked copies handed back to candidates. Each filed scan is redrawn onto a PDF page
 * of the exam's paper, with the candidate's marks in red over each question's box, and the first
 * page drawn also gets a summary and notes on pages never scanned. frame_of gathers what every
 * copy shares. candidates_of maps scanned pages through the printed copies to candidates.
 * Returning draws one candidate at a time into a ReturnedPdf and counts pages for progress.
 * write_one_file puts every candidate in one PDF, and write_files writes one PDF per candidate
 * into a folder.
 */
#include "sheets/return_copies.h"

#include "bareme/mark_list.h"
#include "correction/correction.h"
#include "scan/scan_errors.h"
#include "scan/scan_source.h"
#include "scan/sheet_layout.h"
#include "sheets/sheet_paper.h"
#include "sheets/subject_pages.h"
#include "util/numbers.h"
#include "util/paths.h"
#include "util/reference_order.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <map>

namespace sheets {

namespace {

// The painter draws in points: the sheet's own unit (sheet_layout.h).
constexpr int kPointsPerInch = 72;
const QColor kMarkColour(220, 0, 0);

// What every copy shares: the paper, each subject page's size, each question's place.
struct Frame {
    // In points, from the exam's paper name.
    QSizeF paper;
    // Pixel sizes of the subject images, in the order of the sheet's pages.
    QList<QSize> subject_sizes;  // by page - 1
    struct Question {
        QString label;
        int page = 0;            // 0: no page of the subject
        QRectF on_sheet;         // points
        // The largest mark the question's own value allows, shown after the slash.
        float maximum = 0;
        QString comment;
    };
    QList<Question> questions;
    float maximum = 0;           // the exam's, kept with its scale
    MarkScale scale;             // the school's scale the total is brought to
    std::optional<double> mean;  // of the complete copies' totals
};

struct Candidate {
    int row = 0;
    QString reference;
    QList<ScannedPage> pages;    // filed, in page order, without their bytes
};

// The sum over complete rows of the question numbers minus the penalty, divided by their count.
// Two complete rows with totals 12 and 15, the second with a penalty of 1, give (12 + 14) / 2 =
// 13.
std::optional<double> mean_of_complete(const MarksTable& table)
{
    double sum = 0;
    int count = 0;
    for (int row = 0; row < table.row_count(); ++row) {
        if (!table.complete(row))
            continue;
        // The row's array holds the question numbers first, then the penalty at index
        // question_count.
        const float* numbers = table.numbers(row);
        double total = 0;
        for (int q = 0; q < table.question_count(); ++q)
            total += numbers[q];
        const float penalty = numbers[table.question_count()];
        // A null penalty counts as 0.
        sum += total - (is_null_number(penalty) ? 0 : penalty);
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

Result<Frame> frame_of(const Correction& correction)
{
    // The subject images are read in the sheet's page order, so subject_sizes[p - 1] belongs to
    // sheet page p.
    const Result<QStringList> names = sheet_pages(correction);
    if (!names)
        return names.error();
    const Result<QList<QImage>> subject = read_subject_pages(correction, *names);
    if (!subject)
        return subject.error();
    const Result<SheetSetup> setup = correction.sheet_setup();
    if (!setup)
        return setup.error();
    Frame frame;
    frame.paper = paper_size(setup->paper).sizePoints();
    for (const QImage& page : *subject)
        frame.subject_sizes << page.size();
    for (int q = 0; q < correction.question_count(); ++q) {
        const BaremeQuestion question = correction.question(q);
        Frame::Question placed;
        placed.label = question.Etiquette;
        placed.page = sheet_page_of(*names, question.FichierGraphique);
        placed.maximum = own_largest_mark(question.Valeur);
        placed.comment = question.Commentaire.trimmed();
        if (placed.page > 0) {
            // Only placed pages are looked up, and page - 1 indexes the subject sizes.
            const QSize size = frame.subject_sizes[placed.page - 1];
            const scan::SheetLayout layout = scan::sheet_layout(frame.paper, size, placed.page);
            // A negative xgq means the question has no rectangle, so the whole subject page is
            // used. Otherwise normalized() keeps the width and height positive when the corners
            // are given swapped.
            const QRectF pixels = question.xgq < 0 ? QRectF(QPointF(0, 0), QSizeF(size))
                                                   : QRectF(QPointF(question.xgq, question.yhq), QPointF(question.xdq, question.ybq)).normalized();
            // Subject pixels are mapped to sheet points through the page's layout, the same frame
            // the marks are drawn in.
            placed.on_sheet = layout.subject_to_sheet.mapRect(pixels);
        }
        frame.questions << placed;
    }
    frame.maximum = correction.exam_maximum();
    frame.scale = correction.mark_scale();
    frame.mean = mean_of_complete(correction.table());
    return frame;
}

// Each candidate with a scanned page filed under one of its copies, in reference order; those
// without any go to `without`.
Result<QList<Candidate>> candidates_of(const Correction& correction, QStringList* without)
{
    // Copies printed blank (candidate 0) are left out of the map, so pages filed under them are
    // returned to no one.
    const Result<QVector<PrintedCopy>> printed = correction.printed_copies();
    if (!printed)
        return printed.error();
    const Result<QVector<ScannedPage>> scanned = correction.scanned_pages();
    if (!scanned)
        return scanned.error();
    QHash<int, qint64> candidate_of; // copy → candidate
    for (const PrintedCopy& copy : *printed)
        if (copy.candidate != 0)
            candidate_of.insert(copy.copy, copy.candidate);
    std::map<qint64, QList<ScannedPage>> pages_of;
    // Only pages in the filed state are used; doubles and unrecognised pages are left out.
    for (const ScannedPage& page : *scanned)
        if (page.state == PageState::kFiled && candidate_of.contains(page.copy))
            pages_of[candidate_of.value(page.copy)] << page;

    const MarksTable& table = correction.table();
    QStringList references;
    for (int row = 0; row < table.row_count(); ++row)
        references << table.reference(row);
    QList<Candidate> candidates;
    // sorted_positions gives the table rows in reference order, so candidates, and the files
    // written for them, follow that order.
    for (const int row : ReferenceOrder().sorted_positions(references)) {
        const auto found = pages_of.find(table.id(row));
        if (found == pages_of.end()) {
            // `without` must not be null; it collects the references of candidates with no filed
            // page.
            without->append(table.reference(row));
            continue;
        }
        QList<ScannedPage> pages = found->second;
        // Ordered by page, ties broken by copy number.
        std::sort(pages.begin(), pages.end(),
                  [](const ScannedPage& a, const ScannedPage& b) { return std::pair(a.page, a.copy) < std::pair(b.page, b.copy); });
        candidates << Candidate{row, table.reference(row), pages};
    }
    return candidates;
}

Result<QImage> decode_scan(const QByteArray& bytes, const QString& reference, int page)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QImage image;
    // The pixel count is read from the image header and checked before decoding, so an oversized
    // page is refused without being decoded. When the header gives no size, reading is tried
    // anyway.
    if ((size.isValid() && qint64(size.width()) * size.height() > scan::kMaxPagePixels) || !reader.read(&image))
        return Error{scan_error::kInvalidPicture,
                     QStringLiteral("La page %1 de la copie de %2 est illisible dans l'examen.").arg(page).arg(reference), {},
                     reader.errorString()};
    return image;
}

QFont font_of(int points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The writer runs at 72 dots per inch, so a pixel size equal to the point count gives that
    // many points.
    font.setPixelSize(points); // the painter's pixels are points
    font.setBold(bold);
    return font;
}

void draw_marks(QPainter& painter, const Frame& frame, const MarksTable& table, int row, int page, bool comments)
{
    painter.setPen(kMarkColour);
    for (int q = 0; q < frame.questions.size(); ++q) {
        const Frame::Question& question = frame.questions[q];
        if (question.page != page)
            continue;
        // Inset 4 points at the sides and 3 at the top and bottom, so the mark clears the box's
        // border.
        const QRectF inside = question.on_sheet.adjusted(4, 3, -4, -3);
        painter.setFont(font_of(11, true));
        // Question q is field q + 1 of the row; returned_mark_text shows "—" when there is no
        // mark.
        const QString mark = returned_mark_text(table.number(row, q + 1), question.maximum);
        // Red on no ground: whatever is printed or written under it stays readable.
        painter.drawText(inside, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, mark);
        if (!comments || question.comment.isEmpty())
            continue;
        painter.setFont(font_of(8));
        // The comment box takes the right half of the inset box, starting 16 points below its top;
        // its height is clamped to 0 for boxes under 16 points.
        const QRectF below(inside.center().x(), inside.top() + 16, inside.width() / 2, std::max(0.0, inside.height() - 16));
        painter.drawText(below, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, question.comment);
    }
}

// The subject's pages of which no scan was filed under the candidate's copy.
QList<int> missing_pages(const Frame& frame, const Candidate& candidate)
{
    // Subject pages are numbered from 1 to the subject's page count.
    QList<int> missing;
    for (int page = 1; page <= frame.subject_sizes.size(); ++page)
        if (std::none_of(candidate.pages.cbegin(), candidate.pages.cend(), [page](const ScannedPage& p) { return p.page == page; }))
            missing << page;
    return missing;
}

// Over the right half of page 1's name box: the total, the penalty, the mark on the school's
// scale, the class mean. A copy with a question not marked or a page never scanned has an
// incomplete total and the scale's word for an incomplete copy.
void draw_summary(QPainter& painter, const Frame& frame, const MarksTable& table, int row, bool page_missing)
{
    double total = 0;
    for (int q = 0; q < table.question_count(); ++q)
        total += table.number(row, q + 1).value_or(0);
    const float penalty = table.number(row, table.penalty_field()).value_or(0);
    QString total_text = returned_mark_text(float(total - penalty), frame.maximum);
    const bool complete = !page_missing && table.complete(row);
    if (!complete)
        total_text += QStringLiteral(" (incomplète)");
    // When scale_mark has no result, the scale's word for an incomplete copy is shown even for a
    // complete copy.
    const std::optional<ScaledMark> scaled = scale_mark(float(total - penalty), frame.maximum, frame.scale);
    const QString mark_text = complete && scaled ? scaled->text() + QStringLiteral(" / ") + QString::number(frame.scale.scale)
                                                 : frame.scale.incomplete;
    const QString lines = QStringLiteral("Total : %1\nMinoration : %2\nNote : %3\nMoyenne de la classe : %4")
                              .arg(total_text, general_text(penalty), mark_text, two_decimals(frame.mean));
    // An empty subject size is passed because only page 1's name box is used.
    const QRectF box = scan::sheet_layout(frame.paper, {}, 1).name_box;
    painter.setPen(kMarkColour);
    painter.setFont(font_of(10, true));
    // The right half of the name box, inset 3 points at the top and bottom and 6 at the right.
    painter.drawText(QRectF(box.center().x(), box.top() + 3, box.width() / 2 - 6, box.height() - 6),
                     Qt::AlignRight | Qt::AlignVCenter, lines);
}

// In the top margin of the copy's first page, above the name box: each page never scanned, with
// the marks of its questions, which the copy cannot show beside them.
void draw_missing_pages(QPainter& painter, const Frame& frame, const MarksTable& table, int row, const QList<int>& missing)
{
    QStringList notes;
    for (const int page : missing) {
        QStringList marks;
        for (int q = 0; q < frame.questions.size(); ++q)
            if (frame.questions[q].page == page)
                marks << frame.questions[q].label + QStringLiteral(" : ")
                             + returned_mark_text(table.number(row, q + 1), frame.questions[q].maximum);
        QString note = QStringLiteral("page %1 non scannée").arg(page);
        if (!marks.isEmpty())
            note += QStringLiteral(" (") + marks.join(QStringLiteral(" ; ")) + u')';
        notes << note;
    }
    const QRectF box = scan::sheet_layout(frame.paper, {}, 1).name_box;
    painter.setPen(kMarkColour);
    painter.setFont(font_of(9, true));
    // From 2 points under the page top to 4 points above the name box; bottom alignment keeps the
    // notes just above the box.
    painter.drawText(QRectF(box.left(), 2, box.width(), box.top() - 4), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     notes.join(QStringLiteral(" · ")));
}

Status write_failed(const QString& file, const QString& why)
{
    return Status::failure(scan_error::kPathAccess,
                           QStringLiteral("Le fichier « %1 » ne peut pas être écrit : %2").arg(QFileInfo(file).fileName(), why), file);
}

// One PDF, whole or not at all; several candidates one after another with one_file.
class ReturnedPdf {
public:
    // QSaveFile writes to a temporary file; the target appears only on commit.
    explicit ReturnedPdf(const QString& path) : file_(path) {}

    Status open()
    {
        if (!file_.open(QIODevice::WriteOnly))
            return write_failed(file_.fileName(), file_.errorString());
        // The writer exists only after a successful open, so open must succeed before new_page is
        // called.
        writer_.emplace(&file_);
        // At 72 dots per inch, one device pixel is one point, matching the sheet's coordinates.
        writer_->setResolution(kPointsPerInch);
        writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
        writer_->setCreator(QStringLiteral("VOXA"));
        return {};
    }
    // The painter becomes active only on the first new_page, so this tells whether any page was
    // drawn.
    bool has_pages() const { return painter_.isActive(); }
    // Begins a page of the paper's size; the painter draws in points.
    QPainter& new_page(const QSizeF& paper)
    {
        // The size is set before newPage, so the new page takes it; on the first call, begin opens
        // the first page at that size.
        writer_->setPageSize(QPageSize(paper, QPageSize::Point));
        if (painter_.isActive())
            writer_->newPage();
        else
            painter_.begin(&*writer_);
        return painter_;
    }
    Status commit()
    {
        painter_.end();
        if (!file_.commit())
            return write_failed(file_.fileName(), file_.errorString());
        return {};
    }
    void cancel()
    {
        if (painter_.isActive())
            painter_.end();
        // The temporary file is discarded and the target is left as it was.
        file_.cancelWriting();
    }

private:
    QSaveFile file_;
    std::optional<QPdfWriter> writer_;
    QPainter painter_;
};

class Returning {
public:
    Returning(const Correction& correction, const Frame& frame, const ReturnOptions& options, const Progress& progress, int total)
        : correction_(correction), frame_(frame), options_(options), progress_(progress), total_(total)
    {
    }

    // Writes the candidate's pages that can be read, the others listed in `unreadable`; false
    // when the teacher stopped.
    Result<bool> write(ReturnedPdf& pdf, const Candidate& candidate, QStringList* unreadable)
    {
        // The summary goes on the first page actually drawn, which is page 1 only when page 1 was
        // readable.
        bool first = true;
        for (const ScannedPage& page : candidate.pages) {
            const Result<QImage> image = page_image(candidate, page);
            // Each page looked at counts, readable or not, so progress reaches total_ at the end.
            ++done_;
            if (!image) {
                unreadable->append(image.error().description);
                if (progress_ && !progress_(done_, total_))
                    return false;
                continue;
            }
            QPainter& painter = pdf.new_page(frame_.paper);
            const auto& m = page.transform;
            // The page's six stored values, taken as m11, m12, m21, m22, dx and dy, map scan
            // pixels onto sheet points so the scan lines up with the question boxes.
            painter.setTransform(QTransform(m[0], m[1], m[2], m[3], m[4], m[5]));
            painter.drawImage(QPointF(0, 0), *image);
            // Reset so the marks are drawn in plain sheet points.
            painter.resetTransform();
            draw_marks(painter, frame_, correction_.table(), candidate.row, page.page, options_.comments);
            if (first) {
                const QList<int> missing = missing_pages(frame_, candidate);
                draw_summary(painter, frame_, correction_.table(), candidate.row, !missing.isEmpty());
                if (!missing.isEmpty())
                    draw_missing_pages(painter, frame_, correction_.table(), candidate.row, missing);
            }
            first = false;
            ++written_;
            if (progress_ && !progress_(done_, total_))
                return false;
        }
        return true;
    }
    int written() const { return written_; }

private:
    Result<QImage> page_image(const Candidate& candidate, const ScannedPage& page) const
    {
        const auto unreadable = [&](const QString& why) {
            return Error{scan_error::kInvalidPicture,
                         QStringLiteral("La page %1 de la copie de %2 est illisible : %3").arg(page.page).arg(candidate.reference, why), {}};
        };
        // A reason stored with the page is reported without reading its bytes.
        if (!page.unreadable.isEmpty())
            return unreadable(page.unreadable);
        const Result<QByteArray> bytes = correction_.scanned_page_bytes(page.id);
        if (!bytes)
            return unreadable(bytes.error().description);
        return decode_scan(*bytes, candidate.reference, page.page);
    }

    const Correction& correction_;
    const Frame& frame_;
    const ReturnOptions& options_;
    const Progress& progress_;
    const int total_;
    int done_ = 0;    // pages looked at
    int written_ = 0; // pages drawn
};

// All candidates go into one file. A stop or an error cancels the whole file, so none of it is
// kept, and a file with no page drawn is not created. copies counts the candidates with at least
// one page drawn.
Result<ReturnSummary> write_one_file(Returning& returning, const QList<Candidate>& candidates, ReturnSummary summary,
                                     const QString& path)
{
    ReturnedPdf pdf(path);
    if (Status opened = pdf.open(); !opened)
        return opened.error();
    int copies = 0;
    for (const Candidate& candidate : candidates) {
        const int before = returning.written();
        const Result<bool> written = returning.write(pdf, candidate, &summary.unreadable);
        if (!written || !*written) {
            pdf.cancel();
            if (!written)
                return written.error();
            summary.stopped = true;
            return summary;
        }
        // Counts 1 when this candidate added at least one page.
        copies += returning.written() > before;
    }
    if (!pdf.has_pages()) {
        pdf.cancel();
        return summary;
    }
    if (Status committed = pdf.commit(); !committed)
        return committed.error();
    summary.files << path;
    summary.copies = copies;
    // written() is cumulative over all candidates.
    summary.pages = returning.written();
    return summary;
}

// Each candidate gets a file of its own. A stop cancels only the file being written: the files
// committed before it stay and are listed. An error returns at once, and the files committed
// before it stay on disk.
Result<ReturnSummary> write_files(Returning& returning, const QList<Candidate>& candidates, ReturnSummary summary,
                                  const QString& folder)
{
    if (!QDir().mkpath(folder))
        return write_failed(folder, QStringLiteral("le dossier ne peut pas être créé."));
    QStringList references;
    for (const Candidate& candidate : candidates)
        references << candidate.reference;
    // names[i] belongs to candidates[i].
    const QStringList names = returned_file_names(references);
    for (int i = 0; i < candidates.size(); ++i) {
        const QString path = QDir(folder).filePath(names[i]);
        ReturnedPdf pdf(path);
        if (Status opened = pdf.open(); !opened)
            return opened.error();
        const Result<bool> written = returning.write(pdf, candidates[i], &summary.unreadable);
        if (!written || !*written) {
            pdf.cancel();
            if (!written)
                return written.error();
            summary.stopped = true;
            break;
        }
        if (!pdf.has_pages()) { // none of its pages could be read
            pdf.cancel();
            continue;
        }
        if (Status committed = pdf.commit(); !committed)
            return committed.error();
        summary.files << path;
        ++summary.copies;
        // The running total of pages drawn, taken from Returning.
        summary.pages = returning.written();
    }
    return summary;
}

} // namespace

QString returned_mark_text(std::optional<float> mark, float maximum)
{
    // An absent mark shows "—"; the maximum is always shown after the slash.
    return (mark ? general_text(*mark) : QStringLiteral("—")) + QStringLiteral(" / ") + general_text(maximum);
}

QStringList returned_file_names(const QStringList& references)
{
    QSet<QString> taken;
    QStringList names;
    for (const QString& reference : references) {
        const QString base = file_name_for(reference);
        QString name = base + QStringLiteral(".pdf");
        // Names are compared case-folded, so two references with the same base "X" give "X.pdf"
        // and then "X (2).pdf", even when they differ only in case.
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral(" (%1).pdf").arg(n);
        taken.insert(name.toCaseFolded());
        names << name;
    }
    return names;
}

Result<ReturnSummary> return_copies(const Correction& correction, const ReturnOptions& options, const Progress& progress)
{
    if (options.target.isEmpty())
        return Error{scan_error::kTypeMismatch, QStringLiteral("Aucun dossier ni fichier où écrire les copies."), {}};
    const Result<Frame> frame = frame_of(correction);
    if (!frame)
        return frame.error();
    ReturnSummary summary;
    const Result<QList<Candidate>> candidates = candidates_of(correction, &summary.without_pages);
    if (!candidates)
        return candidates.error();
    if (candidates->isEmpty())
        return Error{scan_error::kTypeMismatch, QStringLiteral("Aucune copie scannée n'est classée sous un candidat."), {}};
    // The pages of all candidates, the total that progress counts towards.
    int total = 0;
    for (const Candidate& candidate : *candidates)
        total += int(candidate.pages.size());
    Returning returning(correction, *frame, options, progress, total);
    // With one_file, target is the PDF's path; otherwise it is the folder that receives one file
    // per candidate.
    return options.one_file ? write_one_file(returning, *candidates, std::move(summary), options.target)
                            : write_files(returning, *candidates, std::move(summary), options.target);
}

} // namespace sheets
