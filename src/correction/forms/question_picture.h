#pragma once
#include "correction/marking/question_view.h"
#include "ui/page/inverted_outline.h"
#include "ui/page/page_image.h"

#include <QImage>
#include <QWidget>

// Picture_question: the current question's area of its page, scaled down to fit and centred,
// with the sub-question outline drawn inverted. The page is decoded once per page change and the
// scaled copy is made only when the area changes or a full repaint is asked.
class QuestionPicture : public QWidget {
    Q_OBJECT
public:
    explicit QuestionPicture(QWidget* parent = nullptr);

    void show_question(const BaremeQuestion& question, bool repaint_all);
    void clear();
    // After a reset: the pages kept are dropped and the next question loads its page again.
    void forget_page();
    // Where a page is also looked for when its stored path no longer exists (the correction's
    // folder, moved with its images to another disk or computer).
    void set_fallback_dir(const QString& dir) { fallback_dir_ = dir; }

    const QuestionView& view() const { return view_; }
    QString loaded_page() const { return page_path_; }
    // Pages decoded so far; a page kept in memory is not decoded again.
    int page_loads() const { return page_loads_; }
    int scaled_copies() const { return scaled_copies_; }
    bool page_missing() const { return page_missing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load_page(const QString& path);
    QImage cached_page(const QString& path);

    static constexpr qint64 kPageCacheBytes = 512LL << 20;

    QList<std::pair<QString, QImage>> pages_;
    QImage page_;
    QString page_path_;
    bool page_missing_ = false;
    QString fallback_dir_;
    QuestionView view_;
    QRect last_source_;
    QImage scaled_;
    bool has_question_ = false;
    int page_loads_ = 0;
    int scaled_copies_ = 0;
};
