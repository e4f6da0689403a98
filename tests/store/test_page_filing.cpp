// The teacher's word on the scanned pages the codes did not file, over both stores: filed by hand
// as a copy and page (the page there before becomes a double), set aside and still listed, and
// what is refused with nothing changed.
#include "service_fixture.h"

#include "store/exam_store.h"

#include <cmath>

namespace {

// A page's bytes as the stores take them: a PNG's first bytes.
QByteArray png_bytes(char seed) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, seed); }

ScannedPage scanned(PageState state, int copy, int page, char seed)
{
    ScannedPage kept;
    kept.state = state;
    kept.copy = copy;
    kept.page = page;
    kept.source = QStringLiteral("lot.pdf");
    kept.source_index = 1;
    kept.hash = QByteArray(32, seed);
    kept.format = "PNG";
    kept.bytes = png_bytes(seed);
    kept.flagged = true;
    return kept;
}

// A page as the listing gives it: state, copy, page.
struct Listed {
    PageState state;
    int copy;
    int page;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out)
{
    *out << "{state " << int(listed.state) << ", copy " << listed.copy << ", page " << listed.page << "}";
}

class PageFiling : public testing::TestWithParam<StoreKind> {
protected:
    ServiceFixture exam{GetParam()};
    std::unique_ptr<ExamStore> store;
    qint64 a = 0, b = 0, u = 0; // filed 1/1, its double, one unrecognised

    void SetUp() override
    {
        ASSERT_TRUE(exam.ready()) << exam.why().toStdString();
        store = exam.store();
        for (auto [id, page] : {std::pair{&a, scanned(PageState::kFiled, 1, 1, 'a')}, {&b, scanned(PageState::kFiled, 1, 1, 'b')},
                                {&u, scanned(PageState::kUnrecognised, 0, 0, 'u')}}) {
            auto stored = store->store_scanned_page(page);
            ASSERT_OK(stored);
            *id = stored->id;
        }
    }

    // The pages as a fresh look at the exam lists them, in the order they were stored.
    QVector<Listed> listed()
    {
        QVector<Listed> found;
        auto pages = exam.store()->scanned_pages();
        EXPECT_TRUE(pages.ok());
        for (const ScannedPage& page : pages.value())
            found << Listed{page.state, page.copy, page.page};
        return found;
    }

    ScannedPage page_of(qint64 id)
    {
        const QVector<ScannedPage> pages = exam.store()->scanned_pages().value();
        for (const ScannedPage& page : pages)
            if (page.id == id)
                return page;
        ADD_FAILURE() << "no page " << id;
        return {};
    }
};

TEST_P(PageFiling, FilingAndDiscardingMoveOnlyTheStatesAndKeepEveryPage)
{
    using enum PageState;
    ASSERT_EQ(listed(), (QVector<Listed>{{kFiled, 1, 1}, {kDouble, 1, 1}, {kUnrecognised, 0, 0}}));

    const std::array<double, 6> turned{0.5, 0.125, -0.125, 0.5, -5, -10};
    ASSERT_OK(store->file_scanned_page(u, 2, 3, turned));
    EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 1, 1}, {kDouble, 1, 1}, {kFiled, 2, 3}}));
    const ScannedPage placed = page_of(u);
    EXPECT_EQ(placed.transform, turned);
    EXPECT_FALSE(placed.flagged); // placed by hand: not the one-code placement any more
    EXPECT_EQ(placed.hash, QByteArray(32, 'u'));

    // The double takes the place of the page filed there, which becomes the double.
    ASSERT_OK(store->file_scanned_page(b, 1, 1, {1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(listed(), (QVector<Listed>{{kDouble, 1, 1}, {kFiled, 1, 1}, {kFiled, 2, 3}}));

    ASSERT_OK(store->discard_scanned_page(a));
    EXPECT_EQ(listed(), (QVector<Listed>{{kDiscarded, 1, 1}, {kFiled, 1, 1}, {kFiled, 2, 3}}));
    EXPECT_EQ(exam.store()->scanned_page_bytes(a).value(), png_bytes('a'));

    // A page set aside is filed later on the teacher's word.
    ASSERT_OK(store->file_scanned_page(a, 4, 1, {2, 0, 0, 2, 1, 1}));
    EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 4, 1}, {kFiled, 1, 1}, {kFiled, 2, 3}}));
}

TEST_P(PageFiling, RefusalsSayWhyAndChangeNothing)
{
    const QString filed_already =
        QStringLiteral("Cette page est déjà classée : classez une autre page à sa place pour la remplacer.");
    const struct {
        const char* what;
        std::function<Status(ExamStore&)> write;
        QString message;
    } cases[] = {
        {"filing a filed page", [&](ExamStore& s) { return s.file_scanned_page(a, 2, 1, {1, 0, 0, 1, 0, 0}); }, filed_already},
        {"discarding a filed page", [&](ExamStore& s) { return s.discard_scanned_page(a); }, filed_already},
        {"filing a page not kept", [&](ExamStore& s) { return s.file_scanned_page(999, 2, 1, {1, 0, 0, 1, 0, 0}); },
         QStringLiteral("Page scannée introuvable : 999.")},
        {"discarding a page not kept", [&](ExamStore& s) { return s.discard_scanned_page(999); },
         QStringLiteral("Page scannée introuvable : 999.")},
        {"copy 0", [&](ExamStore& s) { return s.file_scanned_page(u, 0, 1, {1, 0, 0, 1, 0, 0}); },
         QStringLiteral("Numéro de copie ou de page incorrect : copie 0, page 1.")},
        {"page 0", [&](ExamStore& s) { return s.file_scanned_page(u, 3, 0, {1, 0, 0, 1, 0, 0}); },
         QStringLiteral("Numéro de copie ou de page incorrect : copie 3, page 0.")},
        {"infinite transform", [&](ExamStore& s) { return s.file_scanned_page(u, 3, 1, {1, 0, 0, 1, INFINITY, 0}); },
         QStringLiteral("La transformation de la page n'est pas un nombre fini.")},
        {"flat transform", [&](ExamStore& s) { return s.file_scanned_page(u, 3, 1, {1, 2, 2, 4, 0, 0}); },
         QStringLiteral("Les coins donnés pour la page sont alignés : la page ne peut pas être placée.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status written = c.write(*store);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().description, c.message);
    }
    using enum PageState;
    EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 1, 1}, {kDouble, 1, 1}, {kUnrecognised, 0, 0}}));
}

TEST_P(PageFiling, AnExamWithoutScannedPagesHasNoneToFile)
{
    ServiceFixture empty{GetParam()};
    ASSERT_TRUE(empty.ready());
    const Status discarded = empty.store()->discard_scanned_page(1);
    ASSERT_FALSE(discarded.ok());
    EXPECT_EQ(discarded.error().description, "Page scannée introuvable : 1.");
}

// A page filed under a mistyped copy moves to the right one with its placement; the page filed
// there before becomes a double, listed.
TEST_P(PageFiling, AFiledPageMovesToACopyPrintedWithItsPlacement)
{
    using enum PageState;
    ASSERT_OK(store->add_printed_copies({{1, 0}, {2, 0}, {3, 0}}));
    const std::array<double, 6> turned{0.5, 0.125, -0.125, 0.5, -5, -10};
    ASSERT_OK(store->file_scanned_page(u, 2, 3, turned));
    ASSERT_OK(store->move_scanned_page(a, 2, 1));
    EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 2, 1}, {kDouble, 1, 1}, {kFiled, 2, 3}}));
    EXPECT_FALSE(page_of(a).flagged); // placed on the teacher's word now
    EXPECT_EQ(page_of(a).transform, (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
    // Onto a page filed: that one becomes the double.
    ASSERT_OK(store->move_scanned_page(u, 2, 1));
    EXPECT_EQ(listed(), (QVector<Listed>{{kDouble, 2, 1}, {kDouble, 1, 1}, {kFiled, 2, 1}}));
    EXPECT_EQ(page_of(u).transform, turned);
    // Moved where it is: nothing changes.
    ASSERT_OK(store->move_scanned_page(u, 2, 1));
    EXPECT_EQ(listed(), (QVector<Listed>{{kDouble, 2, 1}, {kDouble, 1, 1}, {kFiled, 2, 1}}));
}

TEST_P(PageFiling, AMoveIsRefusedOutsideTheCopiesPrintedOrForAPageNotFiled)
{
    ASSERT_OK(store->add_printed_copies({{1, 0}, {2, 0}}));
    const struct {
        const char* what;
        qint64 id;
        int copy, page;
        QString message;
    } cases[] = {
        {"a copy never printed", a, 3, 1, QStringLiteral("La copie 3 n'a pas été imprimée.")},
        {"a double", b, 2, 1, QStringLiteral("Seule une page classée se déplace vers une autre copie.")},
        {"a page not recognised", u, 2, 1, QStringLiteral("Seule une page classée se déplace vers une autre copie.")},
        {"a page not kept", 999, 2, 1, QStringLiteral("Page scannée introuvable : 999.")},
        {"page 0", a, 2, 0, QStringLiteral("Numéro de copie ou de page incorrect : copie 2, page 0.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status moved = store->move_scanned_page(c.id, c.copy, c.page);
        ASSERT_FALSE(moved.ok());
        EXPECT_EQ(moved.error().description, c.message);
    }
    using enum PageState;
    EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 1, 1}, {kDouble, 1, 1}, {kUnrecognised, 0, 0}}));
    if (GetParam() == StoreKind::Server) { // a marker's move is refused by the server itself
        const Status moved = exam.store(QStringLiteral("prof_b"))->move_scanned_page(a, 2, 1);
        ASSERT_FALSE(moved.ok());
        EXPECT_EQ(listed(), (QVector<Listed>{{kFiled, 1, 1}, {kDouble, 1, 1}, {kUnrecognised, 0, 0}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PageFiling, testing::Values(StoreKind::File, StoreKind::Server),
                         [](const testing::TestParamInfo<StoreKind>& info) {
                             return info.param == StoreKind::File ? "File" : "Server";
                         });

} // namespace
