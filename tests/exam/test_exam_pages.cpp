/*
 * Tests the exam page rules: fresh exam ids, whether a page's six-number transform could come from
 * a scan, the size limit on page images, and how a page read back with an unsound transform is
 * copied. Each transform fault is checked through both the bare rule and the check run before a
 * page is stored, and the two must give the same text. Filing by hand and subject pages reuse the
 * same fault texts, with their own first check or prefix.
 */
#include "exam/exam_pages.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>

namespace {

TEST(ExamPages, ExamIdsAreDrawnAtRandomAndNeverZero)
{
    // A hundred draws go into a set, so a repeated id would leave it smaller than 100.
    std::set<uint64_t> ids;
    for (int i = 0; i < 100; ++i) {
        const uint64_t id = new_exam_id();
        EXPECT_NE(id, 0u);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 100u);
}

// Sheet points per scan pixel: 72 / dpi. A scan gives a rotation of a uniform scale between about
// 0.06 (1200 dpi) and 2 (36 dpi), shifted by less than a sheet.
TEST(ExamPages, ATransformIsSoundOnlyWhenAScanCouldGiveIt)
{
    // An empty QString in a case means the transform is sound.
    const QString scale = QStringLiteral("L'échelle de la transformation de la page n'est celle d'aucun scan.");
    const QString finite = QStringLiteral("La transformation de la page n'est pas un nombre fini.");
    const QString flat = QStringLiteral("La transformation de la page l'aplatit : la page ne peut pas être placée.");
    const QString shift = QStringLiteral("La transformation de la page la place hors de la feuille.");
    // The transform reads m11, m12, m21, m22, then the shift: 0.36 is 72/200, 0.12 is 72/600, 0.24
    // is 72/300. A negative diagonal is a half turn and a swapped off-diagonal a quarter turn. In
    // the crooked case 1.9997² + 0.0349² is about 4, so a scale of 2 turned about one degree.
    // Scale 1e-2 is below the 0.06 of 1200 dpi and 30 is above 2, so both are refused.
    const struct {
        const char* what;
        std::array<double, 6> transform;
        QString fault;
    } cases[] = {
        {"200 dpi, straight", {0.36, 0, 0, 0.36, 3, -2}, {}},
        {"600 dpi, upside down", {-0.12, 0, 0, -0.12, 595, 842}, {}},
        {"300 dpi, sideways", {0, 0.24, -0.24, 0, 595, 0}, {}},
        {"36 dpi, a little crooked", {1.9997, 0.0349, -0.0349, 1.9997, -10, 4}, {}},
        {"scale 1e-4", {1e-4, 0, 0, 1e-4, 0, 0}, scale},
        {"scale 1e-2", {1e-2, 0, 0, 1e-2, 0, 0}, scale},
        {"scale 30", {30, 0, 0, 30, 0, 0}, scale},
        {"scale 1e-300", {1e-300, 0, 0, 1e-300, 0, 0}, scale},
        {"stretched one way", {0.36, 0, 0, 15, 0, 0}, scale},
        {"all zero (NaN stored as text)", {0, 0, 0, 0, 0, 0}, scale},
        {"NaN", {NAN, 0, 0, 0.36, 0, 0}, finite},
        {"infinite scale", {INFINITY, 0, 0, INFINITY, 0, 0}, finite},
        {"infinite shift", {0.36, 0, 0, 0.36, -INFINITY, 0}, finite},
        {"both axes one way", {0.36, 0.36, 0.36, 0.36, 0, 0}, flat},
        {"axes 20° apart", {0.36, 0, 0.3383, 0.1231, 0, 0}, flat},
        {"axes 70° apart", {0.36, 0, 0.1231, 0.3383, 0, 0}, {}},
        {"shifted 200 000 points", {0.36, 0, 0, 0.36, 2e5, 0}, shift},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(page_transform_fault(c.transform), c.fault);
        // Every other field is filled with a plausible value, so only the transform can make the
        // page faulty.
        ScannedPage page;
        page.source_index = 1;
        page.hash = QByteArray(32, 'h');
        page.format = "JPEG";
        page.copy = page.page = 1;
        page.bytes = "image";
        page.transform = c.transform;
        EXPECT_EQ(scanned_page_fault(page), c.fault) << "checked before a page is stored";
    }
    // Filing by hand says first that the corners clicked are on one line.
    EXPECT_EQ(page_filing_fault(1, 1, {0.36, 0.36, 0.36, 0.36, 0, 0}),
              QStringLiteral("Les coins donnés pour la page sont alignés : la page ne peut pas être placée."));
    // A transform that is not flat still gets the scale fault when filed by hand.
    EXPECT_EQ(page_filing_fault(1, 1, {30, 0, 0, 30, 0, 0}), scale);
}

TEST(ExamPages, AnImageLargerThanAnyScannedPageIsRefused)
{
    // Exactly the limit passes, and one byte over is already reported as 33 Mo.
    EXPECT_EQ(page_image_size_fault(kMaxPageImageBytes), QString());
    EXPECT_EQ(page_image_size_fault(kMaxPageImageBytes + 1),
              QStringLiteral("L'image de 33 Mo dépasse la taille d'une page scannée (32 Mo au plus)."));
    EXPECT_EQ(page_image_size_fault(300LL << 20),
              QStringLiteral("L'image de 300 Mo dépasse la taille d'une page scannée (32 Mo au plus)."));
    // A subject page's fault is the same text prefixed with its file name.
    EXPECT_EQ(subject_pages_fault({{QStringLiteral("p1.png"), QByteArray(kMaxPageImageBytes + 1, 'x')}}),
              QStringLiteral("Page du sujet « p1.png » : L'image de 33 Mo dépasse la taille d'une page scannée (32 Mo au plus)."));
}

// A page read back with a transform no scan gives is copied unfiled, its image kept: the teacher
// files it again by hand.
TEST(ExamPages, APageReadBackUnreadableIsCopiedUnfiled)
{
    ScannedPage page;
    page.copy = 3;
    page.page = 2;
    page.transform = {1e-4, 0, 0, 1e-4, 0, 0};
    page.bytes = "image";
    // The page carries its fault text, as it would when read back.
    page.unreadable = page_transform_fault(page.transform);
    const ScannedPage copied = copied_page(page);
    // An unreadable page comes back unfiled: no copy, no page, an identity transform, its image
    // kept and its fault cleared.
    EXPECT_EQ(copied.state, PageState::kUnrecognised);
    EXPECT_EQ(copied.copy, 0);
    EXPECT_EQ(copied.page, 0);
    EXPECT_EQ(copied.transform, (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(copied.bytes, "image");
    EXPECT_TRUE(copied.unreadable.isEmpty());

    // With the fault cleared and a 200 dpi transform, the copy keeps its copy number and stays
    // filed.
    page.unreadable.clear();
    page.transform = {0.36, 0, 0, 0.36, 0, 0};
    EXPECT_EQ(copied_page(page).copy, 3) << "a sound page is copied as it is";
    EXPECT_EQ(copied_page(page).state, PageState::kFiled);
}

} // namespace
