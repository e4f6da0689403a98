#include "question_picture.h"

#include "util/paths.h"

#include "ui/page/inverted_outline.h"
#include "ui/page/page_image.h"

#include <QFile>
#include <QPainter>

QuestionPicture::QuestionPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture_question"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuestionPicture::load_page(const QString& path)
{
    QString found = path;
    if (!QFile::exists(found) && !fallback_dir_.isEmpty()) {
        const QString beside = fallback_dir_ + u'/' + file_name(path);
        if (QFile::exists(beside))
            found = beside;
    }
    page_ = cached_page(found);
    page_path_ = path;
    page_missing_ = page_.isNull();
    last_source_ = QRect();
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
    Result<QImage> loaded = load_page_image(path);
    ++page_loads_;
    if (!loaded)
        return {};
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

void QuestionPicture::show_question(const BaremeQuestion& question, bool repaint_all)
{
    // A missing page is looked for again: the teacher may have put it back.
    if (question.FichierGraphique != page_path_ || page_missing_)
        load_page(question.FichierGraphique);
    has_question_ = true;
    const QuestionView view = question_view(question, page_.size(), size());
    if (view.source != last_source_ || repaint_all) {
        last_source_ = view.source;
        // Only the part on the page is copied: an area reaching far beyond it costs nothing.
        scaled_ = page_missing_ || view.on_page_destination.isEmpty()
            ? QImage()
            : page_.copy(view.on_page).scaled(view.on_page_destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ++scaled_copies_;
    }
    view_ = view;
    update();
}

void QuestionPicture::clear()
{
    has_question_ = false;
    scaled_ = QImage();
    view_ = {};
    update();
}

void QuestionPicture::forget_page()
{
    pages_.clear();
    page_ = QImage();
    page_path_.clear();
    page_missing_ = false;
    last_source_ = QRect();
}

void QuestionPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!has_question_)
        return;
    if (page_missing_) {
        painter.fillRect(rect(), QColor(0xd3, 0xd3, 0xd3));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Image introuvable ou illisible :\n") + page_path_);
        return;
    }
    if (view_.on_page != view_.source)
        painter.fillRect(view_.destination, Qt::black); // beyond the page
    painter.drawImage(view_.on_page_destination.topLeft(), scaled_);
    if (!view_.box.isNull())
        draw_inverted_box(painter, view_.box);
}
