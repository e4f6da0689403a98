#pragma once
#include "marking/question_view.h"
#include "windows/page/inverted_outline.h"
#include "windows/page/page_image.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <functional>
#include <future>
#include <optional>

class QTimer;

// Picture_question: the current question's area of its page, scaled down to fit and centred,
// with the sub-question outline drawn inverted. A page is decoded once and kept; an area is
// cropped and scaled once per window size and kept as a pixmap, so showing it again is a blit.
// The question likely shown next is made ready in idle time, before the key that shows it.
class QuestionPicture : public QWidget {
    Q_OBJECT
public:
    explicit QuestionPicture(QWidget* parent = nullptr);

    void show_question(const BaremeQuestion& question, bool repaint_all);
    // Made ready when the event loop is next idle (the page decoded, the area scaled); replaces
    // what was asked before and not yet done.
    void prepare(const BaremeQuestion& question);
    // Starts decoding a page on another thread (the first page while a correction's marks are
    // read); the question that shows it waits only for what is left of that decoding.
    void decode_ahead(const QString& path);
    void clear();
    // After a reset: the pages kept are dropped and the next question loads its page again.
    void forget_page();
    // Where a page is also looked for when its stored path no longer exists (the correction's
    // folder, moved with its images to another disk or computer).
    void set_fallback_dir(const QString& dir) { fallback_dir_ = dir; }
    // The image file the exam keeps for a page's path (empty when none): shown in place of the
    // file at that path, which is read only for a page the exam does not keep. Null: files only.
    using KeptPage = std::function<QByteArray(const QString& path)>;
    void set_kept_pages(KeptPage kept) { kept_page_ = std::move(kept); }

    const QuestionView& view() const { return view_; }
    QString loaded_page() const { return page_path_; }
    // Pages decoded so far; a page kept in memory is not decoded again.
    int page_loads() const { return page_loads_; }
    // Areas scaled while a question was being shown (not made ready beforehand).
    int scaled_copies() const { return scaled_copies_; }
    int prepared_copies() const { return prepared_copies_; }
    bool page_missing() const { return page_missing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Scaled {
        QString page;
        QRect source; // the part of the page
        QSize size;   // scaled to
        QSize box;    // the picture box's size it was made for
        QPixmap pixmap;
    };

    QString located(const QString& path) const;
    QImage cached_page(const QString& path);
    Result<QImage> load_page(const QString& path);
    // The area scaled to the view's size: kept, or made and kept. Null when it cannot be made.
    const QPixmap* scaled_area(const QString& page_path, const QImage& page, const QuestionView& view, bool* made);
    bool is_shown(const Scaled& kept) const;
    void prepare_now();

    static constexpr qint64 kPageCacheBytes = 512LL << 20;
    static constexpr int kScaledKept = 4; // the current area, the next, the previous and one more

    QList<std::pair<QString, QImage>> pages_;
    QSet<QString> unreadable_; // pages whose last decoding failed: not tried again ahead of time
    QString ahead_path_;
    std::future<Result<QImage>> ahead_;
    QImage page_;
    QString page_path_;
    bool page_missing_ = false;
    QString fallback_dir_;
    KeptPage kept_page_;
    QuestionView view_;
    QList<Scaled> scaled_; // most recently shown first
    QPixmap shown_;
    bool has_question_ = false;
    std::optional<BaremeQuestion> pending_;
    QTimer* idle_ = nullptr;
    int page_loads_ = 0;
    int scaled_copies_ = 0;
    int prepared_copies_ = 0;
};
