#pragma once
// The pictures an exam keeps beside its marks: the subject's page images, and each page of the
// candidates' copies as the copier scanned it, filed under its copy and page. A correction file
// holds them in its own tables, so the file alone still holds the whole exam; a server in its.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "util/result.h"
#include <array>
#include <functional>
#include <cstdint>

// What the answer sheets printed for this exam carry.
struct SheetSetup {
    uint64_t exam_id = 0; // the number in every code; drawn when the correction is made, never 0
    QString paper;        // "A4" or "Letter"; empty until the first printing
    bool operator==(const SheetSetup&) const = default;
};

// A random exam id, drawn once when a correction is created; never 0. Two classes marked from
// one barême are two exams: a scan of one is refused by the other.
uint64_t new_exam_id();

// A copy printed: its number in the codes, and the candidate it was printed for (0: a blank copy,
// named later). Blank copies are numbered after the highest copy printed.
struct PrintedCopy {
    int copy = 0;
    qint64 candidate = 0;
    bool operator==(const PrintedCopy&) const = default;
};

// One page image of the subject, known by the file name of the image the barême's questions give
// (BaremeQuestion::FichierGraphique without its folder: subject_page_name()), so the exam finds
// it wherever the barême's folder has gone.
struct SubjectPage {
    QString name;
    QByteArray bytes; // the image file as it was read (PNG, JPEG…)
};

// Where a scanned page stands. Only the teacher's word moves a page out of kUnrecognised or
// kDouble, and nothing is ever deleted: a discarded page stays listed.
enum class PageState : int { kFiled = 0, kDouble = 1, kUnrecognised = 2, kDiscarded = 3 };

// One page of a scanned file, as the exam keeps it.
struct ScannedPage {
    qint64 id = 0;             // the store's row id; 0 before it is stored
    PageState state = PageState::kFiled;
    int copy = 0;              // Copie; 0 when not filed
    int page = 0;              // Page, from 1; 0 when not filed
    QString source;            // the scanned file's name, without its folder
    int source_index = 0;      // IndexSource: the page's place in that file, from 1
    QByteArray hash;           // SHA-256 of the page as read (page_hash): what tells a page already imported
    QByteArray format;         // "JPEG" or "PNG"
    // Scan pixels → sheet points (QTransform m11 m12 m21 m22 dx dy); identity when not filed.
    std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
    bool flagged = false;      // filed from one code: position and rotation only
    QByteArray bytes;          // the stored image; empty in a listing
    // Read back: why the page cannot be shown (a transform no scan gives); empty when it can. A
    // page so marked is never cut nor drawn.
    QString unreadable;
};

// What storing a scanned page did.
struct PageStored {
    qint64 id = 0;        // the row that holds the page (the one kept before, when already)
    PageState state = PageState::kFiled; // kDouble when its copy and page were filed already
    bool already = false; // the same image was imported before: nothing written
};

// Every picture of an exam, as publishing or a snapshot copies them. The scanned pages are listed
// without their images: `page_bytes` reads one at a time from the exam copied, which stays open
// meanwhile, so a class of scans is never held in memory at once.
struct ExamPictures {
    SheetSetup setup;
    QVector<PrintedCopy> copies;
    QVector<SubjectPage> subject;
    QStringList sheet_pages; // the subject page each sheet page carries (ExamStore::sheet_pages)
    QVector<ScannedPage> pages;
    std::function<Result<QByteArray>(qint64 id)> page_bytes;
    bool empty() const
    {
        return setup.exam_id == 0 && copies.isEmpty() && subject.isEmpty() && sheet_pages.isEmpty() && pages.isEmpty();
    }
};

// The name a subject page is kept under for a question's image path: its file name.
QString subject_page_name(const QString& image_path);

// Why a store refuses to keep these as they are, in French; empty when it keeps them. Both stores
// ask before writing, so a bad value never reaches a file or a server.
QString sheet_setup_fault(const SheetSetup& setup);
QString printed_copies_fault(const QVector<PrintedCopy>& copies);
QString subject_pages_fault(const QVector<SubjectPage>& pages);
QString scanned_page_fault(const ScannedPage& page);
// Why a page's transform is none a scan gives, so the page cannot be cut from: not finite, a
// scale beyond kScanScale (sheet points per scan pixel, each way), the sheet flattened or sheared
// beyond kMinSquareness, or a shift beyond kMaxShift points. Empty when it is sound. Checked
// when a transform is written and again when it is read back: a file or a server row is outside
// input.
constexpr double kMinScanScale = 0.02; // 3600 dpi
constexpr double kMaxScanScale = 10;   // 7 dpi, or a page a tenth of the paper's width taken upright
constexpr double kMinSquareness = 0.5; // |det| over the axes' lengths: 30° between them at least
constexpr double kMaxShift = 1e5;
QString page_transform_fault(const std::array<double, 6>& transform);
// A page as another store copies it: one read back unreadable goes unfiled (its transform set
// back to the identity), waiting for the teacher's word, so one bad row never stops a
// publication or a snapshot and its image is kept.
ScannedPage copied_page(ScannedPage page);
// A stored image beyond this is refused when written, and not read when shown.
constexpr qsizetype kMaxPageImageBytes = 32LL << 20;
QString page_image_size_fault(qsizetype bytes);
// A sheet's pages: 1 to kMaxSheetPages distinct names of 1 to 255 characters without control ones.
constexpr int kMaxSheetPages = 999;
QString sheet_pages_fault(const QStringList& names);
// Why a page cannot be filed by hand as this copy and page with this transform; empty when it can.
QString page_filing_fault(int copy, int page, const std::array<double, 6>& transform);
// What both stores answer for a page they do not hold, and for one the teacher would file or
// discard that is filed already (moved only by filing another page in its place).
QString scanned_page_missing(qint64 id);
QString scanned_page_filed_already();
// What both stores answer when a page to move to another copy is not a filed one.
QString scanned_page_not_filed();
// ... and when the copy it would go to was never printed.
QString copy_not_printed(int copy);
