// The exam's pictures over both stores: what the printed sheets carry, the copies printed, the
// subject pages and the scanned pages, each written once and read back whole.
#include "service_fixture.h"

#include "store/exam_store.h"

#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <sqlite3.h>

namespace {

// A SHA-256-sized hash whose every byte is `seed`.
QByteArray hash_of(char seed) { return QByteArray(32, seed); }

// An image as the stores take it: its format's first bytes, then bytes that are no text (a zero
// inside, high bytes, a second zero at the end).
QByteArray image_bytes(char seed, int size = 3000, const QByteArray& format = "JPEG")
{
    QByteArray bytes(size, seed);
    bytes[1] = '\0';
    bytes[2] = char(0xFF);
    bytes[size - 1] = '\0';
    return (format == "PNG" ? QByteArray("\x89PNG\r\n\x1a\n", 8) : QByteArray("\xff\xd8\xff", 3)) + bytes;
}

ScannedPage filed(int copy, int page, char seed)
{
    ScannedPage scanned;
    scanned.copy = copy;
    scanned.page = page;
    scanned.source = QStringLiteral("lot.pdf");
    scanned.source_index = 1;
    scanned.hash = hash_of(seed);
    scanned.format = "JPEG";
    scanned.bytes = image_bytes(seed);
    return scanned;
}

// The value of a read that must succeed; an empty one, and the test fails, when it does not.
template <class T>
T got(const Result<T>& read)
{
    EXPECT_TRUE(read.ok()) << read.message().toStdString();
    return read ? read.value() : T{};
}

class ExamPictures : public testing::TestWithParam<StoreKind> {
protected:
    ServiceFixture exam{GetParam()};
    std::unique_ptr<ExamStore> store;

    void SetUp() override
    {
        ASSERT_TRUE(exam.ready()) << exam.why().toStdString();
        store = exam.store();
        ASSERT_TRUE(store);
    }

    // A statement run on the exam as its file's or its server's administrator would, past every
    // check of the program's: `file` on the correction file, `server` on the test server, where
    // :exam stands for the exam's id.
    void write_behind(const QString& file, const QString& server)
    {
        if (exam.kind() == StoreKind::File) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(exam.open()->path()).constData(), &db), SQLITE_OK);
            const int done = sqlite3_exec(db, file.toUtf8().constData(), nullptr, nullptr, nullptr);
            EXPECT_EQ(done, SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
        } else {
            QString sql = server;
            sql.replace(QStringLiteral(":exam"), QStringLiteral("(SELECT id FROM voxa.exams WHERE name = '%1')").arg(exam.address("prof_a").exam));
            ASSERT_OK(TestCluster::shared()->admin(sql));
        }
    }

    // The states of the pages listed, in the order they were stored.
    QVector<PageState> states()
    {
        QVector<PageState> found;
        for (const ScannedPage& page : got(exam.store()->scanned_pages()))
            found << page.state;
        return found;
    }
};

TEST_P(ExamPictures, AnExamWithoutPicturesReadsAsHavingNone)
{
    EXPECT_EQ(got(store->sheet_setup()), SheetSetup{});
    EXPECT_EQ(got(store->printed_copies()), QVector<PrintedCopy>{});
    EXPECT_EQ(got(store->subject_page_names()), QStringList{});
    EXPECT_EQ(got(store->subject_page("page1.png")), QByteArray());
    EXPECT_TRUE(got(store->scanned_pages()).isEmpty());
    EXPECT_FALSE(store->scanned_page_bytes(1).ok());
}

TEST_P(ExamPictures, EveryFieldComesBackAsWritten)
{
    // The top bit set: a signed column would turn it negative or round it.
    const SheetSetup setup{0x8000'0000'0000'0003ULL, QStringLiteral("Letter")};
    ASSERT_OK(store->write_sheet_setup(setup));
    const QVector<PrintedCopy> copies{{1, 7}, {2, 0}, {5, 9}};
    ASSERT_OK(store->add_printed_copies(copies));
    const QVector<SubjectPage> subject{{QStringLiteral("sujet p2.png"), image_bytes('b')}, {QStringLiteral("p1.jpg"), image_bytes('a', 10)}};
    ASSERT_OK(store->write_subject_pages(subject));
    ScannedPage page = filed(2, 3, 'h');
    page.source = QStringLiteral("Copies scannées – 2ᵉ lot.pdf");
    page.source_index = 41;
    page.format = "PNG";
    page.bytes = image_bytes('h', 3000, "PNG");
    page.transform = {0.5, -0.25, 0.125, 0.5, 1234.75, -3.0e-7};
    page.flagged = true;
    auto stored = store->store_scanned_page(page);
    ASSERT_OK(stored);
    EXPECT_GT(stored->id, 0);
    EXPECT_EQ(stored->state, PageState::kFiled);
    EXPECT_FALSE(stored->already);

    auto fresh = exam.store();
    EXPECT_EQ(got(fresh->sheet_setup()), setup);
    EXPECT_EQ(got(fresh->printed_copies()), copies);
    EXPECT_EQ(got(fresh->subject_page_names()), (QStringList{"sujet p2.png", "p1.jpg"}));
    EXPECT_EQ(got(fresh->subject_page("p1.jpg")), image_bytes('a', 10));
    EXPECT_EQ(got(fresh->subject_page("sujet p2.png")), image_bytes('b'));
    auto listed = fresh->scanned_pages();
    ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), 1);
    const ScannedPage& back = listed->first();
    EXPECT_EQ(back.id, stored->id);
    EXPECT_EQ(back.state, PageState::kFiled);
    EXPECT_EQ(back.copy, 2);
    EXPECT_EQ(back.page, 3);
    EXPECT_EQ(back.source, page.source);
    EXPECT_EQ(back.source_index, 41);
    EXPECT_EQ(back.hash, hash_of('h'));
    EXPECT_EQ(back.format, QByteArray("PNG"));
    EXPECT_EQ(back.transform, page.transform);
    EXPECT_TRUE(back.flagged);
    EXPECT_TRUE(back.bytes.isEmpty()) << "a listing reads no image";
    EXPECT_EQ(got(fresh->scanned_page_bytes(back.id)), image_bytes('h', 3000, "PNG"));
}

TEST_P(ExamPictures, TheSameImageImportedAgainWritesNothing)
{
    auto first = store->store_scanned_page(filed(1, 1, 'x'));
    ASSERT_OK(first);
    // The same image under another copy (a code misread the second time): still the page kept.
    auto again = exam.store()->store_scanned_page(filed(4, 2, 'x'));
    ASSERT_OK(again);
    EXPECT_TRUE(again->already);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->state, PageState::kFiled);
    auto pages = store->scanned_pages();
    ASSERT_OK(pages);
    ASSERT_EQ(pages->size(), 1);
    EXPECT_EQ(pages->first().copy, 1);
}

TEST_P(ExamPictures, ACopyAndPageFiledTwiceKeepTheFirstAndListTheSecondAsADouble)
{
    ScannedPage unrecognised = filed(0, 0, 'u');
    unrecognised.state = PageState::kUnrecognised;
    const struct {
        ScannedPage page;
        PageState state;
    } steps[] = {
        {filed(1, 1, 'a'), PageState::kFiled},
        {filed(1, 1, 'b'), PageState::kDouble},
        {filed(1, 2, 'c'), PageState::kFiled},  // the same copy, another page
        {filed(2, 1, 'd'), PageState::kFiled},  // the same page, another copy
        {filed(1, 1, 'e'), PageState::kDouble}, // a third scan of it
        {unrecognised, PageState::kUnrecognised},
    };
    QVector<PageState> expected;
    for (const auto& step : steps) {
        auto stored = store->store_scanned_page(step.page);
        ASSERT_OK(stored);
        EXPECT_EQ(stored->state, step.state) << step.page.hash.at(0);
        EXPECT_FALSE(stored->already);
        expected << step.state;
    }
    EXPECT_EQ(states(), expected);
}

TEST_P(ExamPictures, TheExamIdIsDrawnOnceThePaperMayChange)
{
    ASSERT_OK(store->write_sheet_setup({42, QString()}));
    ASSERT_OK(store->write_sheet_setup({42, QStringLiteral("A4")}));
    const Status other = exam.store()->write_sheet_setup({43, QStringLiteral("A4")});
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().number, store_error::kConflict);
    EXPECT_EQ(got(store->sheet_setup()), (SheetSetup{42, QStringLiteral("A4")}));
}

TEST_P(ExamPictures, CopiesPrintedAreAddedAllOrNothing)
{
    ASSERT_OK(store->add_printed_copies({{1, 0}, {2, 0}}));
    const Status again = store->add_printed_copies({{3, 0}, {2, 0}});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().number, store_error::kConflict);
    EXPECT_EQ(again.error().description, QStringLiteral("La copie 2 est déjà imprimée."));
    EXPECT_EQ(got(store->printed_copies()), (QVector<PrintedCopy>{{1, 0}, {2, 0}}));
}

// A blank copy gets one candidate, linked to it in the same write with its history row; a copy
// not printed, a copy that has its candidate or a reference taken writes nothing.
TEST_P(ExamPictures, ABlankCopyIsGivenItsCandidateOnce)
{
    ASSERT_OK(store->add_printed_copies({{1, 0}, {2, 0}}));
    auto given = store->give_copy_candidate(2, QStringLiteral("Copie 2"));
    ASSERT_OK(given);
    ASSERT_GT(*given, 0);
    const QVector<PrintedCopy> linked{{1, 0}, {2, *given}};
    EXPECT_EQ(got(store->printed_copies()), linked);
    const QVector<Change> history = got(store->changes_since(0));
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.last().kind, Change::Kind::Added);
    EXPECT_EQ(history.last().candidate, *given);
    EXPECT_EQ(history.last().reference, "Copie 2");
    EXPECT_EQ(history.last().source, "copies scannées");

    const struct {
        int copy;
        const char* reference;
        const char* refusal; // empty: given none, the reference being taken
    } cases[] = {
        {2, "Copie 9", "La copie 2 a déjà son candidat."},
        {3, "Copie 3", "La copie 3 n'a pas été imprimée."},
        {1, "copie 2", ""}, // case ignored
        {1, "A1", ""},      // a candidate of the class
    };
    for (const auto& c : cases) {
        auto refused = store->give_copy_candidate(c.copy, QString::fromUtf8(c.reference));
        if (*c.refusal) {
            ASSERT_FALSE(refused.ok()) << c.reference;
            EXPECT_EQ(refused.error().number, store_error::kConflict);
            EXPECT_EQ(refused.error().description, QString::fromUtf8(c.refusal));
        } else {
            ASSERT_OK(refused);
            EXPECT_EQ(*refused, 0) << c.reference;
        }
    }
    EXPECT_EQ(got(store->printed_copies()), linked);
    EXPECT_EQ(got(store->changes_since(0)).size(), history.size());
    EXPECT_EQ(got(store->read_all()).marks.row_count(), 3); // A1, B2 and Copie 2
}

// Once a blank copy's page is filed, the correction gives it "Copie N" and counts it to identify
// until the teacher renames it; a copy without a page filed waits, a named copy is never one.
TEST_P(ExamPictures, TheCorrectionNamesTheBlankCopiesScannedAndCountsThemUntilRenamed)
{
    ASSERT_OK(store->add_printed_copies({{1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    ScannedPage second = filed(3, 2, 'b');
    ASSERT_OK(store->store_scanned_page(filed(1, 1, 'a')));
    ASSERT_OK(store->store_scanned_page(second));
    ScannedPage unrecognised = filed(0, 0, 'u');
    unrecognised.state = PageState::kUnrecognised;
    ASSERT_OK(store->store_scanned_page(unrecognised));

    auto correction = exam.open();
    auto other = exam.open(); // another window of the exam, open meanwhile
    ASSERT_TRUE(correction && other);
    EXPECT_EQ(correction->to_identify_count(), 0);
    auto given = correction->name_blank_copies();
    ASSERT_OK(given);
    EXPECT_EQ(*given, 2);
    EXPECT_EQ(correction->references(), (QStringList{"A1", "B2", "Copie 1", "Copie 3"}));
    EXPECT_EQ(correction->to_identify_count(), 2);
    const int rows[] = {0, 1, 2, 3};
    QVector<int> copies;
    for (int row : rows)
        copies << correction->copy_to_identify(row);
    EXPECT_EQ(copies, (QVector<int>{0, 0, 1, 3}));

    EXPECT_TRUE(refresh_until(*other, [&] { return other->to_identify_count() == 2; })) << "its feed brings them";

    correction->select_row(1);
    EXPECT_EQ(correction->next_to_identify(), 2);
    ASSERT_TRUE(correction->select("Copie 1"));
    EXPECT_EQ(correction->next_to_identify(), 3);
    ASSERT_TRUE(got(correction->rename_current(QStringLiteral("Durand Léa"))));
    EXPECT_EQ(correction->to_identify_count(), 1);
    EXPECT_EQ(correction->next_to_identify(), 3);
    ASSERT_TRUE(correction->select("Copie 3"));
    EXPECT_EQ(correction->next_to_identify(), 3) << "the current one comes last";
    EXPECT_EQ(got(correction->name_blank_copies()), 0) << "each copy has its candidate";
}

TEST_P(ExamPictures, SubjectPagesWrittenReplaceThoseKept)
{
    ASSERT_OK(store->write_subject_pages({{QStringLiteral("p1.png"), image_bytes('1', 10)}, {QStringLiteral("p2.png"), image_bytes('2', 10)}}));
    ASSERT_OK(store->write_subject_pages({{QStringLiteral("p2.png"), image_bytes('b', 10)}, {QStringLiteral("p3.png"), image_bytes('3', 10)}}));
    auto fresh = exam.store();
    EXPECT_EQ(got(fresh->subject_page_names()), (QStringList{"p2.png", "p3.png"}));
    EXPECT_EQ(got(fresh->subject_page("p1.png")), QByteArray());
    EXPECT_EQ(got(fresh->subject_page("p2.png")), image_bytes('b', 10));
}

// The sheet's pages are kept at the first printing; a later printing may add pages after them,
// never move them.
TEST_P(ExamPictures, TheSheetsPagesKeptOnlyGrowAtTheirEnd)
{
    EXPECT_EQ(got(store->sheet_pages()), QStringList{});
    ASSERT_OK(store->write_sheet_pages({"p2.png", "p1.png"}));
    ASSERT_OK(store->write_sheet_pages({"p2.png", "p1.png", "p3.png"}));
    ASSERT_OK(store->write_sheet_pages({"p2.png", "p1.png", "p3.png"})); // the same again: nothing to add
    const struct {
        const char* what;
        QStringList names;
        bool conflict; // else a value refused before it is sent
        QString message;
    } refused[] = {
        {"moved", {"p1.png", "p2.png", "p3.png"}, true,
         QStringLiteral("Les pages des copies-réponses imprimées ne peuvent plus changer de place.")},
        {"one left out", {"p2.png", "p1.png"}, true,
         QStringLiteral("Les pages des copies-réponses imprimées ne peuvent plus changer de place.")},
        {"none", {}, false, QStringLiteral("Une copie-réponse a de 1 à 999 pages.")},
        {"twice", {"p2.png", "p1.png", "p3.png", "p1.png"}, false,
         QStringLiteral("La page du sujet « p1.png » est donnée deux fois.")},
        {"empty name", {"p2.png", "p1.png", "p3.png", ""}, false,
         QStringLiteral("Une page du sujet n'a pas de nom.")},
        {"a line break", {"p2.png", "p1.png", "p3.png", "p\n4.png"}, false,
         QStringLiteral("Nom de page du sujet incorrect : « p\n4.png ».")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const Status written = store->write_sheet_pages(c.names);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().description, c.message);
        EXPECT_EQ(written.error().number == store_error::kConflict, c.conflict);
    }
    EXPECT_EQ(got(exam.store()->sheet_pages()), (QStringList{"p2.png", "p1.png", "p3.png"}));
    if (GetParam() == StoreKind::Server) { // a marker's list is refused by the server itself
        EXPECT_FALSE(exam.store(QStringLiteral("prof_b"))->write_sheet_pages({"p2.png", "p1.png", "p3.png", "p4.png"}).ok());
        EXPECT_EQ(got(exam.store()->sheet_pages()), (QStringList{"p2.png", "p1.png", "p3.png"}));
    }
}

// Reads a colleague's feed until it says the pictures changed, two seconds at most (or `ms`).
bool pictures_followed(Correction& colleague, int ms = 2000)
{
    QElapsedTimer clock;
    clock.start();
    do {
        auto update = colleague.refresh();
        EXPECT_TRUE(update.ok()) << update.message().toStdString();
        if (update && update->pictures_changed)
            return true;
        QThread::msleep(5);
    } while (clock.elapsed() < ms);
    return false;
}

// A colleague's window learns of every picture written elsewhere from its feed, and of nothing
// more when only a mark was written.
TEST_P(ExamPictures, EveryPictureWriteReachesTheOtherWindowsFeed)
{
    auto colleague = exam.open(QStringLiteral("prof_b"));
    auto owner = exam.open();
    ASSERT_TRUE(colleague && owner);
    owner->select_row(0);
    ASSERT_OK(owner->write_mark(0, 2));
    EXPECT_TRUE(refresh_until(*colleague, [&] {
        colleague->select_row(0);
        return colleague->mark(0) == 2.0f;
    }));
    EXPECT_FALSE(pictures_followed(*colleague, 200)) << "a mark is no picture";

    qint64 unrecognised = 0, kept = 0;
    const struct {
        const char* what;
        std::function<Status()> write;
    } writes[] = {
        {"copies printed", [&] { return owner->add_printed_copies({{1, 0}, {2, 0}}); }},
        {"the sheet's pages", [&] { return owner->write_sheet_pages({"p1.png", "p2.png"}); }},
        {"a page imported", [&] {
             auto stored = owner->store_scanned_page(filed(1, 1, 'a'));
             kept = stored ? stored->id : 0;
             return stored.status();
         }},
        {"a page not recognised", [&] {
             ScannedPage page = filed(0, 0, 'u');
             page.state = PageState::kUnrecognised;
             auto stored = owner->store_scanned_page(page);
             unrecognised = stored ? stored->id : 0;
             return stored.status();
         }},
        {"a page filed by hand", [&] { return owner->file_scanned_page(unrecognised, 2, 1, {1, 0, 0, 1, 0, 0}); }},
        {"a page moved", [&] { return owner->move_scanned_page(kept, 2, 2); }},
        {"a blank copy named", [&] { return owner->give_copy_candidate(1, QStringLiteral("Copie 1")).status(); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        ASSERT_OK(w.write());
        EXPECT_TRUE(pictures_followed(*colleague));
        EXPECT_FALSE(pictures_followed(*colleague, 200)) << "told once";
    }
}

// Each bad value is refused with its reason before anything is written.
TEST_P(ExamPictures, BadValuesAreRefusedAndNothingIsWritten)
{
    const auto page_with = [](auto change) {
        ScannedPage page = filed(1, 1, 'z');
        change(page);
        return page;
    };
    const struct {
        const char* what;
        std::function<Status(ExamStore&)> write;
        QString message;
    } cases[] = {
        {"exam id 0", [](ExamStore& s) { return s.write_sheet_setup({0, "A4"}); },
         QStringLiteral("L'identifiant de l'examen ne peut pas être 0.")},
        {"paper", [](ExamStore& s) { return s.write_sheet_setup({5, "A3"}); }, QStringLiteral("Format de papier inconnu : A3")},
        {"copy 0", [](ExamStore& s) { return s.add_printed_copies({{1, 0}, {0, 0}}); },
         QStringLiteral("Copie imprimée incorrecte : 0.")},
        {"copy twice", [](ExamStore& s) { return s.add_printed_copies({{4, 0}, {4, 1}}); },
         QStringLiteral("La copie 4 est donnée deux fois.")},
        {"subject name twice", [](ExamStore& s) { return s.write_subject_pages({{"p.png", "a"}, {"p.png", "b"}}); },
         QStringLiteral("La page du sujet « p.png » est donnée deux fois.")},
        {"empty subject page", [](ExamStore& s) { return s.write_subject_pages({{"p.png", ""}}); },
         QStringLiteral("La page du sujet « p.png » est vide.")},
        {"filed without copy", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.copy = 0; })).status(); },
         QStringLiteral("Numéro de copie ou de page incorrect : copie 0, page 1.")},
        {"short hash", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.hash = "abc"; })).status(); },
         QStringLiteral("L'empreinte de la page n'est pas une empreinte SHA-256.")},
        {"format", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.format = "GIF"; })).status(); },
         QStringLiteral("Format d'image de page inconnu : GIF")},
        {"index 0", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.source_index = 0; })).status(); },
         QStringLiteral("La place de la page dans son fichier se compte à partir de 1.")},
        {"transform", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.transform[4] = NAN; })).status(); },
         QStringLiteral("La transformation de la page n'est pas un nombre fini.")},
        {"no image", [&](ExamStore& s) { return s.store_scanned_page(page_with([](ScannedPage& p) { p.bytes.clear(); })).status(); },
         QStringLiteral("La page scannée est vide.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status written = c.write(*store);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().description, c.message);
    }
    auto fresh = exam.store();
    EXPECT_EQ(got(fresh->sheet_setup()), SheetSetup{});
    EXPECT_EQ(got(fresh->printed_copies()), QVector<PrintedCopy>{});
    EXPECT_EQ(got(fresh->subject_page_names()), QStringList{});
    EXPECT_TRUE(states().isEmpty());
}

// A transform no scan gives, written into the file or on the server behind the program's back, is
// read back with the page marked unreadable: the windows then never cut it.
TEST_P(ExamPictures, ATransformNoScanGivesIsReadBackUnreadable)
{
    auto stored = store->store_scanned_page(filed(1, 1, 's'));
    ASSERT_OK(stored);
    const QString scale = QStringLiteral("L'échelle de la transformation de la page n'est celle d'aucun scan.");
    const QString finite = QStringLiteral("La transformation de la page n'est pas un nombre fini.");
    const bool file = exam.kind() == StoreKind::File;
    const struct {
        const char* what;
        const char* file_values; // M11, M12, M21, M22, Dx, Dy
        const char* server_array;
        QString fault;
    } cases[] = {
        {"200 dpi", "0.36, 0, 0, 0.36, 2, 3", "{0.36,0,0,0.36,2,3}", {}},
        {"scale 1e-4", "1e-4, 0, 0, 1e-4, 0, 0", "{1e-4,0,0,1e-4,0,0}", scale},
        {"scale 1e-2", "1e-2, 0, 0, 1e-2, 0, 0", "{1e-2,0,0,1e-2,0,0}", scale},
        {"scale 30", "30, 0, 0, 30, 0, 0", "{30,0,0,30,0,0}", scale},
        {"scale 1e-300", "1e-300, 0, 0, 1e-300, 0, 0", "{1e-300,0,0,1e-300,0,0}", scale},
        // SQLite reads the text 'NaN' as 0, the server's NaN comes as "NaN"; SQLite's 9e999 is an
        // infinity, the server's comes as the text "Infinity", which reads as 0.
        {"NaN", "'NaN', 0, 0, 'NaN', 0, 0", "{NaN,0,0,NaN,0,0}", file ? scale : finite},
        {"Infinity", "9e999, 0, 0, 9e999, 0, 0", "{Infinity,0,0,Infinity,0,0}", file ? finite : scale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_behind(QStringLiteral("UPDATE \"Pages\" SET (\"M11\", \"M12\", \"M21\", \"M22\", \"Dx\", \"Dy\") = (%1)").arg(c.file_values),
                     QStringLiteral("UPDATE voxa.pages SET transform = '%1' WHERE exam = :exam").arg(c.server_array));
        const QVector<ScannedPage> pages = got(exam.store()->scanned_pages());
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].unreadable, c.fault);
        EXPECT_EQ(pages[0].state, PageState::kFiled) << "still listed where it was filed";
    }
}

// Writing such a transform is refused by the program before anything is sent.
TEST_P(ExamPictures, ATransformNoScanGivesIsRefusedBeforeItIsWritten)
{
    auto stored = store->store_scanned_page(filed(1, 1, 'u'));
    ASSERT_OK(stored);
    const QString scale = QStringLiteral("L'échelle de la transformation de la page n'est celle d'aucun scan.");
    for (const std::array<double, 6>& transform : {std::array<double, 6>{1e-4, 0, 0, 1e-4, 0, 0}, {1e-2, 0, 0, 1e-2, 0, 0},
                                                   {30, 0, 0, 30, 0, 0}, {1e-300, 0, 0, 1e-300, 0, 0}}) {
        SCOPED_TRACE(transform[0]);
        ScannedPage page = filed(2, 1, 'v');
        page.transform = transform;
        const auto refused = store->store_scanned_page(page);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().description, scale);
        const Status filing = store->file_scanned_page(stored->id, 3, 1, transform);
        ASSERT_FALSE(filing.ok());
        EXPECT_EQ(filing.error().description, scale);
    }
    EXPECT_EQ(states(), QVector<PageState>{PageState::kFiled});
}

// An image larger than any scanned page is refused when written; one put there behind the
// program's back is not read when the page is shown, and says why.
TEST_P(ExamPictures, AnImageLargerThanAnyPageIsNeitherWrittenNorRead)
{
    ScannedPage page = filed(1, 1, 'g');
    page.bytes = QByteArray(kMaxPageImageBytes + 1, 'g');
    const auto refused = store->store_scanned_page(page);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().description, QStringLiteral("L'image de 33 Mo dépasse la taille d'une page scannée (32 Mo au plus)."));
    EXPECT_TRUE(states().isEmpty());

    auto stored = store->store_scanned_page(filed(1, 1, 'w'));
    ASSERT_OK(stored);
    write_behind(QStringLiteral("UPDATE \"Pages\" SET \"Image\" = zeroblob(%1)").arg(kMaxPageImageBytes + 1),
                 QStringLiteral("UPDATE voxa.pages SET image = convert_to(repeat('x', %1), 'UTF8') WHERE exam = :exam").arg(kMaxPageImageBytes + 1));
    const Result<QByteArray> read = exam.store()->scanned_page_bytes(stored->id);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().number, store_error::kTooLarge);
    EXPECT_EQ(read.error().description, QStringLiteral("L'image de 33 Mo dépasse la taille d'une page scannée (32 Mo au plus)."));
    EXPECT_EQ(got(exam.store()->scanned_pages()).size(), 1) << "the listing reads no image";
}

INSTANTIATE_TEST_SUITE_P(Stores, ExamPictures, testing::Values(StoreKind::File, StoreKind::Server),
                         [](const testing::TestParamInfo<StoreKind>& info) {
                             return info.param == StoreKind::File ? "File" : "Server";
                         });

} // namespace
