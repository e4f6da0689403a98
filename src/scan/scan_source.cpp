#include "scan/scan_source.h"

#include "scan/jpeg_part.h"
#include "scan/scan_errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <poppler/qt6/poppler-qt6.h>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace scan {

namespace {

QString shown(const QString& path)
{
    return QFileInfo(path).fileName();
}

Error too_large(int page, qint64 width, qint64 height)
{
    return Error{scan_error::kOutOfMemory,
                 QStringLiteral("La page %1 est trop grande (%2 × %3 pixels) : une page en a au plus %4 millions.")
                     .arg(page)
                     .arg(width)
                     .arg(height)
                     .arg(kMaxPagePixels / 1'000'000),
                 {}};
}

Error too_large(int page, QSize size)
{
    return too_large(page, size.width(), size.height());
}

// A page's side in pixels at `dpi`, in 64 bits: a page of absurd size is refused, never wrapped.
qint64 pixels(double points, int dpi)
{
    const double value = std::round(points * dpi / 72);
    return value >= 0 ? qint64(std::min(value, 1e15)) : 0; // NaN too
}

Error unreadable(int page, const QString& details = {})
{
    return Error{scan_error::kInvalidPicture, QStringLiteral("La page %1 est illisible (abîmée ou incomplète).").arg(page),
                 {}, details};
}

bool fits(QSize size)
{
    return size.isValid() && qint64(size.width()) * size.height() <= kMaxPagePixels;
}

bool is_jpeg(const uchar* bytes, qint64 size)
{
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// One picture file, or one frame of a TIFF, through Qt's image plugins.
Result<QImage> read_picture(QImageReader& reader, int page)
{
    const QSize size = reader.size();
    if (size.isValid() && !fits(size))
        return too_large(page, size);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return unreadable(page, reader.errorString());
    if (!fits(image.size()))
        return too_large(page, image.size());
    return to_grey(image);
}

// A picture whose bytes are at hand: Qt's JPEG reader fills a picture cut short or corrupt with
// grey and only warns on the standard error, so a JPEG is checked to its end.
Result<QImage> read_picture(QImageReader& reader, const uchar* bytes, qint64 size, int page)
{
    Result<QImage> image = read_picture(reader, page);
    if (image && is_jpeg(bytes, size) && !jpeg_whole(bytes, size))
        return unreadable(page);
    return image;
}

// poppler reports through one function of the whole process, on the thread where it works: its
// messages are counted there for the page being read, never printed.
thread_local int renderer_complaints = 0;

void count_complaint(const QString&, const QVariant&)
{
    ++renderer_complaints;
}

void silence_renderer()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(count_complaint, QVariant()); });
}

std::shared_ptr<Poppler::Document> load_pdf(const QString& path)
{
    silence_renderer();
    std::shared_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    return document;
}

// One page rendered on a thread of its own, so that a render that never ends can be left behind
// with what it uses. poppler asks it, now and then, whether to give up.
struct Render {
    std::shared_ptr<Poppler::Document> document;
    std::unique_ptr<Poppler::Page> page;
    int dpi = 0;
    QDeadlineTimer deadline;
    std::shared_ptr<const std::atomic<bool>> stop;
    std::atomic<bool> left{false};

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool aborted = false; // poppler gave up when asked: what it drew is not the page
    QImage image;
    int complaints = 0;

    bool give_up() const { return left || deadline.hasExpired() || (stop && *stop); }
};

bool render_given_up(const QVariant& closure)
{
    return reinterpret_cast<const Render*>(closure.value<quintptr>())->give_up();
}

void render(const std::shared_ptr<Render>& job)
{
    renderer_complaints = 0;
    QImage image = job->page->renderToImage(job->dpi, job->dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                            render_given_up, QVariant::fromValue(quintptr(job.get())));
    // Done with poppler before the reader hears it: the reader goes on with the document.
    job->page.reset();
    job->document.reset();
    const std::lock_guard lock(job->mutex);
    job->image = std::move(image);
    job->complaints = renderer_complaints;
    job->aborted = job->give_up();
    job->done = true;
    job->finished.notify_all();
}

// How often the reader looks at the stop flag while a page renders.
constexpr std::chrono::milliseconds kRenderPoll{50};

// Rendered with poppler-qt6, a document opened once per source, so two sources render on two
// threads at once. Qt PDF renders a page with about a fifth less CPU (bench_scan), but PDFium is
// not thread-safe and Qt PDF holds one lock of the process around every call: an import's two
// workers would render one at a time, at most one core's worth, where poppler's use both.
// A page that makes poppler complain (a picture cut short, a broken stream) is unreadable; a
// render past its time or stopped is left to end on its own thread with its document, and the
// source reads its next pages from the file opened again.
class PdfSource : public ScanSource {
public:
    PdfSource(const QString& path, std::shared_ptr<Poppler::Document> document, int dpi)
        : path_(path), document_(std::move(document)), count_(document_->numPages()), dpi_(dpi)
    {
    }
    int page_count() const override { return count_; }
    Result<QImage> read_page(int index) override
    {
        if (!document_)
            return unreadable(index + 1);
        auto job = std::make_shared<Render>();
        renderer_complaints = 0;
        if (index >= 0 && index < count_)
            job->page = document_->page(index);
        if (!job->page || renderer_complaints > 0)
            return unreadable(index + 1);
        const QSizeF points = job->page->pageSizeF();
        const qint64 width = pixels(points.width(), dpi_), height = pixels(points.height(), dpi_);
        if (width == 0 || height == 0)
            return unreadable(index + 1);
        if (double(width) * double(height) > double(kMaxPagePixels))
            return too_large(index + 1, width, height);
        job->document = document_;
        job->dpi = dpi_;
        job->deadline = QDeadlineTimer(limits_.page_time);
        job->stop = limits_.stop;
        try {
            std::thread([job] { render(job); }).detach();
        } catch (const std::system_error&) {
            return unreadable(index + 1);
        }
        std::unique_lock lock(job->mutex);
        while (!job->done && !job->give_up())
            job->finished.wait_for(lock, kRenderPoll);
        if (!job->done || job->aborted) {
            const bool left = !job->done;
            job->left = true;
            lock.unlock();
            if (left)
                document_ = load_pdf(path_);
            return Error{scan_error::kInvalidPicture,
                         QStringLiteral("La page %1 est illisible : elle n'est pas rendue en %2 s (PDF abîmé ou trop complexe).")
                             .arg(index + 1)
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(limits_.page_time).count()),
                         {}};
        }
        if (job->image.isNull() || job->complaints > 0)
            return unreadable(index + 1);
        return to_grey(job->image);
    }

private:
    QString path_;
    std::shared_ptr<Poppler::Document> document_;
    int count_;
    int dpi_;
};

class TiffSource : public ScanSource {
public:
    explicit TiffSource(const QString& path) : path_(path)
    {
        QImageReader reader(path_, "tiff");
        count_ = std::max(reader.imageCount(), reader.canRead() ? 1 : 0);
    }
    int page_count() const override { return count_; }
    // A reader of its own for each page: a damaged page leaves the next ones readable.
    Result<QImage> read_page(int index) override
    {
        QImageReader reader(path_, "tiff");
        reader.setAutoTransform(true);
        if (index < 0 || index >= count_ || !reader.jumpToImage(index))
            return unreadable(index + 1, reader.errorString());
        return read_picture(reader, index + 1);
    }

private:
    QString path_;
    int count_ = 0;
};

class PictureFilesSource : public ScanSource {
public:
    explicit PictureFilesSource(QStringList files) : files_(std::move(files)) {}
    int page_count() const override { return int(files_.size()); }
    Result<QImage> read_page(int index) override
    {
        if (index < 0 || index >= files_.size())
            return unreadable(index + 1);
        QFile file(files_[index]);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable(index + 1, file.errorString());
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const uchar* bytes = file.map(0, file.size());
        return bytes ? read_picture(reader, bytes, file.size(), index + 1) : read_picture(reader, index + 1);
    }

private:
    QStringList files_;
};

Result<std::unique_ptr<ScanSource>> open_pdf(const QString& path, int dpi)
{
    std::shared_ptr<Poppler::Document> document = load_pdf(path);
    if (!document)
        return Error{scan_error::kInvalidPicture,
                     QStringLiteral("Le fichier « %1 » n'est pas un PDF lisible (abîmé ou incomplet).").arg(shown(path)), path};
    if (document->isLocked())
        return Error{scan_error::kPathAccess,
                     QStringLiteral("Le fichier PDF « %1 » est protégé par un mot de passe : enregistrez-le sans protection, puis importez-le.")
                         .arg(shown(path)),
                     path};
    if (document->numPages() <= 0)
        return Error{scan_error::kInvalidPicture, QStringLiteral("Le fichier PDF « %1 » n'a aucune page.").arg(shown(path)), path};
    return std::unique_ptr<ScanSource>(std::make_unique<PdfSource>(path, std::move(document), dpi));
}

Result<std::unique_ptr<ScanSource>> open_folder(const QString& path)
{
    QStringList files;
    const QDir dir(path);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Readable)) {
        const QString suffix = entry.suffix().toLower();
        if (suffix == u"jpg" || suffix == u"jpeg" || suffix == u"png")
            files << entry.filePath();
    }
    if (files.isEmpty())
        return Error{scan_error::kFileNotFound,
                     QStringLiteral("Le dossier « %1 » ne contient aucune image JPEG ou PNG.").arg(shown(path)), path};
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return natural_less(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    return std::unique_ptr<ScanSource>(std::make_unique<PictureFilesSource>(files));
}

} // namespace

QImage to_grey(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

bool natural_less(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; a longer run of significant digits is a larger number.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da[0] == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db[0] == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b; // equal but for case or zeros: a fixed order all the same
}

Result<QImage> decode_kept_page(const QByteArray& bytes, int page)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_picture(reader, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), page);
}

Result<std::unique_ptr<ScanSource>> open_scan_source(const QString& path, int pdf_dpi)
{
    const QFileInfo info(path);
    if (info.isDir())
        return open_folder(path);
    QFile file(path);
    if (!info.exists())
        return Error{scan_error::kFileNotFound, QStringLiteral("Le fichier « %1 » est introuvable.").arg(shown(path)), path};
    // A pipe or a device would be read for ever.
    if (!info.isFile())
        return Error{scan_error::kPathAccess,
                     QStringLiteral("« %1 » n'est pas un fichier ordinaire (un tube ou un périphérique) : il ne peut pas être importé.")
                         .arg(shown(path)),
                     path};
    if (!file.open(QIODevice::ReadOnly))
        return Error{scan_error::kPathAccess,
                     QStringLiteral("Le fichier « %1 » ne peut pas être lu : %2").arg(shown(path), file.errorString()), path};
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("%PDF-"))
        return open_pdf(path, pdf_dpi);
    const bool tiff = head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
    if (tiff) {
        auto source = std::make_unique<TiffSource>(path);
        if (source->page_count() <= 0)
            return Error{scan_error::kInvalidPicture,
                         QStringLiteral("Le fichier TIFF « %1 » est illisible (abîmé ou incomplet).").arg(shown(path)), path};
        return std::unique_ptr<ScanSource>(std::move(source));
    }
    if (head.startsWith("\xFF\xD8\xFF") || head.startsWith("\x89PNG"))
        return std::unique_ptr<ScanSource>(std::make_unique<PictureFilesSource>(QStringList{path}));
    return Error{scan_error::kInvalidPicture,
                 QStringLiteral("Le fichier « %1 » n'est ni un PDF, ni un TIFF, ni une image JPEG ou PNG : il ne peut pas être importé.")
                     .arg(shown(path)),
                 path};
}

} // namespace scan
