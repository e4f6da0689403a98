/*
 * Checks the marking window's rules that need no window: section jumps for page up and down,
 * penalty choices, sums with subtotals, the key history as a string and as an object, the timing
 * of a colleague's change, the status and clock texts, the geometry of the question view, the text
 * export, and the reading of a candidate list file. Most checks are case tables run under
 * SCOPED_TRACE, so a failing row names itself. Where decimals are written as text, the French
 * locale is set so that 1,5 uses a comma.
 */
#include "marking/candidate_list.h"
#include "marking/export_text.h"
#include "marking/marking_rules.h"
#include "marking/question_view.h"

#include "settings/settings.h"
#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// Marks the last question of each section: ends_at(10, {2, 4, 9}) gives the sections 0–2, 3–4 and
// 5–9.
QVector<bool> ends_at(int count, std::initializer_list<int> ends)
{
    QVector<bool> flags(count, false);
    for (int e : ends)
        flags[e] = true;
    return flags;
}

TEST(MarkingRules, SectionJumps)
{
    const QVector<bool> ten = ends_at(10, {2, 4, 9});
    const QVector<bool> twenty = ends_at(20, {19});
    const struct {
        const char* name;
        const QVector<bool>& ends;
        int from, down, up;
    } cases[] = {
        {"ten from 0", ten, 0, 3, 0},   {"ten from 3", ten, 3, 5, 0}, {"ten from 4", ten, 4, 5, 3},
        {"ten from 5", ten, 5, 9, 3},   {"ten from 9", ten, 9, 9, 5}, {"twenty from 0", twenty, 0, 5, 0},
        {"twenty from 12", twenty, 12, 17, 7}, {"twenty from 19", twenty, 19, 19, 14},
    };
    // Page down goes to the first question of the next section (0 to 3); in the last section it
    // goes to that section's end (5 to 9). Page up goes to the start of the current section (4 to
    // 3), or to the previous one when already at a start (3 to 0). Within the single
    // twenty-question section each jump moves five questions, stopping at 19.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page_down_target(c.from, c.ends), c.down);
        EXPECT_EQ(page_up_target(c.from, c.ends), c.up);
    }
}

TEST(MarkingRules, PenaltyChoices)
{
    const struct {
        float sum;
        int mino_max;
        QVector<int> choices;
    } cases[] = {
        {47, 25, {0, 2, 4, 6, 8, 10, 11}},
        {40, 25, {0, 2, 4, 6, 8, 10}},
        {0, 25, {0}},
        {20, 10, {0, 1, 2}},       // limit 2: step 1, 1 < 2, 2 is not below it, whole part 2 > 1
        {100, 10, {0, 2, 4, 6, 8, 10}},
        {15, 10, {0, 1}},          // limit 1.5
        {200, 100, {0, 40, 80, 120, 160, 200}},
        {9, 10, {0}},              // limit 0.9
    };
    // The limit is sum × mino_max / 100. For 47 at 25 % it is 11.75: the choices are steps of 2
    // below it, then its whole part, 11. For 9 at 10 % the limit is 0.9 and only 0 remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sum << " at " << c.mino_max << "%");
        EXPECT_EQ(penalty_choices(c.sum, c.mino_max), c.choices);
    }
    const QVector<int> choices{0, 2, 4, 6, 8, 10, 11};
    // The position of a value that is not among the choices, such as 3, or of no value, is 0.
    EXPECT_EQ(penalty_position(choices, 11.0f), 6);
    EXPECT_EQ(penalty_position(choices, 3.0f), 0);
    EXPECT_EQ(penalty_position(choices, std::nullopt), 0);
}

TEST(MarkingRules, SumsAndSubtotals)
{
    LocaleScope french(QLocale::French);
    const struct {
        const char* name;
        QVector<std::optional<float>> marks;
        QVector<bool> ends;
        float sum;
        const char* text;
    } cases[] = {
        {"three subtotals", {5, 2, 1.5f, 12}, {true, false, true, true}, 20.5f, "5 ; 3,5 ; 12 ; "},
        {"Null left out, shown 0", {std::nullopt, std::nullopt, 1}, {false, true, true}, 1, "0 ; 1 ; "},
        {"zero counts as a mark", {0, 0.5f}, {false, true}, 0.5f, "0,5 ; "},
    };
    // Each subtotal closes at a section end: 5, then 2 + 1.5 = 3.5, then 12. A missing mark adds
    // nothing, and a section made only of missing marks is shown as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkSum sum = sum_marks(c.marks, c.ends);
        EXPECT_EQ(sum.sum, c.sum);
        EXPECT_EQ(sum.subtotals, QString(c.text));
    }
}

TEST(MarkingRules, KeyHistoryKeepsNineteenCharacters)
{
    QString history;
    // Each round adds a zero key and a typed "[1,5]"; the string never exceeds 19 characters, and
    // the oldest keys are the ones dropped, since the latest ones remain at the end.
    for (int i = 0; i < 30; ++i) {
        history = key_history::add(history, key_history::kZero);
        history = key_history::add(history, QChar(), "1,5");
        ASSERT_LE(history.size(), 19);
    }
    EXPECT_TRUE(history.endsWith(QString(key_history::kZero) + "[1,5]"));
    EXPECT_EQ(key_history::add("", key_history::kMoved), QString(QChar(0x22C5)));
    EXPECT_EQ(key_history::add("", key_history::kCleared), QString(QChar(0x2022)));
}

// Up on 1 (2), Right, Down on 2, Up on 1 again (1,5): a colleague's 0 on question 1 replaces the
// latest key on it only; a value equal to the last given changes nothing.
TEST(MarkingRules, TheKeyHistoryShowsAMarkAColleagueReplaced)
{
    LocaleScope french(QLocale::French);
    const QString moved(key_history::kMoved), zero(key_history::kZero), cleared(key_history::kCleared);
    const struct {
        const char* name;
        int question;
        std::optional<float> now;
        bool changed;
        QString text;
    } cases[] = {
        {"same value", 0, 1.5f, false, "[2]" + moved + zero + "[1,5]"},
        {"a zero", 0, 0.0f, true, "[2]" + moved + zero + "[0]"},
        {"cleared", 0, std::nullopt, true, "[2]" + moved + zero + cleared},
        {"the zero replaced", 1, 3.0f, true, "[2]" + moved + "[3]" + "[1,5]"},
        {"a question without a key", 2, 1.0f, false, "[2]" + moved + zero + "[1,5]"},
    };
    for (const auto& c : cases) {
        // The history is rebuilt for each case, so one case's replacement does not carry into the
        // next.
        KeyHistory history;
        history.add(QChar(), "2", 0, 2.0f);
        history.add(key_history::kMoved);
        history.add(key_history::kZero, {}, 1, 0.0f);
        history.add(QChar(), "1,5", 0, 1.5f);
        EXPECT_EQ(history.questions(), (QVector<int>{0, 1})) << c.name;
        // follow(question, value) changes only the latest key entered on that question: a new
        // value replaces it with "[value]" and no value with the cleared sign. A value equal to
        // the last one, or a question that had no key, leaves the text as it was.
        EXPECT_EQ(history.follow(c.question, c.now), c.changed) << c.name;
        EXPECT_EQ(history.text(), c.text) << c.name;
    }
}

TEST(MarkingRules, TheKeyHistoryObjectKeepsNineteenCharacters)
{
    KeyHistory history;
    for (int i = 0; i < 30; ++i) {
        history.add(key_history::kZero, {}, 0, 0.0f);
        history.add(QChar(), "1,5", 1, 1.5f);
        ASSERT_LE(history.text().size(), 19);
    }
    EXPECT_TRUE(history.text().endsWith(QString(key_history::kZero) + "[1,5]"));
    // After clear() both the text and the list of questions that had keys are empty.
    history.clear();
    EXPECT_EQ(history.text(), QString());
    EXPECT_TRUE(history.questions().isEmpty());
}

// A colleague's change that reached the window less than a second before a key counts as unseen;
// the cell shows it for three seconds.
TEST(MarkingRules, AColleaguesChangeIsUnseenForASecondAndTintedForThree)
{
    const struct {
        qint64 since_ms;
        bool unseen, tinted;
    } cases[] = {{0, true, true},       {26, true, true},      {90, true, true},   {999, true, true},
                 {1000, false, true},   {2999, false, true},   {3000, false, false}, {60000, false, false},
                 {-1, false, false}};
    // Unseen from 0 to 999 ms, tinted from 0 to 2999 ms; a negative time counts as neither.
    for (const auto& c : cases) {
        EXPECT_EQ(colleague_change::unseen(c.since_ms), c.unseen) << c.since_ms;
        EXPECT_EQ(colleague_change::tinted(c.since_ms), c.tinted) << c.since_ms;
    }
}

TEST(MarkingRules, TheStatusLineCountsDownToTheNextTry)
{
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {{8000, "Serveur injoignable — nouvel essai dans 8 s"},
                 {7001, "Serveur injoignable — nouvel essai dans 8 s"},
                 {7000, "Serveur injoignable — nouvel essai dans 7 s"},
                 {400, "Serveur injoignable — nouvel essai dans 1 s"},
                 {0, "Serveur injoignable — nouvel essai dans 1 s"},
                 {30000, "Serveur injoignable — nouvel essai dans 30 s"}};
    // The delay is rounded up to whole seconds (7001 ms gives 8 s), and it never reads 0: both 400
    // ms and 0 ms show 1 s.
    for (const auto& c : cases)
        EXPECT_EQ(unreachable_text(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(MarkingRules, CopyClock)
{
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {{0, "00:00"}, {999, "00:00"}, {61000, "01:01"}, {3599000, "59:59"}, {3600000 + 125000, "02:05"}};
    // Minutes and seconds, with seconds truncated; hours are dropped: 3 725 000 ms is 1 h 2 min 5
    // s and shows "02:05".
    for (const auto& c : cases)
        EXPECT_EQ(copy_clock(c.ms), QString(c.text)) << c.ms;
}

TEST(QuestionView, Destinations)
{
    const QSize page(2000, 3000);
    const struct {
        const char* name;
        BaremeQuestion question;
        QSize box;
        QRect source, destination;
    } cases[] = {
        {"wide area: full width", make_question("1", "1", false, {}, {0, 0, 1000, 100}), {500, 200}, {0, 0, 1000, 100}, {0, 75, 500, 50}},
        {"tall area: full height", make_question("1", "1", false, {}, {0, 0, 100, 1000}), {500, 200}, {0, 0, 100, 1000}, {240, 0, 20, 200}},
        {"small area: own size, centred", make_question("1", "1", false, {}, {10, 20, 110, 70}), {500, 200}, {10, 20, 100, 50}, {200, 75, 100, 50}},
        {"never drawn: whole page", make_question("1", "1", false, {}, {-1, 0, 0, 0}), {300, 300}, {0, 0, 2000, 3000}, {50, 0, 200, 300}},
        {"no width: whole page", make_question("1", "1", false, {}, {40, 10, 40, 200}), {300, 300}, {0, 0, 2000, 3000}, {50, 0, 200, 300}},
    };
    // The area's corners are given as left, top, right, bottom. The 1000×100 area is scaled by 0.5
    // to 500×50 and centred at y 75; the 100×1000 area is scaled by 0.2 to 20×200 at x 240; an
    // area that already fits keeps its size and is centred. A left edge of -1 or a zero width
    // shows the whole page, scaled to 200×300 at x 50.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuestionView view = question_view(c.question, page, c.box);
        EXPECT_EQ(view.source, c.source);
        EXPECT_EQ(view.destination, c.destination);
        EXPECT_TRUE(view.box.isNull());
    }
    const QuestionView boxed = question_view(make_question("1", "1", false, {}, {0, 0, 1000, 100}, {100, 20, 300, 60}), page, {500, 200});
    // The box's corners (100, 20) and (300, 60) take the area's map, x × 0.5 and y × 0.5 + 75,
    // giving 50, 85, 150 and 105.
    EXPECT_EQ(boxed.box.left(), 50);
    EXPECT_EQ(boxed.box.top(), 85);
    EXPECT_EQ(boxed.box.right(), 150);
    EXPECT_EQ(boxed.box.bottom(), 105);
}

TEST(ExportText, CellForms)
{
    LocaleScope french(QLocale::French);
    EXPECT_EQ(export_header({"Numéro", "1a", "1b", "2", "Minoration"}), QString::fromUtf8("Numéro;1a;1b;2;Minoration\r\n"));
    const struct {
        const char* name;
        QVector<QVariant> fields;
        const char* line;
    } cases[] = {
        {"the example", {"D123", 2.0f, QVariant(), 1.5f, 0.0f}, "D123; 2 ; ; 1,5 ; 0 \r\n"},
        {"Null penalty", {"D124", 0.0f, QVariant()}, "D124; 0 ;Null\r\n"},
        {"negative numbers take the blank's place", {"X", -1.5f, -2.0f}, "X;-1,5 ;-2 \r\n"},
        {"a numeric reference stays text", {"007", QVariant(), 0.5f}, "007; ; 0,5 \r\n"},
    };
    // A number is written with a space on each side, and a minus sign takes the place of the
    // leading space. A missing value in the middle is a single space, while in the last field it
    // is written "Null". A reference such as "007" stays as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_line(c.fields), QString::fromUtf8(c.line));
    }
}

class CandidateListTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    QString file() const { return tmp.path() + "/liste.txt"; }
    // The list file is forgotten after each test, since set_file remembers it in the settings.
    void TearDown() override { write_setting(SettingKey::CandidateListFile, {}); }
};

TEST_F(CandidateListTest, FileRules)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList references;
        bool rejected;
    } cases[] = {
        {"blanks trimmed, empty lines skipped", "  D123  \r\n\r\n   \r\na001\r\n", {"D123", "a001"}, false},
        {"CR alone and LF alone end lines", "A\rB\nC", {"A", "B", "C"}, false},
        {"duplicates stay", "A\r\nA\r\n", {"A", "A"}, false},
        {"256 characters accepted", QByteArray(256, 'x') + "\r\nB\r\n", {QString(256, 'x'), "B"}, false},
        {"257 characters reject the file", "A\r\n" + QByteArray(257, 'x') + "\r\n", {}, true},
        {"written on Windows (Windows-1252)", "z\xE9" "bre\r\n\x80uro\r\n", {QString::fromUtf8("zébre"), QString::fromUtf8("€uro")}, false},
        {"UTF-8 with its BOM", "\xEF\xBB\xBFZo\xC3\xA9\r\nA\r\n", {QString::fromUtf8("Zoé"), "A"}, false},
        {"UTF-8 without BOM", "\xC3\x89lodie\n", {QString::fromUtf8("Élodie")}, false},
    };
    // Lines end at CR, LF or CRLF, are trimmed, and empty lines are skipped, while duplicates
    // stay. A line of up to 256 characters is accepted, but one of 257 rejects the whole file: no
    // references, no file, no setting, and a critical notice. Bytes that are not valid UTF-8 are
    // read as Windows-1252, and a UTF-8 BOM is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file(), c.bytes);
        CandidateList list;
        const std::optional<Notice> notice = list.set_file(file());
        EXPECT_EQ(list.references(), c.references);
        EXPECT_EQ(list.file().isEmpty(), c.rejected);
        EXPECT_EQ(read_setting(SettingKey::CandidateListFile).isEmpty(), c.rejected);
        ASSERT_EQ(notice.has_value(), c.rejected);
        if (c.rejected) {
            EXPECT_EQ(notice->text, QString::fromUtf8("Fichier de liste de candidats incorrect : \r\n") + file()
                                        + QString::fromUtf8("\r\nLigne trop longue (plius de 256 caractères)"));
            EXPECT_EQ(notice->title, QString("Erreur !"));
            EXPECT_EQ(notice->icon, UserDialogs::Icon::Critical);
        }
    }
}

TEST_F(CandidateListTest, MissingFileIsForgotten)
{
    write_setting(SettingKey::CandidateListFile, tmp.path() + "/absent.txt");
    CandidateList list;
    // Loading a remembered file that no longer exists clears the setting, keeps no references, and
    // returns a warning that names the path.
    const std::optional<Notice> notice = list.load();
    EXPECT_TRUE(list.file().isEmpty());
    EXPECT_TRUE(list.references().isEmpty());
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, "le Fichier de liste de candidats :\r\n" + tmp.path() + "/absent.txt\r\nn'existe pas.");
    EXPECT_EQ(notice->title, QString("Attention !"));
    EXPECT_EQ(read_setting(SettingKey::CandidateListFile), QString());
}

} // namespace
