// "Fichier ▸ Pages non reconnues..." through the marking window: the pages the codes did not file
// listed as thumbnails, one filed by the three corners clicked on it or taken upright, one set
// aside under "Écartées", a page filed there before replaced only on the teacher's word, only
// under a copy printed and a page of the sheet; the pages filed listed and moved; a colleague's
// window following what this one files.
#include "windows/marking/form_correction.h"
#include "windows/marking/question_picture.h"
#include "windows/scan/page_corner_view.h"
#include "windows/scan/unrecognised_pages_dialog.h"

#include "correction/correction.h"
#include "dialog_hooks.h"
#include "sheets_exam.h"
#include "store/server/server_passwords.h"
#include "window_fixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// An A4 sheet fed sideways, turned a quarter clockwise at one pixel a point and 20 and 40 pixels
// in: its point (x, y) lies at pixel (862 − y, x + 40). Its codes' outer corners, (559, 36) top
// right, (36, 806) bottom left, (559, 806) bottom right, are at these pixels:
const QPoint kTopRight(826, 599), kBottomLeft(56, 76), kBottomRight(56, 599);
const QSize kSideways(880, 640);
// So the page's transform, scan pixels → sheet points, is x = py − 40, y = 862 − px.
const std::array<double, 6> kSidewaysTransform{0, -1, 1, 0, -40, 862};

QByteArray png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sideways sheet with its three codes as black squares and a smudged name box.
QImage sideways_sheet()
{
    QImage page(kSideways, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setTransform(QTransform(0, 1, -1, 0, 862, 40));
    for (const QRectF code : {QRectF(509, 36, 50, 50), QRectF(36, 756, 50, 50), QRectF(509, 756, 50, 50)})
        painter.fillRect(code, Qt::black);
    painter.fillRect(QRectF(84, 36, 413, 50), Qt::lightGray);
    return page;
}

QImage upright_sheet()
{
    QImage page(1190, 1684, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).fillRect(100, 100, 400, 60, Qt::gray);
    return page;
}

ScannedPage page_of(const QImage& image, PageState state, int copy, int page, int index)
{
    ScannedPage scanned;
    scanned.state = state;
    scanned.copy = copy;
    scanned.page = page;
    scanned.source = QStringLiteral("lot.pdf");
    scanned.source_index = index;
    scanned.format = "PNG";
    scanned.bytes = png_of(image);
    scanned.hash = QCryptographicHash::hash(scanned.bytes, QCryptographicHash::Sha256);
    return scanned;
}

} // namespace

class UnrecognisedPagesTest : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* window = nullptr;
    qint64 filed = 0, sideways = 0, upright = 0; // copy 1 page 1; not recognised; a double of copy 1 page 1

    QString mdb() const { return tmp.filePath("bac.mdb"); }

    void SetUp() override
    {
        // Subject pages the marking window shows (JPEG), for the colleague's window.
        ASSERT_EQ(sheets_test::make_exam(tmp.path(), "bac", 2, 2, "jpg"), mdb());
        auto exam = sheets_test::open_exam(mdb());
        ASSERT_TRUE(exam);
        // Copies 1 and 2 printed for DUPONT Marie and MARTIN Paul; the sheet has the subject's two pages.
        ASSERT_TRUE(exam->add_printed_copies({{1, exam->table().id(0)}, {2, exam->table().id(1)}}).ok());
        for (auto [id, page] : {std::pair{&filed, page_of(upright_sheet(), PageState::kFiled, 1, 1, 1)},
                                {&sideways, page_of(sideways_sheet(), PageState::kUnrecognised, 0, 0, 2)},
                                {&upright, page_of(upright_sheet().mirrored(true, false), PageState::kFiled, 1, 1, 3)}}) {
            auto stored = exam->store_scanned_page(page);
            ASSERT_TRUE(stored.ok()) << stored.message().toStdString();
            *id = stored->id;
        }
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(mdb());
        dialogs.messages.clear();
    }

    // The menu's dialog, `act` run on it, then closed.
    void with_dialog(const std::function<void(UnrecognisedPagesDialog*)>& act)
    {
        bool ran = false;
        when_dialog_opens<UnrecognisedPagesDialog>([&](UnrecognisedPagesDialog* dialog) {
            act(dialog);
            ran = true;
            dialog->reject();
        });
        window->menu_fichier[Form_correction::kUnrecognisedEntry]->trigger();
        EXPECT_TRUE(ran);
    }

    static QStringList captions(const QListWidget* list)
    {
        QStringList found;
        for (int i = 0; i < list->count(); ++i)
            found << list->item(i)->text();
        return found;
    }

    static void pick(QListWidget* list, int row)
    {
        list->doItemsLayout(); // an icon view lays its items out later, on a timer
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    ScannedPage kept(qint64 id) const
    {
        const QVector<ScannedPage> pages = sheets_test::open_exam(mdb())->scanned_pages().value();
        for (const ScannedPage& page : pages)
            if (page.id == id)
                return page;
        ADD_FAILURE() << "no page " << id;
        return {};
    }
};

TEST_F(UnrecognisedPagesTest, ThePagesTheCodesMissedAreListedWithWhatTheyAre)
{
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        EXPECT_EQ(captions(dialog->waiting),
                  QStringList({"lot.pdf, p. 2\nnon reconnue", "lot.pdf, p. 3\ndoublon : copie 1, page 1"}));
        EXPECT_FALSE(dialog->waiting->item(0)->icon().isNull()); // a thumbnail
        // Both in sight, neither over the other.
        dialog->waiting->doItemsLayout();
        const QRect first = dialog->waiting->visualItemRect(dialog->waiting->item(0));
        const QRect second = dialog->waiting->visualItemRect(dialog->waiting->item(1));
        EXPECT_FALSE(first.intersects(second));
        EXPECT_TRUE(dialog->waiting->viewport()->rect().contains(second));
        EXPECT_TRUE(captions(dialog->discarded).isEmpty());
        EXPECT_EQ(dialog->instruction->text(), "Choisissez une page à gauche.");
        EXPECT_FALSE(dialog->file_button->isEnabled());
        EXPECT_FALSE(dialog->discard_button->isEnabled());
    });
}

TEST_F(UnrecognisedPagesTest, ThreeCornersClickedFileThePageWithTheirTransform)
{
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        dialog->page_view->setFixedSize(kSideways); // one widget pixel a scan pixel
        pick(dialog->waiting, 0);
        EXPECT_EQ(dialog->page_view->page().size(), kSideways);
        EXPECT_EQ(dialog->instruction->text(), "Cliquez sur la page le coin extérieur du code en haut à droite (1/3).");
        // A stray click, taken back, then the three corners in their order.
        QTest::mouseClick(dialog->page_view, Qt::LeftButton, {}, QPoint(400, 300));
        dialog->restart_button->click();
        for (const QPoint corner : {kTopRight, kBottomLeft, kBottomRight})
            QTest::mouseClick(dialog->page_view, Qt::LeftButton, {}, corner);
        EXPECT_EQ(dialog->instruction->text(),
                  "Les trois coins sont placés : choisissez la copie et la page, puis « Classer ».");
        dialog->copy_number->setValue(2);
        dialog->page_number->setValue(1);
        dialog->file_button->click();
        EXPECT_EQ(captions(dialog->waiting), QStringList{"lot.pdf, p. 3\ndoublon : copie 1, page 1"});
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    const ScannedPage page = kept(sideways);
    EXPECT_EQ(page.state, PageState::kFiled);
    EXPECT_EQ(page.copy, 2);
    EXPECT_EQ(page.page, 1);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(page.transform[i], kSidewaysTransform[i], 1e-9) << i;
}

TEST_F(UnrecognisedPagesTest, FilingBeforeThreeCornersSaysWhatIsMissingAndWritesNothing)
{
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        dialog->page_view->setFixedSize(kSideways);
        pick(dialog->waiting, 0);
        QTest::mouseClick(dialog->page_view, Qt::LeftButton, {}, kTopRight);
        QTest::mouseClick(dialog->page_view, Qt::LeftButton, {}, kBottomLeft);
        dialog->file_button->click();
    });
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cliquez d'abord les coins extérieurs des trois codes de la page (en haut à droite, en "
                                        "bas à gauche, en bas à droite), ou choisissez de la prendre droite, sans échelle.");
    EXPECT_EQ(kept(sideways).state, PageState::kUnrecognised);
}

// The double taken upright in place of the page filed there: asked first; "Non" writes nothing,
// "Oui" files it, and the page it replaced is listed as the double now.
TEST_F(UnrecognisedPagesTest, ADoubleTakenUprightReplacesTheFiledPageOnlyOnTheTeachersWord)
{
    for (const auto answer : {UserDialogs::Answer::No, UserDialogs::Answer::Yes}) {
        dialogs.messages.clear();
        dialogs.answers.push_back(answer);
        with_dialog([](UnrecognisedPagesDialog* dialog) {
            pick(dialog->waiting, 1);
            EXPECT_EQ(dialog->copy_number->value(), 1); // the double's own copy and page, offered
            EXPECT_EQ(dialog->page_number->value(), 1);
            dialog->upright->click();
            dialog->file_button->click();
        });
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "La copie 1 a déjà sa page 1. La remplacer par celle-ci ? L'autre restera listée parmi les doublons.");
    }
    EXPECT_EQ(kept(upright).state, PageState::kFiled);
    // 1190 pixels across the 595 points of A4.
    EXPECT_EQ(kept(upright).transform, (std::array<double, 6>{0.5, 0, 0, 0.5, 0, 0}));
    EXPECT_EQ(kept(filed).state, PageState::kDouble);
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        EXPECT_EQ(captions(dialog->waiting),
                  QStringList({"lot.pdf, p. 1\ndoublon : copie 1, page 1", "lot.pdf, p. 2\nnon reconnue"}));
    });
}

TEST_F(UnrecognisedPagesTest, APageDiscardedStaysListedUnderEcartees)
{
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        pick(dialog->waiting, 0);
        dialog->discard_button->click();
        EXPECT_EQ(captions(dialog->waiting), QStringList{"lot.pdf, p. 3\ndoublon : copie 1, page 1"});
        EXPECT_EQ(captions(dialog->discarded), QStringList{"lot.pdf, p. 2\nécartée"});
        pick(dialog->discarded, 0);
        EXPECT_FALSE(dialog->discard_button->isEnabled());
        EXPECT_TRUE(dialog->file_button->isEnabled()); // the teacher may still file it
    });
    EXPECT_EQ(kept(sideways).state, PageState::kDiscarded);
    EXPECT_FALSE(sheets_test::open_exam(mdb())->scanned_page_bytes(sideways).value().isEmpty());
}

// The boxes offer only the copies printed and the pages of the sheet; a copy missing among those
// printed is refused with the reason, nothing written.
TEST_F(UnrecognisedPagesTest, OnlyCopiesPrintedAndPagesOfTheSheetAreOffered)
{
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        EXPECT_EQ(dialog->copy_number->minimum(), 1);
        EXPECT_EQ(dialog->copy_number->maximum(), 2);
        EXPECT_EQ(dialog->page_number->minimum(), 1);
        EXPECT_EQ(dialog->page_number->maximum(), 2);
        dialog->copy_number->setValue(99999); // typed beyond: the box keeps to the copies printed
        EXPECT_EQ(dialog->copy_number->value(), 2);
    });
    {
        auto exam = sheets_test::open_exam(mdb());
        ASSERT_TRUE(exam->add_printed_copies({{4, 0}}).ok()); // copy 3 never printed
    }
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        EXPECT_EQ(dialog->copy_number->maximum(), 4);
        pick(dialog->waiting, 0);
        dialog->upright->click();
        dialog->copy_number->setValue(3);
        dialog->file_button->click();
    });
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "La copie 3 n'a pas été imprimée : choisissez une copie imprimée (de 1 à 4).");
    EXPECT_EQ(kept(sideways).state, PageState::kUnrecognised);
}

// The pages filed are listed under « Classées », one filed from one code only said so; a page
// filed under the wrong copy moves to another copy printed, keeping its placement.
TEST_F(UnrecognisedPagesTest, AFiledPageIsListedWithItsFlagAndMovesToAnotherCopy)
{
    qint64 flagged = 0;
    {
        ScannedPage page = page_of(upright_sheet().scaled(1190, 1680), PageState::kFiled, 1, 2, 6);
        page.flagged = true;
        page.transform = {0.5, 0, 0, 0.5, 1, 2};
        auto stored = sheets_test::open_exam(mdb())->store_scanned_page(page);
        ASSERT_TRUE(stored.ok());
        flagged = stored->id;
    }
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        EXPECT_EQ(captions(dialog->filed),
                  QStringList({"copie 1, page 1\nlot.pdf, p. 1", "copie 1, page 2 : signalée, un seul code lu\nlot.pdf, p. 6"}));
        pick(dialog->filed, 1);
        EXPECT_EQ(dialog->copy_number->value(), 1);
        EXPECT_EQ(dialog->page_number->value(), 2);
        EXPECT_EQ(dialog->instruction->text(), "Cette page est classée : choisissez la copie et la page où la déplacer, puis "
                                               "« Classer ». Elle garde sa position.");
        EXPECT_FALSE(dialog->discard_button->isEnabled());
        dialog->copy_number->setValue(2);
        dialog->file_button->click();
        EXPECT_EQ(captions(dialog->filed), QStringList({"copie 1, page 1\nlot.pdf, p. 1", "copie 2, page 2\nlot.pdf, p. 6"}));
    });
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    const ScannedPage moved = kept(flagged);
    EXPECT_EQ(moved.state, PageState::kFiled);
    EXPECT_EQ(moved.copy, 2);
    EXPECT_EQ(moved.page, 2);
    EXPECT_EQ(moved.transform, (std::array<double, 6>{0.5, 0, 0, 0.5, 1, 2}));
}

// The mean grey of what a window's question picture shows.
int mean_grey(Form_correction* window)
{
    const QImage shot = window->Picture_question->grab(window->Picture_question->view().on_page_destination).toImage();
    qint64 sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += qGray(shot.pixel(x, y));
    return shot.isNull() ? -1 : int(sum / (qint64(shot.width()) * shot.height()));
}

// A colleague marking while the owner imports sees the page imported for the copy on screen, and a
// page filed by the owner in place of another shows the new one.
TEST_F(UnrecognisedPagesTest, AColleaguesWindowFollowsThePagesImportedAndFiledHere)
{
    auto* colleague = show_window<Form_correction>({800, 600}, settings, passwords);
    colleague->open_correction(mdb());
    // MARTIN Paul's copy 2, Q3 on page 2: not scanned yet.
    colleague->Combo_candidat->setCurrentIndex(1);
    colleague->Combo_question->setCurrentIndex(2);
    ASSERT_EQ(colleague->Picture_question->caption(), QStringLiteral("page non scannée"));
    QImage dark(1190, 1684, QImage::Format_RGB32);
    dark.fill(QColor(40, 40, 40));
    {
        // The owner's import stores on a connection of its own.
        auto import = sheets_test::open_exam(mdb());
        ScannedPage page = page_of(upright_sheet().mirrored(false, true), PageState::kFiled, 2, 2, 7);
        page.transform = {0.5, 0, 0, 0.5, 0, 0};
        const auto imported = import->store_scanned_page(page);
        ASSERT_TRUE(imported.ok() && imported->state == PageState::kFiled && !imported->already);
        ScannedPage rescan = page_of(dark, PageState::kFiled, 1, 1, 8); // copy 1 page 1 again: a double
        ASSERT_TRUE(import->store_scanned_page(rescan).ok());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return colleague->Picture_question->caption() == QStringLiteral("copie scannée"); }, 3000));

    // DUPONT Marie's copy 1, Q1 on page 1: the page filed first, white.
    colleague->Combo_candidat->setCurrentIndex(0);
    colleague->Combo_question->setCurrentIndex(0);
    ASSERT_EQ(colleague->Picture_question->caption(), QStringLiteral("copie scannée"));
    EXPECT_GT(mean_grey(colleague), 200);
    // The owner files the dark rescan in its place.
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        ASSERT_EQ(dialog->waiting->count(), 3);
        pick(dialog->waiting, 2);
        dialog->upright->click();
        dialog->file_button->click();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return mean_grey(colleague) < 100; }, 3000)) << mean_grey(colleague);
}

// A double's codes were read: the place they gave it is offered first and filing it there needs no
// corner clicked; a page the codes did not file has no such place.
TEST_F(UnrecognisedPagesTest, ADoubleIsOfferedThePlaceItsCodesGaveIt)
{
    const std::array<double, 6> read{0.48, 0.01, -0.01, 0.48, 3, 4};
    qint64 twice = 0;
    {
        ScannedPage page = page_of(upright_sheet().mirrored(false, true), PageState::kFiled, 1, 1, 4);
        page.transform = read;
        auto stored = sheets_test::open_exam(mdb())->store_scanned_page(page);
        ASSERT_TRUE(stored.ok() && stored->state == PageState::kDouble);
        twice = stored->id;
    }
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    with_dialog([](UnrecognisedPagesDialog* dialog) {
        pick(dialog->waiting, 0); // not recognised: no place was read
        EXPECT_FALSE(dialog->as_read->isEnabled());
        EXPECT_TRUE(dialog->by_corners->isChecked());
        pick(dialog->waiting, 2);
        EXPECT_TRUE(dialog->as_read->isEnabled());
        EXPECT_TRUE(dialog->as_read->isChecked());
        EXPECT_EQ(dialog->instruction->text(),
                  QString::fromUtf8("La page sera placée comme ses codes l'ont lue : choisissez la copie et la page, puis « Classer »."));
        dialog->file_button->click();
    });
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString(); // the replace question only
    EXPECT_EQ(kept(twice).state, PageState::kFiled);
    EXPECT_EQ(kept(twice).transform, read);
}
