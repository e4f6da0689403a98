#include "question_picture.h"

#include "scan/jpeg_part.h"
#include "scan/scan_source.h"
#include "util/paths.h"

#include "windows/page/inverted_outline.h"
#include "windows/page/page_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The area of the page, read in place (no copy of its pixels) when it lies within the page.
QImage within_page(const QImage& page, const QRect& area)
{
    if (!page.rect().contains(area) || page.depth() != 32)
        return page.copy(area);
    return QImage(page.constScanLine(area.y()) + area.x() * 4, area.width(), area.height(), page.bytesPerLine(), page.format());
}

QTransform qt_transform(const Affine& a) { return QTransform(a[0], a[1], a[2], a[3], a[4], a[5]); }

// A grey scan sampled bilinearly at the centre of each pixel of the cut, white beyond the scan.
// The painter would convert every grey pixel it reads to colour first, at several times the cost.
// Written into `into` when it has the cut's size: fresh memory costs its faults.
QImage sample_grey(const QImage& grey, const QTransform& cut_to_scan, QSize size, QImage into)
{
    QImage cut = into.size() == size && into.format() == QImage::Format_RGB32 ? std::move(into) : QImage(size, QImage::Format_RGB32);
    if (cut.isNull() || grey.isNull())
        return {};
    const unsigned last_x = unsigned(grey.width() - 1), last_y = unsigned(grey.height() - 1);
    const qsizetype stride = grey.bytesPerLine();
    const uchar* bits = grey.constBits();
    // Scan positions in 1/65536 of a pixel: a row of a thousand steps drifts by less than 1/100.
    const auto fixed = [](double v) { return qint64(std::llround(v * 65536)); };
    const qint64 step_x = fixed(cut_to_scan.m11()), step_y = fixed(cut_to_scan.m12());
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(cut.scanLine(y));
        // Pixel i covers [i, i + 1): its centre is at i + 0.5 on either side.
        const QPointF start = cut_to_scan.map(QPointF(0.5, y + 0.5)) - QPointF(0.5, 0.5);
        qint64 at_x = fixed(start.x()), at_y = fixed(start.y());
        for (int x = 0; x < size.width(); ++x, at_x += step_x, at_y += step_y) {
            const qint64 x0 = at_x >> 16, y0 = at_y >> 16; // floor, negatives included
            int value = 255;
            if (x0 >= 0 && y0 >= 0 && quint64(x0) < last_x && quint64(y0) < last_y) {
                const int ax = int((at_x >> 8) & 0xff), ay = int((at_y >> 8) & 0xff); // weights in 1/256
                const uchar* top = bits + y0 * stride + x0;
                const uchar* bottom = top + stride;
                const int upper = top[0] * (256 - ax) + top[1] * ax, lower = bottom[0] * (256 - ax) + bottom[1] * ax;
                value = (upper * (256 - ay) + lower * ay + 32768) >> 16;
            }
            out[x] = qRgb(value, value, value);
        }
    }
    return cut;
}

// A cut at the scan's own resolution is at most this many times the picture's size each way:
// thin strokes are kept as well, and no transform asks for more than a few pictures' memory.
constexpr double kMostOversampling = 4;
// Scan positions of a cut stay far within the sampler's fixed point.
constexpr double kMostScanCoordinate = 1e9;

bool within_sampling(const QTransform& t)
{
    for (const double value : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!(std::abs(value) < kMostScanCoordinate))
            return false;
    return true;
}

// The subject's area `on_page` cut from the scan through the page's transform, so the scan's
// rotation is taken out, and scaled to `size`. Sampled directly while a picture pixel spans less
// than two scan pixels; beyond, cut at the scan's own resolution first (a few times `size` at
// most), then scaled down smoothly, which keeps thin strokes that sampling would skip. Null when
// it cannot be made.
QImage cut_area(const QImage& scan, const Affine& subject_to_scan, const QRect& on_page, QSize size, QImage into)
{
    const double scan_per_subject = std::hypot(subject_to_scan[0], subject_to_scan[1]);
    const auto capped = [](double wanted, int most) { return wanted >= 1 && wanted <= most ? int(wanted) : wanted >= 1 ? most : 1; };
    const QSize full(capped(on_page.width() * scan_per_subject, int(kMostOversampling * size.width())),
                     capped(on_page.height() * scan_per_subject, int(kMostOversampling * size.height())));
    const QSize native = full.width() < 2 * size.width() && full.height() < 2 * size.height() ? size : full.expandedTo(size);
    const QTransform cut_to_subject = QTransform::fromScale(double(on_page.width()) / native.width(), double(on_page.height()) / native.height())
                                      * QTransform::fromTranslate(on_page.x(), on_page.y());
    const QTransform cut_to_scan = cut_to_subject * qt_transform(subject_to_scan);
    if (size.isEmpty() || !within_sampling(cut_to_scan))
        return {};
    QImage cut;
    if (scan.format() == QImage::Format_Grayscale8) {
        cut = sample_grey(scan, cut_to_scan, native, std::move(into));
    } else {
        cut = QImage(native, QImage::Format_RGB32);
        if (cut.isNull())
            return {};
        cut.fill(Qt::white); // beyond the scan
        QPainter painter(&cut);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(cut_to_scan.inverted());
        painter.drawImage(0, 0, scan);
    }
    return native == size || cut.isNull() ? cut : cut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const QString kScanKey = QStringLiteral("\x01scan:"); // never a file's path
QString scan_key(qint64 id) { return kScanKey + QString::number(id); }

constexpr int kWholePage = std::numeric_limits<int>::max() / 2; // any page's width and height

Error scan_unreadable(const QString& why = QStringLiteral("Page scannée illisible."))
{
    return Error{page_image_error::kInvalidPicture, why, {}};
}

// Kept as decoded (a copier's grey page stays a quarter of its RGB size): a cut reads only its
// area, whatever the format. Scans are JPEG or PNG, checked when they were imported; a page
// larger than any scan, or damaged, is not shown (another decoder would make up its lost part).
Result<QImage> decode_scan(QByteArray bytes)
{
    bool damaged = false;
    QRect whole;
    if (QImage grey = scan::decode_grey_jpeg_part(bytes, QRect(0, 0, kWholePage, kWholePage), &whole, &damaged); !grey.isNull())
        return grey;
    if (damaged)
        return scan_unreadable();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QImage decoded;
    if (size.isValid() && qint64(size.width()) * size.height() <= scan::kMaxPagePixels)
        reader.read(&decoded);
    if (decoded.isNull())
        return scan_unreadable();
    return decoded;
}

// The part `wanted` of a stored page, decoded alone (null when it cannot be): a grey JPEG's rows
// above are skipped and its columns beside cropped; another picture is decoded down to the
// part's last row.
QImage decode_part(QByteArray bytes, const QRect& wanted, QRect* part)
{
    bool damaged = false;
    if (QImage grey = scan::decode_grey_jpeg_part(bytes, wanted, part, &damaged); !grey.isNull() || damaged)
        return grey;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    *part = wanted & QRect(QPoint(), size);
    if (part->isEmpty() || qint64(size.width()) * size.height() > scan::kMaxPagePixels)
        return {};
    reader.setClipRect(*part);
    return reader.read();
}

Affine shifted(const Affine& a, QPoint by) { return followed_by(a, {1, 0, 0, 1, double(-by.x()), double(-by.y())}); }

constexpr double kZoomStep = 1.25;

} // namespace

QuestionPicture::QuestionPicture(QWidget* parent) : QWidget(parent), idle_(new QTimer(this))
{
    setObjectName(QStringLiteral("Picture_question"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Label_source"));
    caption_->setAutoFillBackground(true);
    caption_->setContentsMargins(4, 1, 4, 1);
    caption_->hide();
    idle_->setSingleShot(true);
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, &QuestionPicture::prepare_now);
}

QString QuestionPicture::located(const QString& path) const
{
    if (!QFile::exists(path) && !fallback_dir_.isEmpty()) {
        const QString beside = fallback_dir_ + u'/' + file_name(path);
        if (QFile::exists(beside))
            return beside;
    }
    return path;
}

// The exam's own copy of the page first; the file (perhaps decoded ahead) only without one.
Result<QImage> QuestionPicture::load_page(const QString& path)
{
    std::optional<Result<QImage>> ahead;
    if (decoding_.count(path))
        ahead = take_decoded(path); // taken either way: the next page may be decoded ahead
    if (const QByteArray kept = kept_page_ ? kept_page_(path) : QByteArray(); !kept.isEmpty())
        return decode_page_image(kept);
    return ahead ? std::move(*ahead) : load_page_image(located(path));
}

// Copies go from one candidate to the next over the same pages: each page is decoded once and
// kept, the most recent first, within a memory budget.
QImage QuestionPicture::cached_page(const QString& path)
{
    return cached_page(path, [&] { return load_page(path); });
}

Result<QImage> QuestionPicture::take_decoded(const QString& key)
{
    auto decoding = decoding_.extract(key);
    return decoding.mapped().get();
}

const QImage* QuestionPicture::kept(const QString& key) const
{
    for (const auto& [path, page] : pages_)
        if (path == key)
            return &page;
    return nullptr;
}

QImage QuestionPicture::cached_page(const QString& path, const std::function<Result<QImage>()>& load)
{
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        if (pages_[i].first == path) {
            pages_.move(i, 0);
            return pages_[0].second;
        }
    }
    Result<QImage> loaded = load();
    ++page_loads_;
    if (!loaded) {
        unreadable_.insert(path, loaded.error());
        return {};
    }
    unreadable_.remove(path);
    pages_.prepend({path, std::move(loaded).value()});
    qint64 bytes = 0;
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        bytes += pages_[i].second.sizeInBytes();
        if (i > 0 && bytes > kPageCacheBytes) {
            pages_.resize(i);
            break;
        }
    }
    return pages_[0].second;
}

void QuestionPicture::set_scans(ScanOf scan_of, ScanBytes bytes)
{
    scan_of_ = std::move(scan_of);
    scan_bytes_ = std::move(bytes);
}

// The candidate's filed page when there is one; the subject page when there is none. A filed
// page that cannot be shown is said to be unreadable, never replaced by the subject: the teacher
// would take the question for unanswered. It is read again at its next display.
QuestionPicture::Source QuestionPicture::source_of(const BaremeQuestion& question, const QImage& subject, qint64 copy, const QRect& needed)
{
    Source source{question.FichierGraphique, subject, std::nullopt};
    if (!scan_of_ || subject.isNull())
        return source;
    const std::optional<ScannedSource> scan = scan_of_(question, subject.size(), copy);
    if (!scan)
        return source;
    const QString key = scan_key(scan->page_id);
    const auto unreadable = [&](const Error& why) {
        Source none{key, {}, scan};
        none.unreadable = why;
        return none;
    };
    if (!scan->unreadable.isEmpty())
        return unreadable(scan_unreadable(scan->unreadable));
    if (!needed.isEmpty() && !kept(key) && !decoding_.count(key)) {
        Result<std::optional<Source>> part = scanned_part(key, *scan, needed);
        if (!part)
            return unreadable(part.error());
        if (*part)
            return **part;
    }
    const QImage page = whole_scan(key, scan->page_id);
    if (page.isNull())
        return unreadable(unreadable_.value(key, scan_unreadable()));
    return {key, page, scan};
}

Result<QImage> QuestionPicture::read_scan(qint64 page_id) const
{
    if (!scan_bytes_)
        return scan_unreadable();
    Result<QByteArray> bytes = scan_bytes_(page_id);
    if (!bytes)
        return bytes.error();
    return decode_scan(std::move(bytes).value());
}

QImage QuestionPicture::whole_scan(const QString& key, qint64 page_id)
{
    return cached_page(key, [&]() -> Result<QImage> {
        if (decoding_.count(key))
            return take_decoded(key); // waits only for what is left
        return read_scan(page_id);
    });
}

// A page not decoded yet: the area asked for is decoded alone (nothing when it cannot be: the
// whole page is then decoded). The whole page is decoded later, on another thread while the
// teacher reads, when a question made ready next needs it. An error when the store could not
// read the page.
Result<std::optional<QuestionPicture::Source>> QuestionPicture::scanned_part(const QString& key, const ScannedSource& scan, const QRect& needed)
{
    Result<QByteArray> read = scan_bytes_ ? scan_bytes_(scan.page_id) : Result<QByteArray>(scan_unreadable());
    if (!read)
        return read.error();
    const QByteArray& bytes = *read;
    // Two pixels more each way: the smooth cut reads the neighbours of its edge pixels.
    const QRect wanted = qt_transform(scan.subject_to_scan).mapRect(QRectF(needed)).toAlignedRect().adjusted(-2, -2, 2, 2);
    QRect part;
    const QImage decoded = decode_part(bytes, wanted, &part);
    if (decoded.isNull())
        return std::optional<Source>();
    return std::optional<Source>(Source{key, decoded, scan, part.topLeft(), true});
}

const QPixmap* QuestionPicture::scaled_area(const Source& from, const QuestionView& view, bool* made)
{
    *made = false;
    const QString& page_path = from.key;
    const QImage& page = from.page;
    if (page.isNull() || view.on_page_destination.isEmpty())
        return nullptr;
    for (qsizetype i = 0; i < scaled_.size(); ++i) {
        if (scaled_[i].page == page_path && scaled_[i].source == view.on_page && scaled_[i].size == view.on_page_destination.size()
            && scaled_[i].box == size()) {
            scaled_.move(i, 0);
            return &scaled_[0].pixmap;
        }
    }
    // Areas made for another window size are of no more use.
    scaled_.removeIf([&](const Scaled& kept) { return kept.box != size(); });
    // The oldest area goes first: its memory takes the cut when that has its size (the same
    // question of another copy).
    QImage recycled;
    if (scaled_.size() >= kScaledKept) {
        recycled = scaled_.takeLast().pixmap.toImage();
        scaled_.resize(kScaledKept - 1);
    }
    // Only the part on the page: an area reaching far beyond it costs nothing.
    QImage area = from.scan ? cut_area(page, shifted(from.scan->subject_to_scan, from.origin), view.on_page,
                                       view.on_page_destination.size(), std::move(recycled))
                            : within_page(page, view.on_page).scaled(view.on_page_destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (area.isNull())
        return nullptr;
    scaled_.prepend({page_path, view.on_page, view.on_page_destination.size(), size(), QPixmap::fromImage(std::move(area))});
    *made = true;
    return &scaled_[0].pixmap;
}

void QuestionPicture::show_question(const BaremeQuestion& question, bool repaint_all, qint64 copy)
{
    // A missing page is looked for again: the teacher may have put it back.
    if (question.FichierGraphique != page_path_ || page_missing_) {
        page_ = cached_page(question.FichierGraphique);
        page_path_ = question.FichierGraphique;
        page_missing_ = page_.isNull();
    }
    const bool shown_before = has_question_ && !whole_page_;
    const qint64 shown_pixmap = shown_.cacheKey();
    const QuestionView before = view_;
    has_question_ = true;
    whole_page_ = false;
    const QuestionView view = question_view(question, page_.size(), size());
    shown_source_ = page_missing_ ? Source{} : source_of(question, page_, copy, view.on_page);
    if (repaint_all)
        scaled_.removeIf([&](const Scaled& kept) { return kept.page == shown_source_.key && kept.source == view.on_page; });
    view_ = view;
    bool made = false;
    const QPixmap* area = page_missing_ ? nullptr : scaled_area(shown_source_, view, &made);
    if (!area && shown_source_.scan && !shown_source_.unreadable)
        shown_source_.unreadable = scan_unreadable(); // a cut that could not be made
    shown_ = area ? *area : QPixmap();
    scaled_copies_ += made;
    if (const QString caption = this->caption(); caption != caption_->text()) {
        caption_->setText(caption);
        caption_->adjustSize();
        caption_->move(width() - caption_->width(), 0);
    }
    caption_->setVisible(!caption_->text().isEmpty());
    // Shown again as it is (the question painted while its mark was stored): nothing to paint.
    if (shown_before && !page_missing_ && shown_.cacheKey() == shown_pixmap && view_.destination == before.destination
        && view_.on_page_destination == before.on_page_destination && view_.box == before.box && view_.on_page == before.on_page)
        return;
    update();
}

void QuestionPicture::decode_ahead(const QString& path)
{
    if (path.isEmpty() || decoding_.count(path))
        return;
    decoding_[path] = std::async(std::launch::async, [file = located(path)] { return load_page_image(file); });
}

bool QuestionPicture::ready(const BaremeQuestion& question, qint64 copy) const
{
    const QImage* subject = kept(question.FichierGraphique);
    if (!subject)
        return false;
    QString key = question.FichierGraphique;
    if (const std::optional<ScannedSource> scan = scan_of_ ? scan_of_(question, subject->size(), copy) : std::nullopt) {
        key = scan_key(scan->page_id);
        if (!kept(key))
            return false;
    }
    const QuestionView view = question_view(question, subject->size(), size());
    return std::any_of(scaled_.begin(), scaled_.end(), [&](const Scaled& s) {
        return s.page == key && s.source == view.on_page && s.size == view.on_page_destination.size() && s.box == size();
    });
}

void QuestionPicture::prepare(const QVector<Ahead>& questions)
{
    pending_ = questions;
    idle_->start(0);
}

void QuestionPicture::prepare_now()
{
    if (!isVisible()) {
        pending_.clear();
        return;
    }
    // Scanned pages decoded ahead and not asked for since go to the cache, within its budget.
    QStringList done;
    for (const auto& [key, decoding] : decoding_)
        if (key.startsWith(kScanKey) && decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            done << key;
    for (const QString& key : done)
        (void)cached_page(key, [&] { return take_decoded(key); });
    if (pending_.isEmpty())
        return;
    if (!prepare_one(pending_.first())) {
        idle_->start(kDecodePoll);
        return;
    }
    pending_.removeFirst();
    // What is shown stays first: the questions made ready must not push it out.
    for (qsizetype i = 0; i < scaled_.size(); ++i)
        if (is_shown(scaled_[i]))
            scaled_.move(i, 0);
    if (!pending_.isEmpty())
        idle_->start(0); // one at a time: a key typed meanwhile waits for one area at most
}

bool QuestionPicture::prepare_one(const Ahead& ahead)
{
    const BaremeQuestion& question = ahead.question;
    if (unreadable_.contains(question.FichierGraphique))
        return true;
    const QImage page = question.FichierGraphique == page_path_ && !page_missing_ ? page_ : cached_page(question.FichierGraphique);
    if (page.isNull())
        return true;
    // A scanned page not kept yet is read here and decoded on another thread; the area is cut
    // once that is done. One that cannot be read waits for its display.
    if (const std::optional<ScannedSource> scan = scan_of_ ? scan_of_(question, page.size(), ahead.copy) : std::nullopt) {
        const QString key = scan_key(scan->page_id);
        if (!scan->unreadable.isEmpty() || unreadable_.contains(key))
            return true;
        if (!kept(key)) {
            auto decoding = decoding_.find(key);
            if (decoding == decoding_.end()) {
                Result<QByteArray> bytes = scan_bytes_ ? scan_bytes_(scan->page_id) : Result<QByteArray>(scan_unreadable());
                if (!bytes) {
                    unreadable_.insert(key, bytes.error());
                    return true;
                }
                decoding_[key] = std::async(std::launch::async, [bytes = std::move(bytes).value()] { return decode_scan(bytes); });
                return false;
            }
            if (decoding->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
        }
    }
    bool made = false;
    (void)scaled_area(source_of(question, page, ahead.copy), question_view(question, page.size(), size()), &made);
    prepared_copies_ += made;
    return true;
}

bool QuestionPicture::is_shown(const Scaled& kept) const
{
    return kept.page == shown_source_.key && kept.source == view_.on_page && kept.size == view_.on_page_destination.size()
           && kept.box == size();
}

QString QuestionPicture::caption() const
{
    if (!has_question_ || !scan_of_)
        return {};
    if (const std::optional<Error>& why = shown_source_.unreadable) {
        // The page's own fault needs no more words; the store's failure is said as it said it.
        if (why->number == page_image_error::kInvalidPicture)
            return QStringLiteral("scan illisible");
        return QStringLiteral("scan illisible : ") + why->description;
    }
    return shown_source_.scan ? QStringLiteral("copie scannée") : QStringLiteral("page non scannée");
}

bool QuestionPicture::show_whole_page()
{
    if (!has_question_ || !shown_source_.scan || shown_source_.unreadable)
        return false;
    if (shown_source_.part) {
        const QImage whole = whole_scan(shown_source_.key, shown_source_.scan->page_id);
        if (whole.isNull())
            return false;
        shown_source_ = {shown_source_.key, whole, shown_source_.scan};
    }
    whole_page_ = true;
    zoom_ = 1;
    pan_ = {};
    update();
    return true;
}

void QuestionPicture::leave_whole_page()
{
    whole_page_ = false;
    update();
}

// The sheet fitted in the widget and centred, then zoomed and shifted.
QTransform QuestionPicture::sheet_to_widget() const
{
    const QSizeF paper = shown_source_.scan->paper;
    const double fit = std::min(width() / paper.width(), height() / paper.height());
    const QPointF corner((width() - paper.width() * fit) / 2, (height() - paper.height() * fit) / 2);
    return QTransform::fromScale(fit * zoom_, fit * zoom_) * QTransform::fromTranslate(corner.x() + pan_.x(), corner.y() + pan_.y());
}

void QuestionPicture::paint_whole_page(QPainter& painter)
{
    painter.fillRect(rect(), palette().window());
    const QTransform to_widget = sheet_to_widget();
    painter.fillRect(to_widget.mapRect(QRectF(QPointF(), shown_source_.scan->paper)), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(qt_transform(shown_source_.scan->scan_to_sheet) * to_widget);
    painter.drawImage(0, 0, shown_source_.page);
}

// Both the wheel and Ctrl+wheel zoom the whole page, about the point under the pointer.
void QuestionPicture::wheelEvent(QWheelEvent* event)
{
    if (!whole_page_ || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const double factor = std::pow(kZoomStep, event->angleDelta().y() / 120.0);
    const double zoom = std::clamp(zoom_ * factor, 1.0, 16.0);
    const QPointF at = event->position();
    const QPointF sheet_point = sheet_to_widget().inverted().map(at);
    zoom_ = zoom;
    pan_ += at - sheet_to_widget().map(sheet_point); // the point under the pointer stays there
    if (zoom_ == 1)
        pan_ = {};
    event->accept();
    update();
}

void QuestionPicture::resizeEvent(QResizeEvent* event)
{
    caption_->move(width() - caption_->width(), 0);
    QWidget::resizeEvent(event);
}

void QuestionPicture::clear()
{
    has_question_ = false;
    whole_page_ = false;
    shown_source_ = {};
    caption_->hide();
    shown_ = QPixmap();
    pending_.clear();
    view_ = {};
    update();
}

void QuestionPicture::forget_page()
{
    decoding_.clear(); // waits for the decodings still running
    pages_.clear();
    unreadable_.clear();
    scaled_.clear();
    shown_ = QPixmap();
    pending_.clear();
    page_ = QImage();
    page_path_.clear();
    page_missing_ = false;
    shown_source_ = {};
    whole_page_ = false;
}

void QuestionPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (whole_page_) {
        paint_whole_page(painter);
        return;
    }
    if (!has_question_ || page_missing_ || shown_.isNull()) {
        painter.fillRect(rect(), palette().window());
        if (!has_question_)
            return;
    } else {
        // Only around the picture: the picture covers the rest.
        const QRect& d = view_.destination;
        for (const QRect& side : {QRect(0, 0, width(), d.top()), QRect(0, d.bottom() + 1, width(), height() - d.bottom() - 1),
                                  QRect(0, d.top(), d.left(), d.height()),
                                  QRect(d.right() + 1, d.top(), width() - d.right() - 1, d.height())})
            if (side.isValid())
                painter.fillRect(side, palette().window());
    }
    if (page_missing_) {
        painter.fillRect(rect(), QColor(0xd3, 0xd3, 0xd3));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Image introuvable ou illisible :\n") + page_path_);
        return;
    }
    if (shown_source_.unreadable) {
        painter.fillRect(view_.destination, QColor(0xd3, 0xd3, 0xd3));
        painter.drawText(view_.destination.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Le scan de cette page de la copie est illisible :\n") + shown_source_.unreadable->description);
        return;
    }
    if (view_.on_page != view_.source)
        painter.fillRect(view_.destination, Qt::black); // beyond the page
    painter.drawPixmap(view_.on_page_destination.topLeft(), shown_);
    if (!view_.box.isNull())
        draw_inverted_box(painter, view_.box);
}
