// The correction service over both stores: every behaviour of one exam shared by several
// windows or teachers holds on a correction file and on a server alike.
#include "service_fixture.h"

#include "store/exam_store.h"
#include "util/numbers.h"

#include <QBuffer>

namespace {

#define EXPECT_OK_WRITE(status) do { const auto& s_ = (status); EXPECT_TRUE(s_.ok()) << s_.message().toStdString(); } while (0)

class ExamService : public testing::TestWithParam<StoreKind> {
protected:
    ServiceFixture exam{GetParam()};

    void SetUp() override { ASSERT_TRUE(exam.ready()) << exam.why().toStdString(); }

    // What a fresh opening reads from the store.
    std::optional<float> stored(const QString& reference, int field)
    {
        auto fresh = exam.open();
        return fresh->select(reference) ? fresh->table().number(fresh->current_row(), field) : std::nullopt;
    }
};

TEST_P(ExamService, AMarkWrittenByOneIsSeenByTheOtherOnceItsFeedIsRead)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    ASSERT_OK(a->write_mark(0, 1.5f));
    EXPECT_EQ(b->mark(0), std::nullopt);
    EXPECT_TRUE(refresh_until(*b, [&] { return b->mark(0) == 1.5f; }));
    // And back the other way, a penalty this time.
    ASSERT_OK(b->write_penalty(1));
    EXPECT_TRUE(refresh_until(*a, [&] { return a->penalty() == 1.0f; }));
    EXPECT_FLOAT_EQ(a->net_total(), 0.5f);
}

TEST_P(ExamService, AStaleWriteIsRefusedReportedAndTheFirstMarkKept)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    ASSERT_OK(a->write_mark(0, 1.5f));
    const Status stale = b->write_mark(0, 2);
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().number, store_error::kConflict);
    // 1,5 in a French locale: the decimal separator is the user's.
    EXPECT_EQ(stale.error().description, "A1, question 1 : la valeur a été changée ailleurs (trouvée : " + general_text(1.5f)
                                             + " ; non écrite : 2).");
    EXPECT_EQ(b->mark(0), 1.5f); // the window shows what is stored
    EXPECT_EQ(stored("A1", 1), 1.5f);
}

TEST_P(ExamService, OneReferenceAddedByTwoWindowsIsOneCandidate)
{
    auto first = exam.open("prof_a"), second = exam.open("prof_a");
    ASSERT_TRUE(first->add_candidate("N1").ok());
    const Status again = second->add_candidate("n1");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().number, store_error::kConflict);
    EXPECT_EQ(second->current_row() >= 0 ? second->table().reference(second->current_row()) : QString(), "N1");
    EXPECT_EQ(exam.open()->references(), (QStringList{"A1", "B2", "N1"}));
}

TEST_P(ExamService, APenaltySetElsewhereSurvivesTheFirstDisplay)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("B2") && b->select("B2"));
    ASSERT_OK(a->write_penalty(2));
    EXPECT_TRUE(b->write_first_penalty(0).ok()); // silently skipped: no conflict shown
    EXPECT_EQ(b->penalty(), 2.0f);
    EXPECT_EQ(stored("B2", 4), 2.0f);
}

TEST_P(ExamService, UndoOverAMarkChangedElsewhereIsRefusedAndReported)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    ASSERT_OK(a->write_mark(1, 1));
    qint64 now = 0;
    b->set_clock([&] { return now; });
    ASSERT_TRUE(refresh_until(*b, [&] { return b->mark(1) == 1.0f; }));
    now += colleague_change::kUnseenMs; // seen by prof_b before the key
    ASSERT_OK(b->write_mark(1, 1.5f));
    auto undone = a->undo();
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error().number, store_error::kConflict);
    EXPECT_EQ(a->mark(1), 1.5f);
    EXPECT_EQ(stored("A1", 2), 1.5f);
}

TEST_P(ExamService, TheExportHoldsTheStoredValuesNotTheWindowsOnes)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(b->select("B2"));
    ASSERT_OK(b->write_mark(1, 3));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(a->export_to(buffer).ok()); // a never read the feed
    EXPECT_TRUE(buffer.data().contains("B2; ; 3 ; ;Null")) << buffer.data().toStdString();
}

TEST_P(ExamService, HistoryRowsNameTheirSourceAndAuthor)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("A1"));
    ASSERT_OK(a->write_mark(0, 2));
    ASSERT_TRUE(refresh_until(*b, [&] { return b->table().number(b->table().row_of(a->table().id(0)), 1) == 2.0f; }));
    ASSERT_TRUE(b->write_cell(b->table().row_of(a->table().id(a->current_row())), 2, 3, change_source::kGrid).ok());
    ASSERT_TRUE(a->undo().ok());
    auto feed = exam.store()->changes_since(0);
    ASSERT_TRUE(feed.ok()) << feed.message().toStdString();
    QStringList rows;
    for (const Change& change : *feed)
        if (change.kind == Change::Kind::Mark)
            rows << change.source + u'/' + change.author + u'/' + QString::number(change.field);
    const QString a_name = exam.author("prof_a"), b_name = exam.author("prof_b");
    EXPECT_EQ(rows, (QStringList{"clavier/" + a_name + "/1", "grille/" + b_name + "/2", "annulation/" + a_name + "/1"}));
    EXPECT_EQ(feed->first().kind, Change::Kind::Added); // A1 and B2 from the class list
}

TEST_P(ExamService, MarkingACandidateDeletedElsewhereIsReported)
{
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    ASSERT_TRUE(a->select("B2") && b->select("B2"));
    ASSERT_TRUE(a->delete_current().ok());
    const Status late = b->write_mark(0, 1);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().number, store_error::kCandidateGone);
    EXPECT_TRUE(late.error().description.startsWith("B2 : ce candidat a été supprimé ailleurs"));
    EXPECT_FALSE(b->contains("B2"));
    EXPECT_EQ(exam.open()->references(), QStringList{"A1"});
}

// The deleted copy stays the current one, with no row, until another is chosen: nothing is
// written elsewhere in its place, and who deleted it is known once the feed is read.
TEST_P(ExamService, TheCopyOnScreenDeletedElsewhereStaysCurrentAndNamesWhoDeletedIt)
{
    auto owner = exam.open("prof_a"), marker = exam.open("prof_b"), late = exam.open("prof_c");
    ASSERT_TRUE(owner->select("B2") && marker->select("B2") && late->select("B2"));
    ASSERT_OK(owner->delete_current());

    // Read from the feed.
    ASSERT_TRUE(refresh_until(*marker, [&] { return marker->current_deleted().has_value(); }));
    EXPECT_EQ(marker->current_deleted()->reference, "B2");
    EXPECT_EQ(marker->current_deleted()->author, exam.author("prof_a"));
    EXPECT_FALSE(marker->has_current());
    EXPECT_FALSE(marker->write_mark(0, 1).ok());
    EXPECT_EQ(stored("A1", 1), std::nullopt) << "never written to another copy";

    // Found by a write the store refused, before the feed was read: who comes with the feed.
    const Status refused = late->write_mark(0, 1);
    ASSERT_EQ(refused.error().number, store_error::kCandidateGone);
    ASSERT_TRUE(late->current_deleted().has_value());
    EXPECT_EQ(late->current_deleted()->reference, "B2");
    EXPECT_TRUE(late->current_deleted()->author.isEmpty());
    ASSERT_TRUE(refresh_until(*late, [&] { return !late->current_deleted()->author.isEmpty(); }));
    EXPECT_EQ(late->current_deleted()->author, exam.author("prof_a"));

    ASSERT_TRUE(marker->select("A1"));
    EXPECT_FALSE(marker->current_deleted().has_value());
    EXPECT_OK_WRITE(marker->write_mark(0, 2));
}

// prof_a gives question 1 of A1 a mark; it reaches prof_b's correction at a moment of its clock,
// and prof_b's key comes that long after. Within a second it is taken as typed before the change.
TEST_P(ExamService, AKeyLessThanASecondAfterAColleaguesChangeReachedTheWindowIsRefused)
{
    const struct {
        qint64 after_ms;
        bool refused;
    } cases[] = {{0, true}, {26, true}, {90, true}, {999, true}, {1000, false}, {5000, false}};
    auto a = exam.open("prof_a"), b = exam.open("prof_b");
    qint64 now = 1'000'000, slow = 0;
    b->set_clock([&] { return now; });
    a->set_clock([&] { return slow += 2000; }); // prof_a has seen everything before typing
    ASSERT_TRUE(a->select("A1") && b->select("A1"));
    float given = 0;
    for (const auto& c : cases) {
        given += 1;
        ASSERT_TRUE(refresh_until(*a, [&] { return a->mark(0) == b->mark(0); }));
        ASSERT_OK(a->write_mark(0, given));
        ASSERT_TRUE(refresh_until(*b, [&] { return b->mark(0) == given; })) << c.after_ms;
        now += c.after_ms;
        const Status typed = b->write_mark(0, 0.5f);
        EXPECT_EQ(!typed.ok(), c.refused) << c.after_ms;
        if (c.refused) {
            EXPECT_EQ(typed.error().number, store_error::kConflict) << c.after_ms;
            EXPECT_EQ(typed.error().description, "A1, question 1 : la valeur a été changée ailleurs (trouvée : "
                                                     + general_text(given) + " ; non écrite : " + general_text(0.5f) + ").");
            EXPECT_EQ(stored("A1", 1), given) << c.after_ms;
            EXPECT_EQ(b->mark(0), given);
        } else {
            EXPECT_EQ(stored("A1", 1), 0.5f) << c.after_ms;
            // Its own value now: the next key on it is not held back.
            EXPECT_OK_WRITE(b->write_mark(0, 1.5f));
        }
        now += 10'000;
    }
    // The rule holds on the cell that changed only.
    ASSERT_OK(a->write_mark(1, 3));
    ASSERT_TRUE(refresh_until(*b, [&] { return b->mark(1) == 3.0f; }));
    EXPECT_EQ(b->since_changed_elsewhere(b->current_row(), 2), 0);
    EXPECT_EQ(b->since_changed_elsewhere(b->current_row(), 3), std::nullopt);
    EXPECT_OK_WRITE(b->write_mark(2, 1));
}

TEST_P(ExamService, TheMarkScaleIsKeptWithTheExamThroughClosingAndReopening)
{
    auto before = exam.open();
    EXPECT_FALSE(before->mark_scale_chosen());
    EXPECT_EQ(before->mark_scale(), MarkScale{}); // 20, to the hundredth, to the nearest, "Inc"
    auto other = exam.open("prof_b");
    MarkScale chosen;
    chosen.scale = 40;
    chosen.step = RoundingStep::Quarter;
    chosen.up = true;
    chosen.incomplete = QStringLiteral("Non rendu");
    ASSERT_OK(before->set_mark_scale(chosen));
    chosen.maximum = 10; // kept with it: the barême's own total, 2 + 3 + 5
    EXPECT_EQ(before->mark_scale(), chosen);
    before.reset();
    auto reopened = exam.open();
    EXPECT_TRUE(reopened->mark_scale_chosen());
    EXPECT_EQ(reopened->mark_scale(), chosen);
    // A window open meanwhile follows it.
    EXPECT_TRUE(refresh_until(*other, [&] { return other->mark_scale() == chosen; }));
    // Out of bounds: refused before anything is written.
    MarkScale wrong = chosen;
    wrong.scale = 1001;
    EXPECT_FALSE(reopened->set_mark_scale(wrong).ok());
    wrong = chosen;
    wrong.incomplete = QStringLiteral("12");
    EXPECT_FALSE(reopened->set_mark_scale(wrong).ok());
    EXPECT_EQ(exam.open()->mark_scale(), chosen);
}

// Every window brings totals to the scale from the maximum kept with it; an exam without a
// scale from the barême's own total, whatever bounds a teacher's settings set.
TEST_P(ExamService, TheScalesMaximumIsTheExamsOwn)
{
    auto owner = exam.open();
    EXPECT_EQ(owner->exam_maximum(), 10.0f); // "2", "3", "1;5": 2 + 3 + 5
    ASSERT_OK(owner->set_mark_scale(MarkScale{}));
    EXPECT_EQ(exam.open("prof_b")->mark_scale().maximum, 10.0f);
    EXPECT_EQ(exam.open("prof_b")->exam_maximum(), 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Stores, ExamService, testing::Values(StoreKind::File, StoreKind::Server),
                         [](const testing::TestParamInfo<StoreKind>& info) {
                             return info.param == StoreKind::File ? "File" : "Server";
                         });

} // namespace
