#pragma once
#include "marking/question_view.h"
#include "marking/scanned_area.h"
#include "windows/page/inverted_outline.h"
#include "windows/page/page_image.h"

#include <QImage>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <future>
#include <map>
#include <optional>

class QLabel;
class QTimer;

// The candidate's own page, filed: the question is cut from it rather than from the subject.
struct ScannedSource {
    qint64 page_id = 0;
    Affine subject_to_scan{1, 0, 0, 1, 0, 0}; // subject pixels → scan pixels
    Affine scan_to_sheet{1, 0, 0, 1, 0, 0};   // scan pixels → sheet points
    QSizeF paper;                             // the sheet, in points
    QString unreadable;                       // why the page cannot be cut (its transform); empty when it can
};

// Picture_question: the current question's area of its page, scaled down to fit and centred,
// with the sub-question outline drawn inverted. A page is decoded once and kept; an area is
// cropped and scaled once per window size and kept as a pixmap, so showing it again is a blit.
// With scans, the area comes from the current candidate's filed page, straightened, and a
// caption says which was shown; "Alt+P" shows that whole page until Escape.
// The questions likely shown next are made ready in idle time, before the key that shows them; a
// scanned page is decoded meanwhile on another thread.
class QuestionPicture : public QWidget {
    Q_OBJECT
public:
    explicit QuestionPicture(QWidget* parent = nullptr);

    // A question of the copy `copy` (the candidate's id; 0: the subject only).
    void show_question(const BaremeQuestion& question, bool repaint_all, qint64 copy = 0);
    // True when show_question would only read what is in memory: no page to decode or read from
    // the exam, the area already scaled. The window shows such a question while a mark is stored.
    bool ready(const BaremeQuestion& question, qint64 copy) const;
    struct Ahead {
        BaremeQuestion question;
        qint64 copy = 0;
    };
    // Made ready when the event loop is next idle (the page decoded, the area scaled), in this
    // order; replaces what was asked before and not yet done.
    void prepare(const QVector<Ahead>& questions);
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

    // The scanned page of a question of a copy, for a subject page of this size; nothing when the
    // copy has none. Reads nothing from the exam. `bytes` reads a page's stored image. Unset (the
    // default): the subject only.
    using ScanOf = std::function<std::optional<ScannedSource>(const BaremeQuestion& question, QSize subject, qint64 copy)>;
    using ScanBytes = std::function<Result<QByteArray>(qint64 page_id)>;
    void set_scans(ScanOf scan_of, ScanBytes bytes);
    // The whole scanned page of the question shown, straightened, fitted; false when it has none.
    bool show_whole_page();
    void leave_whole_page();
    bool whole_page() const { return whole_page_; }
    double zoom() const { return zoom_; }
    // "copie scannée", "page non scannée", "scan illisible" (with the store's message when it
    // could not read the page), or empty for an exam without scans.
    QString caption() const;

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
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Scaled {
        QString page;
        QRect source; // the part of the page
        QSize size;   // scaled to
        QSize box;    // the picture box's size it was made for
        QPixmap pixmap;
    };

    // What a question is shown from: its subject page, or the candidate's scan of it, whole or
    // the part of it the question needs.
    struct Source {
        QString key; // the cache's name for the page
        QImage page;
        std::optional<ScannedSource> scan;
        QPoint origin; // where `page` lies on the scan
        bool part = false;
        // The candidate's scan cannot be shown: nothing is cut, the caption says so. Tried again
        // at the next display.
        std::optional<Error> unreadable;
    };
    // `needed`: the subject's area shown, which alone is decoded from a scan not decoded yet;
    // empty: the whole page.
    Source source_of(const BaremeQuestion& question, const QImage& subject, qint64 copy, const QRect& needed = {});
    QImage whole_scan(const QString& key, qint64 page_id);
    Result<QImage> read_scan(qint64 page_id) const;
    Result<std::optional<Source>> scanned_part(const QString& key, const ScannedSource& scan, const QRect& needed);
    // The page a decoding under way gives, once it is done; the decoding is then forgotten.
    Result<QImage> take_decoded(const QString& key);
    // A page kept in memory, or null; the order of the pages kept does not change.
    const QImage* kept(const QString& key) const;
    void paint_whole_page(QPainter& painter);
    QTransform sheet_to_widget() const;
    QString located(const QString& path) const;
    QImage cached_page(const QString& path);
    QImage cached_page(const QString& key, const std::function<Result<QImage>()>& load);
    Result<QImage> load_page(const QString& path);
    // The area scaled to the view's size: kept, or made and kept. Null when it cannot be made.
    const QPixmap* scaled_area(const Source& source, const QuestionView& view, bool* made);
    bool is_shown(const Scaled& kept) const;
    void prepare_now();
    // False while the scanned page it needs is being decoded; that decoding is started here.
    bool prepare_one(const Ahead& ahead);

    static constexpr qint64 kPageCacheBytes = 512LL << 20;
    static constexpr int kScaledKept = 6; // the current area, the next ones, the previous and one more
    static constexpr int kDecodePoll = 5; // ms between looks at a decoding under way

    QList<std::pair<QString, QImage>> pages_;
    QHash<QString, Error> unreadable_; // pages whose last reading failed, and why: not tried again ahead of time
    ScanOf scan_of_;
    ScanBytes scan_bytes_;
    Source shown_source_;
    QLabel* caption_ = nullptr;
    bool whole_page_ = false;
    double zoom_ = 1;
    QPointF pan_; // the whole page's shift in the widget, in pixels
    // Pages being decoded on other threads, by the cache's name: taken when they are needed.
    std::map<QString, std::future<Result<QImage>>> decoding_;
    QImage page_;
    QString page_path_;
    bool page_missing_ = false;
    QString fallback_dir_;
    KeptPage kept_page_;
    QuestionView view_;
    QList<Scaled> scaled_; // most recently shown first
    QPixmap shown_;
    bool has_question_ = false;
    QVector<Ahead> pending_;
    QTimer* idle_ = nullptr;
    int page_loads_ = 0;
    int scaled_copies_ = 0;
    int prepared_copies_ = 0;
};
