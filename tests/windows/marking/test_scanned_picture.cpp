// The question picture cut from the candidate's own scanned page. Every copy is printed by the
// program, a different digit written in each question's rectangle of each copy, then scanned
// crooked, shifted, noisy, some pages upside down; the marking window must show each copy's own
// digit for each question, straight, and nothing of another question's.
#include "windows/marking/form_correction.h"
#include "windows/marking/question_picture.h"

#include "bareme/bareme_file.h"
#include "degrade.h"
#include "scan/sheet_layout.h"
#include "scan_fixture.h"
#include "sheets/answer_sheets.h"
#include "sheets/sheet_paper.h"
#include "sheets_exam.h"
#include "store/server/server_passwords.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kDpi = 200;
constexpr int kCandidates = 4; // the fourth copy's page 2 is never scanned
constexpr int kScannedCopies = 3;

// The questions' rectangles on the subject pages (sheets_exam.h): Q1 and Q2 on page 1, Q3 on page 2.
const QRect kQuestionRects[] = {{120, 300, 1000, 280}, {120, 630, 1000, 280}, {120, 300, 1000, 280}};
constexpr int kQuestionPage[] = {1, 1, 2};

// What the test writes in a question's rectangle (subject pixels): a digit, and a bar under it
// to measure how straight the picture is. Both keep off the subject's own text and frame.
QRectF digit_box(const QRect& r) { return QRectF(r.left() + 600, r.top() + 90, 250, 150); }
QLineF bar_of(const QRect& r) { return QLineF(r.left() + 100, r.top() + 252, r.left() + 550, r.top() + 252); }

int digit_of(int copy, int question) { return (copy - 1) * 3 + question + 1; } // 1..9, each once

void draw_digit(QPainter& painter, const QRect& r, int digit)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(130);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(digit_box(r), Qt::AlignCenter, QString::number(digit));
}

void draw_bar(QPainter& painter, const QRect& r)
{
    painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(bar_of(r));
}

// The candidate's answers written on a printed page rendered at kDpi.
QImage filled_in(const QImage& printed, int copy, int page)
{
    QImage image = printed.convertToFormat(QImage::Format_RGB32);
    const scan::SheetLayout layout = scan::sheet_layout(sheets::paper_size(sheets::kA4Paper).sizePoints(), scan_test::kSubjectSize, page);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(layout.subject_to_sheet * QTransform::fromScale(kDpi / 72.0, kDpi / 72.0));
    for (int q = 0; q < 3; ++q) {
        if (kQuestionPage[q] != page)
            continue;
        draw_digit(painter, kQuestionRects[q], digit_of(copy, q));
        draw_bar(painter, kQuestionRects[q]);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Printed, written in and scanned once for every test; each test opens a copy of the exam.
struct Scanned {
    QTemporaryDir dir;
    QString exam;
};

Scanned* scanned_exam()
{
    static Scanned* made = [] {
        auto* s = new Scanned;
        s->exam = sheets_test::make_exam(s->dir.path(), QStringLiteral("bac"), kCandidates, 2, QStringLiteral("jpg"));
        auto correction = sheets_test::open_exam(s->exam);
        sheets::PrintOptions options;
        options.file = s->dir.filePath(QStringLiteral("copies.pdf"));
        const Result<int> printed = sheets::print_copies(*correction, options);
        EXPECT_TRUE(printed.ok()) << printed.message().toStdString();
        const QList<QImage> clean = scan_test::rasterise(options.file, kDpi);
        std::mt19937 random(20261214u);
        QList<QImage> pile;
        for (int i = 0; i < int(clean.size()) - 1; ++i) // the last page, copy 4's page 2, left out
            pile << scan_test::degrade(filled_in(clean[i], i / 2 + 1, i % 2 + 1), scan_test::copier_faults(random, i), kDpi, unsigned(i));
        const QString scans = s->dir.filePath(QStringLiteral("scans.pdf"));
        scan_test::write_scan_pdf(scans, pile, kDpi);
        const Result<sheets::ImportSummary> imported = sheets::import_scans(*correction, scans);
        EXPECT_TRUE(imported.ok()) << imported.message().toStdString();
        if (imported) {
            EXPECT_EQ(imported->filed, 2 * kCandidates - 1);
        }
        return s;
    }();
    return made;
}

// Dark pixels of a grey picture.
bool dark(const QImage& grey, int x, int y, int below) { return qGray(grey.pixel(x, y)) < below; }

// Something drawn in subject pixels, as the picture shows it: the area's part `on_page` scaled to `size`.
QImage drawn_like_picture(QSize size, const QRect& on_page, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(QTransform::fromTranslate(-on_page.x(), -on_page.y())
                         * QTransform::fromScale(double(size.width()) / on_page.width(), double(size.height()) / on_page.height()));
    draw(painter);
    return image;
}

// Which of the nine digits lies where `digit_box(r)` was written in `shot` (the area `on_page`
// as the picture shows it): the best match of each digit's own strokes against the box's other
// pixels. `coverage_of`, when given, gets the share of that digit's strokes found dark.
int best_digit(const QImage& shot, const QRect& on_page, const QRect& r, int coverage_of = 0, double* coverage = nullptr)
{
    const QSize size = shot.size();
    const double scale = double(size.width()) / on_page.width();
    const QRectF box_shown((digit_box(r).topLeft() - on_page.topLeft()) * scale, digit_box(r).size() * scale);
    int best = 0;
    double best_score = -2;
    for (int digit = 1; digit <= 9; ++digit) {
        const QImage strokes = drawn_like_picture(size, on_page, [&](QPainter& p) { draw_digit(p, r, digit); });
        int in = 0, in_dark = 0, out = 0, out_dark = 0;
        for (int y = int(box_shown.top()); y < int(box_shown.bottom()); ++y)
            for (int x = int(box_shown.left()); x < int(box_shown.right()); ++x) {
                const bool stroke = dark(strokes, x, y, 128);
                (stroke ? in : out) += 1;
                if (dark(shot, x, y, 128))
                    (stroke ? in_dark : out_dark) += 1;
            }
        const double score = double(in_dark) / in - double(out_dark) / out;
        if (score > best_score) {
            best_score = score;
            best = digit;
        }
        if (digit == coverage_of && coverage)
            *coverage = double(in_dark) / in;
    }
    return best;
}

// Pixels within `radius` of a dark pixel of `image`.
QVector<bool> grown_mask(const QImage& image, int radius)
{
    QVector<bool> mask(image.width() * image.height(), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (dark(image, x, y, 160))
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx)
                        if (x + dx >= 0 && y + dy >= 0 && x + dx < image.width() && y + dy < image.height())
                            mask[(y + dy) * image.width() + x + dx] = true;
    return mask;
}

} // namespace

class ScannedPictureTest : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* window = nullptr;
    QuestionPicture* picture = nullptr;
    QString mdb;

    void SetUp() override
    {
        Scanned* s = scanned_exam();
        mdb = tmp.filePath(QStringLiteral("bac.mdb"));
        ASSERT_TRUE(QFile::copy(s->exam, mdb));
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(mdb);
        picture = window->Picture_question;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void show(int candidate, int question)
    {
        window->Combo_candidat->setCurrentIndex(candidate);
        window->Combo_question->setCurrentIndex(question);
    }

    // The teacher reads until `areas` more areas are made ready ahead.
    bool read_until_prepared(int areas)
    {
        const int wanted = picture->prepared_copies() + areas;
        return QTest::qWaitFor([&] { return picture->prepared_copies() >= wanted; }, 5000);
    }

    // What the file holds for copy `row`, question `question`, read by another correction.
    std::optional<float> stored(int row, int question)
    {
        auto reader = sheets_test::open_exam(mdb);
        reader->select_row(row);
        return reader->mark(question);
    }

    // A statement run on the correction file by another program, past every check of VOXA's.
    void write_behind(const char* sql, const QByteArray& blob = {})
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(mdb).constData(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (!blob.isNull())
            sqlite3_bind_blob(statement, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // The image the file keeps for copy 1's page 1.
    QByteArray first_page_image()
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        QByteArray image;
        if (sqlite3_open(QFile::encodeName(mdb).constData(), &db) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT Image FROM Pages WHERE Copie = 1 AND Page = 1 AND Etat = 0", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            image = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return image;
    }
    // The share of the area shown painted in the unreadable page's grey.
    double grey_share()
    {
        const QImage shot = shown_area();
        int grey = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                grey += shot.pixel(x, y) == qRgb(0xd3, 0xd3, 0xd3);
        return double(grey) / (shot.width() * shot.height());
    }

    // The picture as the window paints it, without its caption.
    QImage shown_area()
    {
        auto* caption = picture->findChild<QLabel*>(QStringLiteral("Label_source"));
        const bool visible = caption && caption->isVisible();
        if (caption)
            caption->hide();
        const QImage image = picture->grab(picture->view().on_page_destination).toImage();
        if (caption)
            caption->setVisible(visible);
        return image;
    }
};

TEST_F(ScannedPictureTest, EachQuestionShowsTheCandidatesOwnDigitStraightAndNoOther)
{
    for (int copy = 1; copy <= kScannedCopies; ++copy) {
        for (int q = 0; q < 3; ++q) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << ", question " << q + 1);
            show(copy - 1, q);
            EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
            const QImage shot = shown_area();
            const QRect on_page = picture->view().on_page;
            const QRect& r = kQuestionRects[q];
            ASSERT_EQ(on_page, r);
            const QSize size = shot.size();
            const double scale = double(size.width()) / on_page.width();

            double own_coverage = 0;
            EXPECT_EQ(best_digit(shot, on_page, r, digit_of(copy, q), &own_coverage), digit_of(copy, q));
            EXPECT_GT(own_coverage, 0.7);

            // The bar's slope: the centre of its ink in each column, fitted by least squares.
            const QLineF bar = bar_of(r);
            const double bar_y = (bar.y1() - on_page.y()) * scale;
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            int n = 0;
            for (int x = int((bar.x1() - on_page.x() + 40) * scale); x < int((bar.x2() - on_page.x() - 40) * scale); ++x) {
                double ink = 0, moment = 0;
                for (int y = int(bar_y - 14); y <= int(bar_y + 14); ++y) {
                    const double v = 255 - qGray(shot.pixel(x, y));
                    if (v > 100) {
                        ink += v;
                        moment += v * y;
                    }
                }
                if (ink == 0)
                    continue;
                const double y = moment / ink;
                sx += x, sy += y, sxx += double(x) * x, sxy += x * y, ++n;
            }
            ASSERT_GT(n, 200);
            const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            EXPECT_LT(std::abs(std::atan(slope) * 180 / 3.14159265358979323846), 0.5);

            // Every dark pixel is the subject's print or this question's own writing: nothing of
            // another question's digit came in.
            const QImage expected = drawn_like_picture(size, on_page, [&](QPainter& p) {
                p.drawImage(0, 0, scan_test::subject_page(kQuestionPage[q]));
                draw_digit(p, r, digit_of(copy, q));
                draw_bar(p, r);
            });
            const QVector<bool> allowed = grown_mask(expected, 4);
            int foreign = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    foreign += dark(shot, x, y, 90) && !allowed[y * size.width() + x];
            EXPECT_LT(foreign, size.width() * size.height() / 500) << foreign << " foreign dark pixels";
        }
    }
}

// Q1 moved to page 2 after printing, so the barême now names page 2 first: each question is still
// cut from the page of the sheet printed with its subject page. Q1's area on page 2 is Q3's.
TEST_F(ScannedPictureTest, ABaremeChangedAfterPrintingCutsEachQuestionFromThePagePrinted)
{
    {
        auto exam = sheets_test::open_exam(mdb);
        ASSERT_TRUE(exam);
        QVector<BaremeQuestion> questions;
        for (int q = 0; q < exam->question_count(); ++q)
            questions << exam->question(q);
        questions[0].FichierGraphique = questions[2].FichierGraphique;
        Bareme bareme;
        bareme.load(questions);
        ASSERT_TRUE(write_bareme_file(bareme, QFileInfo(mdb).dir().filePath(QStringLiteral("bac.brm"))).ok());
    }
    window->open_correction(mdb);
    ASSERT_EQ(window->Combo_question->count(), 3);
    for (int copy = 1; copy <= kScannedCopies; ++copy)
        for (const auto [question, digit_from] : {std::pair{0, 2}, {1, 1}, {2, 2}}) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << ", question " << question + 1);
            show(copy - 1, question);
            EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
            EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[question]), digit_of(copy, digit_from));
        }
}

// Copy 4's page 2 never came back from the copier: its question shows the subject, said so.
TEST_F(ScannedPictureTest, AQuestionOfAPageNotScannedShowsTheSubject)
{
    show(3, 0);
    EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
    show(3, 2);
    EXPECT_EQ(picture->caption(), QStringLiteral("page non scannée"));
    auto* caption = picture->findChild<QLabel*>(QStringLiteral("Label_source"));
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("page non scannée"));
    const QImage shot = shown_area();
    const QRect r = kQuestionRects[2];
    ASSERT_EQ(picture->view().on_page, r);
    const double scale = double(shot.width()) / r.width();
    // The subject's print is there; where the candidate wrote, nothing is.
    int printed = 0, written = 0;
    const QRectF box((digit_box(r).topLeft() - r.topLeft()) * scale, digit_box(r).size() * scale);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (dark(shot, x, y, 128))
                (box.contains(x, y) ? written : printed) += 1;
    EXPECT_GT(printed, 1000);
    EXPECT_EQ(written, 0);
}

// Alt+P shows the whole page, the wheel and Ctrl+wheel zoom it, Escape goes back to the question;
// a copy without its page has nothing to show whole.
TEST_F(ScannedPictureTest, AltPShowsTheWholePageUntilEscape)
{
    show(1, 1);
    const QImage question = shown_area();
    const QImage question_box = picture->grab().toImage();
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(picture->whole_page());
    const QImage whole = picture->grab().toImage();
    EXPECT_NE(whole, question_box);
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
        QWheelEvent event(at, picture->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_DOUBLE_EQ(picture->zoom(), 1.25);
    wheel(Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(picture->zoom(), 1.5625);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(picture->whole_page());
    EXPECT_EQ(shown_area(), question);

    show(3, 2);
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(picture->whole_page());
}

// An exam never scanned shows its subject as before: no caption, no whole page.
TEST_F(ScannedPictureTest, AnExamWithoutScansHasNoCaption)
{
    QTemporaryDir other;
    const QString mdb = sheets_test::make_exam(other.path(), QStringLiteral("sans"), 2, 2, QStringLiteral("jpg"));
    window->open_correction(mdb);
    show(1, 2);
    EXPECT_FALSE(picture->page_missing());
    EXPECT_EQ(picture->caption(), QString());
    auto* caption = picture->findChild<QLabel*>(QStringLiteral("Label_source"));
    ASSERT_TRUE(caption);
    EXPECT_FALSE(caption->isVisible());
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(picture->whole_page());
}

// Question by question, the next copy's own answer is decoded and cut while the teacher reads:
// Enter then decodes and scales nothing, and shows that copy's digit.
TEST_F(ScannedPictureTest, QuestionByQuestionTheNextCopysAnswerIsReadyBeforeEnter)
{
    show(0, 2);
    window->menu_candidat.value(5)->setChecked(true);
    ASSERT_TRUE(read_until_prepared(1)) << "copy 2's question 3, its page decoded on another thread";
    const int loads = picture->page_loads(), scaled = picture->scaled_copies();
    QTest::keyClick(window->Combo_question, Qt::Key_Return);
    EXPECT_EQ(window->Combo_candidat->currentIndex(), 1);
    EXPECT_EQ(window->Combo_question->currentIndex(), 2);
    EXPECT_EQ(picture->page_loads(), loads);
    EXPECT_EQ(picture->scaled_copies(), scaled) << "nothing cut at the key, not even the copy's first question on the way";
    EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
    EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[2]), digit_of(2, 2));
}

// Another copy chosen on the same question shows that copy's own answer.
TEST_F(ScannedPictureTest, AnotherCopyOnTheSameQuestionShowsItsOwnAnswer)
{
    for (const int question : {0, 2}) {
        show(0, question);
        show(1, question);
        EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[question]), digit_of(2, question));
    }
}

// A mark key paints the next question while the mark is stored; the move happens only once the
// file holds the mark.
TEST_F(ScannedPictureTest, AMarkKeyShowsTheNextQuestionOnceTheMarkIsStored)
{
    show(1, 0);
    ASSERT_TRUE(read_until_prepared(1)) << "question 2 of copy 2";
    QTest::keyClick(window->Combo_question, Qt::Key_Down);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(window->Combo_question->currentIndex(), 1);
    EXPECT_EQ(picture->view().on_page, kQuestionRects[1]);
    EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[1]), digit_of(2, 1));
    EXPECT_EQ(stored(1, 0), 0.0f);
    EXPECT_EQ(window->Label_lastkeys->text(), QStringLiteral("↓"));
}

// A colleague gave the mark a moment before and this window has not read it yet: the key is
// refused, and the window stays on that question, its picture back, the colleague's mark kept.
TEST_F(ScannedPictureTest, ARefusedMarkKeepsTheQuestionItWasFor)
{
    show(2, 0);
    ASSERT_TRUE(read_until_prepared(1));
    {
        auto colleague = sheets_test::open_exam(mdb);
        colleague->select_row(2);
        ASSERT_TRUE(colleague->write_mark(0, 2).ok());
    }
    QTest::keyClick(window->Combo_question, Qt::Key_Down);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    EXPECT_EQ(picture->view().on_page, kQuestionRects[0]);
    EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[0]), digit_of(3, 0));
    EXPECT_EQ(stored(2, 0), 2.0f);
    EXPECT_EQ(window->Label_note_question->text(), QStringLiteral("2"));
}

// Keys typed faster than the marks are stored are taken in the order typed.
TEST_F(ScannedPictureTest, KeysTypedAheadAreTakenInOrder)
{
    show(0, 0);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Delete})
        QApplication::postEvent(window->Combo_question, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(window->Combo_question->currentIndex(), 1);
    EXPECT_EQ(stored(0, 0), 0.0f);
    EXPECT_EQ(stored(0, 1), std::nullopt) << "given 0, then cleared";
    EXPECT_EQ(stored(0, 2), std::nullopt);
}

// A transform written into the file behind the program's back, one no scan gives: the window
// opens, the question of that page says « scan illisible » and shows no subject in its place,
// nothing is cut from it, and the other pages and copies are shown as before.
TEST_F(ScannedPictureTest, ATransformNoScanGivesShowsTheScanUnreadable)
{
    const struct {
        const char* what;
        const char* values; // M11, M12, M21, M22, Dx, Dy
    } cases[] = {
        {"scale 1e-4", "1e-4, 0, 0, 1e-4, 0, 0"}, {"scale 1e-2", "1e-2, 0, 0, 1e-2, 0, 0"},
        {"scale 30", "30, 0, 0, 30, 0, 0"},       {"NaN as text", "'NaN', 0, 0, 'NaN', 0, 0"},
        {"Infinity", "9e999, 0, 0, 9e999, 0, 0"}, {"scale 1e-300", "1e-300, 0, 0, 1e-300, 0, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_behind(QStringLiteral("UPDATE Pages SET (M11, M12, M21, M22, Dx, Dy) = (%1) WHERE Copie = 1 AND Page = 1 AND Etat = 0")
                         .arg(c.values)
                         .toUtf8()
                         .constData());
        window->open_correction(mdb);
        ASSERT_EQ(window->correction_path(), mdb);
        show(1, 0);
        show(0, 0);
        EXPECT_EQ(picture->caption(), QStringLiteral("scan illisible"));
        EXPECT_FALSE(picture->page_missing());
        EXPECT_GT(grey_share(), 0.5) << "not the subject, which the teacher would take for a blank answer";
        QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
        EXPECT_FALSE(picture->whole_page());
        show(0, 2);
        EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée")) << "the copy's other page";
        show(1, 0);
        EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
        EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[0]), digit_of(2, 0));
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
}

// A page whose image cannot be decoded says so; once it is mended, its next display shows it.
TEST_F(ScannedPictureTest, AnImageThatCannotBeDecodedIsUnreadableAndTriedAgainAtItsNextDisplay)
{
    const QByteArray image = first_page_image();
    ASSERT_FALSE(image.isEmpty());
    for (const QByteArray& damaged : {QByteArray("not an image"), image.left(600)}) {
        SCOPED_TRACE(damaged.size());
        write_behind("UPDATE Pages SET Image = ?1 WHERE Copie = 1 AND Page = 1 AND Etat = 0", damaged);
        window->open_correction(mdb);
        show(1, 0);
        show(0, 0);
        EXPECT_EQ(picture->caption(), QStringLiteral("scan illisible"));
        EXPECT_GT(grey_share(), 0.5);

        write_behind("UPDATE Pages SET Image = ?1 WHERE Copie = 1 AND Page = 1 AND Etat = 0", image);
        show(1, 0);
        show(0, 0);
        EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
        EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[0]), digit_of(1, 0));
    }
}

// The file cannot be read for a moment (another program holds it locked): the question of a copy
// not read yet says the store's own message, and the next display, the file free again, shows
// the page.
TEST_F(ScannedPictureTest, AStoreReadFailureIsSaidAndTheNextDisplayTriesAgain)
{
    show(0, 0); // the subject's page 1 read; copy 3's scans are not
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(mdb).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Candidats SET Minoration = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    show(2, 0);
    const QString caption = picture->caption();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("scan illisible : "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("verrouillé"))) << caption.toStdString();
    EXPECT_GT(grey_share(), 0.5);

    show(1, 0);
    show(2, 0);
    EXPECT_EQ(picture->caption(), QStringLiteral("copie scannée"));
    EXPECT_EQ(best_digit(shown_area(), picture->view().on_page, kQuestionRects[0]), digit_of(3, 0));
}
