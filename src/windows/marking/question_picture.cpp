#include "question_picture.h"

#include "util/paths.h"

#include "windows/page/inverted_outline.h"
#include "windows/page/page_image.h"

#include <QFile>
#include <QPainter>
#include <QTimer>
#include <utility>

namespace {

// The area of the page, read in place (no copy of its pixels) when it lies within the page.
QImage within_page(const QImage& page, const QRect& area)
{
    if (!page.rect().contains(area) || page.depth() != 32)
        return page.copy(area);
    return QImage(page.constScanLine(area.y()) + area.x() * 4, area.width(), area.height(), page.bytesPerLine(), page.format());
}

} // namespace

QuestionPicture::QuestionPicture(QWidget* parent) : QWidget(parent), idle_(new QTimer(this))
{
    setObjectName(QStringLiteral("Picture_question"));
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (ahead_.valid() && path == ahead_path_)
        ahead = ahead_.get(); // taken either way: the next page may be decoded ahead
    if (const QByteArray kept = kept_page_ ? kept_page_(path) : QByteArray(); !kept.isEmpty())
        return decode_page_image(kept);
    return ahead ? std::move(*ahead) : load_page_image(located(path));
}

// Copies go from one candidate to the next over the same pages: each page is decoded once and
// kept, the most recent first, within a memory budget.
QImage QuestionPicture::cached_page(const QString& path)
{
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        if (pages_[i].first == path) {
            pages_.move(i, 0);
            return pages_[0].second;
        }
    }
    Result<QImage> loaded = load_page(path);
    ++page_loads_;
    if (!loaded) {
        unreadable_.insert(path);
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

const QPixmap* QuestionPicture::scaled_area(const QString& page_path, const QImage& page, const QuestionView& view, bool* made)
{
    *made = false;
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
    // Only the part on the page: an area reaching far beyond it costs nothing.
    QImage area = within_page(page, view.on_page).scaled(view.on_page_destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled_.prepend({page_path, view.on_page, view.on_page_destination.size(), size(), QPixmap::fromImage(std::move(area))});
    if (scaled_.size() > kScaledKept)
        scaled_.resize(kScaledKept);
    *made = true;
    return &scaled_[0].pixmap;
}

void QuestionPicture::show_question(const BaremeQuestion& question, bool repaint_all)
{
    // A missing page is looked for again: the teacher may have put it back.
    if (question.FichierGraphique != page_path_ || page_missing_) {
        page_ = cached_page(question.FichierGraphique);
        page_path_ = question.FichierGraphique;
        page_missing_ = page_.isNull();
    }
    has_question_ = true;
    const QuestionView view = question_view(question, page_.size(), size());
    if (repaint_all)
        scaled_.removeIf([&](const Scaled& kept) { return kept.page == page_path_ && kept.source == view.on_page; });
    view_ = view;
    bool made = false;
    const QPixmap* area = page_missing_ ? nullptr : scaled_area(page_path_, page_, view, &made);
    shown_ = area ? *area : QPixmap();
    scaled_copies_ += made;
    update();
}

void QuestionPicture::decode_ahead(const QString& path)
{
    if (ahead_.valid() || path.isEmpty())
        return;
    ahead_path_ = path;
    ahead_ = std::async(std::launch::async, [file = located(path)] { return load_page_image(file); });
}

void QuestionPicture::prepare(const BaremeQuestion& question)
{
    pending_ = question;
    idle_->start();
}

void QuestionPicture::prepare_now()
{
    if (!pending_ || !isVisible())
        return;
    const BaremeQuestion question = *std::exchange(pending_, std::nullopt);
    if (unreadable_.contains(question.FichierGraphique))
        return;
    const QImage page = question.FichierGraphique == page_path_ && !page_missing_ ? page_ : cached_page(question.FichierGraphique);
    bool made = false;
    (void)scaled_area(question.FichierGraphique, page, question_view(question, page.size(), size()), &made);
    prepared_copies_ += made;
    // What is shown stays first: the next question made ready must not push it out.
    for (qsizetype i = 0; i < scaled_.size(); ++i)
        if (is_shown(scaled_[i]))
            scaled_.move(i, 0);
}

bool QuestionPicture::is_shown(const Scaled& kept) const
{
    return kept.page == page_path_ && kept.source == view_.on_page && kept.size == view_.on_page_destination.size()
           && kept.box == size();
}

void QuestionPicture::clear()
{
    has_question_ = false;
    shown_ = QPixmap();
    pending_.reset();
    view_ = {};
    update();
}

void QuestionPicture::forget_page()
{
    ahead_ = {}; // waits for a decoding still running
    pages_.clear();
    unreadable_.clear();
    scaled_.clear();
    shown_ = QPixmap();
    pending_.reset();
    page_ = QImage();
    page_path_.clear();
    page_missing_ = false;
}

void QuestionPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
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
    if (view_.on_page != view_.source)
        painter.fillRect(view_.destination, Qt::black); // beyond the page
    painter.drawPixmap(view_.on_page_destination.topLeft(), shown_);
    if (!view_.box.isNull())
        draw_inverted_box(painter, view_.box);
}
