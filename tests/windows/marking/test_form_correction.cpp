/*
 * The marking window is tested by key presses and scripted dialogs. The fixture writes two
 * solid-colour JPEG pages and a four-question barême (Q1 40, Q2 7 ending a section, Q3 "2/4", Q4
 * 1), then creates a correction from it. Tests read results back from the correction's SQLite file
 * through connections of their own. Hooks type references into the candidate dialog or answer the
 * mark-choice popup before the action that opens it. Some tests hold an exclusive lock from a
 * second connection so that writes fail. Free tests cover page keys, the exact export bytes, the
 * page widget and the candidate dialogs on their own.
 */
#include "windows/marking/form_correction.h"
#include "store/server/server_passwords.h"
#include "correction/correction.h"
#include "store/sqlite/correction_database.h"
#include "windows/marking/form_liste_candidats.h"
#include "windows/marking/form_multiscore.h"
#include "windows/marking/form_saisie_candidat.h"
#include "windows/marking/question_picture.h"

#include "settings/settings.h"
#include "bareme/bareme_file.h"
#include "marking/candidate_list.h"
#include "dialog_hooks.h"
#include "fixtures.h"
#include "read_only_file.h"
#include "util/paths.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

namespace {

// Closes the modal dialog that the next statement may open; nothing when none opens.
void cancel_any_dialog()
{
    // A zero timer fires only once the event loop runs again, which for a modal dialog is inside
    // its own exec. Hiding the dialog then ends that exec; when no modal dialog is up the lambda
    // does nothing.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->hide();
    });
}

void type_reference(const QString& reference)
{
    // The hook must be set before the click or key that opens the candidate dialog. It types the
    // reference key by key, then Enter accepts it.
    when_dialog_opens<Form_saisie_candidat>([reference](Form_saisie_candidat* dialog) {
        QTest::keyClicks(dialog->Text_candidat, reference);
        QTest::keyClick(dialog->Text_candidat, Qt::Key_Return);
    });
}

// The same for a reference with accents, which the test library cannot type key by key.
void paste_reference(const QString& reference)
{
    when_dialog_opens<Form_saisie_candidat>([reference](Form_saisie_candidat* dialog) {
        dialog->Text_candidat->setText(reference);
        QTest::keyClick(dialog->Text_candidat, Qt::Key_Return);
    });
}

// Writes a page of one colour, so that a test can tell which page is on screen from a single
// pixel.
void save_page(const QString& path, QColor color, QSize size = {1200, 900})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // ASSERT inside a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// Each test starts with the window showing an empty correction made from the fixture's barême,
// with no messages or file requests pending.
class MarkingWindowTest : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* window = nullptr;

    // The correction file is named after the barême, in the same folder: new_correction given
    // maths.brm makes maths.mdb.
    QString brm() const { return tmp.path() + "/maths.brm"; }
    QString mdb() const { return tmp.path() + "/maths.mdb"; }

    void SetUp() override
    {
        // ValMax 50 lets Q1's mark of 40 through. MinoMax is the penalty bound the window is
        // opened with.
        settings.values().ValMax = 50;
        settings.values().MinoMax = 25;
        save_page(tmp.path() + "/page1.jpg", Qt::white);
        save_page(tmp.path() + "/page2.jpg", Qt::yellow);
        Bareme bareme;
        // Q1 and Q2 share page 1 and one question area but have different sub areas. Q2 ends a
        // section. Q3 and Q4 are on page 2 with no sub area.
        bareme.load({
            make_question("Q1", "40", false, tmp.path() + "/page1.jpg", {100, 100, 1100, 300}, {120, 110, 400, 200}),
            make_question("Q2", "7", true, tmp.path() + "/page1.jpg", {100, 100, 1100, 300}, {500, 110, 900, 200}),
            make_question("Q3", "2/4", false, tmp.path() + "/page2.jpg", {0, 0, 600, 400}),
            make_question("Q4", "1", false, tmp.path() + "/page2.jpg", {0, 400, 600, 800}),
        });
        ASSERT_TRUE(write_bareme_file(bareme, brm()).ok());
        window = show_window<Form_correction>({800, 600}, settings, passwords);
        // The file dialog of new_correction gets the barême's path. A correction with no
        // candidates reports so, and the lists are cleared so that tests see only their own
        // dialogs.
        dialogs.file_answers.push_back(brm());
        window->new_correction();
        ASSERT_EQ(dialogs.texts(), QStringList({"pas de candidats dans cette correction."}));
        dialogs.messages.clear();
        dialogs.file_requests.clear();
    }

    // Marking keys go to the question box, so every key helper sends them there.
    void key(Qt::Key k) { QTest::keyClick(window->Combo_question, k); }
    // A shortcut of the window's menus, pressed where the keys go while marking.
    void shortcut(const char* keys)
    {
        // Offscreen, a closed dialog hands activation back to no window by itself.
        QApplication::setActiveWindow(window);
        // Shortcuts are sent to the question box with focus, where a teacher's keys go while
        // marking.
        window->Combo_question->setFocus();
        QTest::keySequence(window->Combo_question, QKeySequence(QString::fromLatin1(keys)));
    }

    // The candidate's row as the file holds it, read through a connection of its own.
    QVariant stored(const QString& reference, const QString& field)
    {
        // A fresh connection on each call reads what has been committed to the file, not what the
        // window holds in memory.
        auto db = open_correction_db(mdb());
        EXPECT_TRUE(db.ok());
        // Finds the candidate's row by its reference and returns one field. The EXPECTs report a
        // missing row instead of stopping the test.
        Recordset rows = std::move(Recordset::open(**db, kCandidatsTable)).value();
        EXPECT_TRUE(rows.FindFirst(kNumeroField, reference).ok());
        EXPECT_FALSE(rows.NoMatch()) << reference.toStdString();
        return rows.field(field);
    }

    QStringList penalty_items() const
    {
        QStringList items;
        for (int i = 0; i < window->Combo_minoration->count(); ++i)
            items << window->Combo_minoration->itemText(i);
        return items;
    }

    void start_candidate(const QString& reference)
    {
        // The hook comes first, then the click opens the dialog that takes the reference.
        type_reference(reference);
        window->Command_candidat->click();
    }
};

TEST_F(MarkingWindowTest, ANewCorrectionWaitsForItsFirstCandidate)
{
    // The title carries the correction's name, and 50 is the barême's maximum: 40 + 7 + 2 + 1.
    EXPECT_EQ(window->windowTitle(), QString("Correction des copies [maths]"));
    EXPECT_EQ(window->Label_info_total->text(), QString("Total:(50)"));
    EXPECT_TRUE(window->menu_fichier[Form_correction::kImportEntry]->isEnabled());
    EXPECT_TRUE(window->Combo_question->isEnabled());
    EXPECT_TRUE(window->Command_candidat->isEnabled());
    EXPECT_EQ(window->Combo_candidat->count(), 0);
    EXPECT_EQ(window->Combo_question->count(), 4);
    EXPECT_EQ(window->Label_valeur->text(), QString("[40]"));
    // Arrows move between questions; any other key asks for the first candidate.
    key(Qt::Key_Right);
    EXPECT_EQ(window->Combo_question->currentIndex(), 1);
    type_reference("D123");
    // A letter key with no candidate yet opens the candidate dialog. The queued hook types D123,
    // and marking starts on Q1 even though the arrow had moved to Q2.
    key(Qt::Key_A);
    EXPECT_EQ(window->Combo_candidat->count(), 1);
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D123"));
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Label_time->text(), QString("00:00"));
    // Showing the first candidate writes a penalty of 0 to the file, while the question marks stay
    // NULL.
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(0.0f)) << "the first display writes the penalty 0";
    EXPECT_TRUE(stored("D123", "Q1").isNull());
}

TEST_F(MarkingWindowTest, MarksPenaltiesAndTotals)
{
    start_candidate("D123");
    // Up writes the question's highest mark and moves to the next question: 40 for Q1, then 7 for
    // Q2.
    key(Qt::Key_Up);
    EXPECT_EQ(stored("D123", "Q1"), QVariant(40.0f));
    EXPECT_EQ(window->Combo_question->currentIndex(), 1);
    key(Qt::Key_Up);
    EXPECT_EQ(stored("D123", "Q2"), QVariant(7.0f));
    EXPECT_EQ(window->Label_total->text(), QString("47"));
    // Q2 ends the first section, so its subtotal is 40 + 7 = 47. The second section, Q3 and Q4, is
    // still 0.
    EXPECT_EQ(window->Label_sous_totaux->text(), QString("47 ; 0 ; "));
    EXPECT_EQ(penalty_items(), QStringList({"0", "2", "4", "6", "8", "10", "11"}));

    // Index 6 is "11". activated is emitted by hand because setCurrentIndex does not emit it, and
    // the choice is written at once. The total is 47 − 11 = 36.
    window->Combo_minoration->setCurrentIndex(6);
    emit window->Combo_minoration->activated(6);
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(11.0f));
    EXPECT_EQ(window->Label_total->text(), QString("36"));

    // Clearing Q2 drops the sum to 40: 11 is no longer offered and the penalty falls back to 0.
    key(Qt::Key_Left);
    // Delete clears the current mark and does not move on.
    key(Qt::Key_Delete);
    EXPECT_EQ(window->Combo_question->currentIndex(), 1);
    EXPECT_TRUE(stored("D123", "Q2").isNull());
    EXPECT_EQ(window->Label_note_question->text(), QString());
    EXPECT_EQ(penalty_items(), QStringList({"0", "2", "4", "6", "8", "10"}));
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(0.0f));
    EXPECT_EQ(window->Label_total->text(), QString("40"));
    EXPECT_EQ(window->Label_lastkeys->text(), QString("[40][7]") + QChar(0x22C5) + QChar(0x2022));
}

// The penalty a mark made fall back comes back with the mark: both are one undo step.
TEST_F(MarkingWindowTest, UndoBringsBackTheMarkAndThePenaltyItMadeFallBack)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    key(Qt::Key_Up); // 47: the penalty offers 0, 2 … 10, 11
    window->Combo_minoration->setCurrentIndex(6);
    emit window->Combo_minoration->activated(6);
    ASSERT_EQ(stored("D123", kMinorationField), QVariant(11.0f));
    key(Qt::Key_Left);
    key(Qt::Key_Delete); // 40: 11 is no longer offered
    ASSERT_EQ(stored("D123", kMinorationField), QVariant(0.0f));

    // One Ctrl+Z brings back both Q2's 7 and the penalty 11 that its deletion had reset, with no
    // message.
    shortcut("Ctrl+Z");
    EXPECT_EQ(stored("D123", "Q2"), QVariant(7.0f));
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(11.0f)) << "the penalty comes back with its mark";
    EXPECT_EQ(window->Combo_minoration->currentText(), QString("11"));
    EXPECT_EQ(window->Label_total->text(), QString("36"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();

    shortcut("Ctrl+Z"); // the chosen penalty, a step of its own
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(0.0f));
    // The second step undoes only the penalty choice; Q2's mark stays.
    EXPECT_EQ(stored("D123", "Q2"), QVariant(7.0f));
}

// Once the exam has a scale (chosen in the analysis window, here by another copy of the program),
// the total shows the mark the school records beside the points, with room for it.
TEST_F(MarkingWindowTest, TheTotalShowsTheMarkOnTheExamsScaleOnceOneIsChosen)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(window->Label_total->text(), QString("47"));
    // The label's width is recorded before the scale is set, so the growth can be checked.
    const int narrow = window->Label_total->width();
    // A second Correction opened on the same file stands for another copy of the program writing
    // the scale.
    auto elsewhere = Correction::open(mdb());
    ASSERT_TRUE(elsewhere.ok());
    MarkScale twenty;
    twenty.step = RoundingStep::Tenth;
    ASSERT_TRUE((*elsewhere)->set_mark_scale(twenty).ok());
    // 47 of 50 points on 20, to the tenth.
    const QString expected = QString::fromUtf8("47 / 50 → 18,8 /20");
    // The window picks up the scale on its own and not at once, so the test waits up to 3 s. 47 of
    // 50 on 20 is 47 × 20 / 50 = 18,8.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Label_total->text() == expected; }, 3000)) << window->Label_total->text().toStdString();
    // The label widened to hold the longer text, and the two labels to its right moved past its
    // edge instead of being covered.
    EXPECT_GT(window->Label_total->width(), narrow);
    EXPECT_LE(window->Label_total->fontMetrics().horizontalAdvance(expected), window->Label_total->width());
    EXPECT_GT(window->Label_sous_totaux->x(), window->Label_total->geometry().right());
    EXPECT_GT(window->Label6->x(), window->Label_total->geometry().right());
    // The penalty lowers both.
    window->Combo_minoration->setCurrentIndex(6);
    emit window->Combo_minoration->activated(6);
    // 47 − 11 = 36, and 36 × 20 / 50 = 14,4.
    EXPECT_EQ(window->Label_total->text(), QString::fromUtf8("36 / 50 → 14,4 /20"));
    // And after closing and reopening the correction.
    dialogs.file_answers.push_back(mdb());
    // Entry 0 of the File menu opens the correction named by the file dialog; here that reopens
    // the same file.
    window->menu_fichier[0]->trigger();
    EXPECT_EQ(window->Label_total->text(), QString::fromUtf8("36 / 50 → 14,4 /20"));
}

// The points a total is brought to the scale from are the exam's, kept with the scale: a teacher
// whose own bounds refuse Q1's 40 and Q2's 7 still reports on 50 points, as the colleague who
// chose the scale does.
TEST_F(MarkingWindowTest, TheMarkOnTheScaleIsOnTheExamsMaximumWhateverTheTeachersBounds)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    auto elsewhere = Correction::open(mdb());
    ASSERT_TRUE(elsewhere.ok());
    MarkScale twenty;
    twenty.step = RoundingStep::Tenth;
    ASSERT_TRUE((*elsewhere)->set_mark_scale(twenty).ok());
    // Lowered after the scale is set. The scale result must still use the exam's 50 points.
    settings.values().ValMax = 5; // this teacher's bounds: 2 + 1 points of the four questions
    const QString expected = QString::fromUtf8("47 / 50 → 18,8 /20");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Label_total->text() == expected; }, 3000)) << window->Label_total->text().toStdString();
}

// A penalty the copy's sum does not offer (given in the grid, or under a larger "Minoration
// maximale") is shown and kept when the copy is shown again; only a mark changed here refits it.
TEST_F(MarkingWindowTest, ShowingACopyKeepsAPenaltyItsSumDoesNotOffer)
{
    start_candidate("D123");
    key(Qt::Key_Up); // 40: the penalty offers 0, 2 … 10
    // Switching to another candidate means D123 is shown again later, reading its row anew.
    start_candidate("E456");
    {
        // Set in the analysis window's grid, which offers any penalty.
        auto grid = std::move(Correction::open(mdb())).value();
        ASSERT_TRUE(grid->select("D123"));
        // The block scope closes the grid's connection before the window reads the file.
        ASSERT_TRUE(grid->write_cell(grid->current_row(), grid->table().penalty_field(), 7.0f, change_source::kGrid).ok());
    }
    QEvent activated(QEvent::WindowActivate); // the window reads the change when it comes back
    QApplication::sendEvent(window, &activated);

    // Changing the candidate box's index is enough to show the copy here; no activated signal is
    // emitted.
    window->Combo_candidat->setCurrentIndex(window->Combo_candidat->findText("D123"));
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(7.0f));
    EXPECT_EQ(window->Combo_minoration->currentText(), QString("7"));
    // The grid's penalty 7 is kept and shown as is: 40 − 7 = 33.
    EXPECT_EQ(window->Label_total->text(), QString("33"));

    key(Qt::Key_Right);
    key(Qt::Key_Up); // Q2 = 7: the sum 47 offers 0, 2 … 10, 11 and not 7
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(0.0f));
    // A mark changed here refits the penalty to what 47 offers. 7 is not among them, so it falls
    // back to 0.
    EXPECT_EQ(window->Label_total->text(), QString("47"));
}

TEST_F(MarkingWindowTest, SeveralMarksAskForAChoice)
{
    start_candidate("D123");
    window->Combo_question->setCurrentIndex(2);
    // "2/4" gives the four marks 2, 1.5, 1 and .5. Row 1 is 1.5, and Right accepts the selected
    // row.
    when_dialog_opens<Form_multiscore>([](Form_multiscore* popup) {
        EXPECT_EQ(popup->List_scores->count(), 4);
        EXPECT_EQ(popup->List_scores->currentRow(), 3) << "the last mark is selected";
        popup->List_scores->setCurrentRow(1);
        QTest::keyClick(popup->List_scores, Qt::Key_Right);
    });
    key(Qt::Key_Up);
    // The chosen mark is written and the window moves to Q4.
    EXPECT_EQ(stored("D123", "Q3"), QVariant(1.5f));
    EXPECT_EQ(window->Combo_question->currentIndex(), 3);
    EXPECT_TRUE(window->Label_lastkeys->text().endsWith("[1,5]"));

    window->Combo_question->setCurrentIndex(2);
    // Left closes the popup without a choice: nothing is written and Q3 stays current.
    when_dialog_opens<Form_multiscore>([](Form_multiscore* popup) { QTest::keyClick(popup->List_scores, Qt::Key_Left); });
    key(Qt::Key_Up);
    EXPECT_EQ(stored("D123", "Q3"), QVariant(1.5f)) << "no choice writes nothing";
    EXPECT_EQ(window->Combo_question->currentIndex(), 2);
}

TEST_F(MarkingWindowTest, LastQuestionAndHistoryLimit)
{
    start_candidate("D123");
    window->Combo_question->setCurrentIndex(3);
    // Down writes 0 on the last question and stays there. Right cannot go past the last question
    // either.
    key(Qt::Key_Down);
    EXPECT_EQ(stored("D123", "Q4"), QVariant(0.0f));
    EXPECT_EQ(window->Combo_question->currentIndex(), 3);
    key(Qt::Key_Right);
    EXPECT_EQ(window->Combo_question->currentIndex(), 3);
    EXPECT_TRUE(window->Label_lastkeys->text().endsWith(QChar(0x22C5)));
    // Twelve rounds of Up and Delete add 24 entries to the key history. The label never exceeds 19
    // characters, so older entries give way.
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Up);
        key(Qt::Key_Delete);
        ASSERT_LE(window->Label_lastkeys->text().size(), 19);
    }
    // A key with a modifier is left to the list.
    QTest::keyClick(window->Combo_question, Qt::Key_Down, Qt::ShiftModifier);
    // The last Delete left Q4 empty, and Shift+Down wrote nothing into it.
    EXPECT_TRUE(stored("D123", "Q4").isNull());
}

TEST_F(MarkingWindowTest, AnExistingReferenceShowsItsCopy)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    start_candidate("E5");
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("E5"));
    // The reference differs from D123 only in letter case. It is taken as D123: a warning is
    // shown, no candidate is added, D123's copy is shown, and the timer stops.
    type_reference("d123");
    window->Command_candidat->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], QString::fromUtf8("La copie du candidat d123 est déjà corrigée !"));
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(window->Combo_candidat->count(), 2);
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D123"));
    EXPECT_EQ(window->Label_note_question->text(), QString("40"));
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(MarkingWindowTest, AFailedWriteIsShownAndNothingFalseIsDisplayed)
{
    start_candidate("D123");
    sqlite3* other = nullptr;
    // The second connection's exclusive transaction locks the file, so the window's next write
    // fails.
    ASSERT_EQ(sqlite3_open(mdb().toUtf8(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Candidats SET Minoration = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    key(Qt::Key_Up);
    // The lock is released before the checks, so that stored() can read the file.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Impossible d'enregistrer dans la correction : " + mdb()));
    EXPECT_TRUE(dialogs.texts()[0].contains(QString::fromUtf8("verrouillé")));
    EXPECT_EQ(dialogs.messages[0].title, QString("Attention"));
    // The mark that failed to write is not shown, and the window stays on Q1.
    EXPECT_EQ(window->Label_note_question->text(), QString());
    EXPECT_EQ(window->Combo_question->currentIndex(), 0) << "a mark not written does not move on";
    // With the lock gone, the same key writes 40.
    key(Qt::Key_Up);
    EXPECT_EQ(stored("D123", "Q1"), QVariant(40.0f));
}

TEST_F(MarkingWindowTest, PagesAreLoadedOnlyWhenThePageChanges)
{
    start_candidate("D123");
    QuestionPicture* picture = window->Picture_question;
    // page_loads counts pages decoded and scaled_copies counts scaled areas. The test compares
    // them before and after each move.
    const int loads = picture->page_loads(), copies = picture->scaled_copies();
    const QRect box = picture->view().box;
    // Q2 has the same page and area as Q1, so nothing is decoded or scaled again. Only the box
    // drawn for its sub area changes.
    key(Qt::Key_Right); // Q2: same page, same area, another sub-question
    EXPECT_EQ(picture->page_loads(), loads);
    EXPECT_EQ(picture->scaled_copies(), copies);
    EXPECT_NE(picture->view().box, box);
    key(Qt::Key_Right); // Q3: the other page
    EXPECT_EQ(picture->page_loads(), loads + 1);
    EXPECT_EQ(picture->loaded_page(), tmp.path() + "/page2.jpg");
    // Page Up from Q3 goes back past the section that Q2 ends and lands on Q1. Page 1, still
    // decoded, is shown without a load.
    key(Qt::Key_PageUp); // passes over the section end just before Q3
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    EXPECT_EQ(picture->page_loads(), loads + 1) << "page 1 was kept decoded";
    EXPECT_EQ(picture->loaded_page(), tmp.path() + "/page1.jpg");
    // A new candidate reuses the decoded pages: showing Q4 on page 2 loads nothing.
    start_candidate("D124");
    window->Combo_question->setCurrentIndex(3);
    EXPECT_EQ(picture->page_loads(), loads + 1) << "the next copy decodes no page";
}

TEST_F(MarkingWindowTest, TheNextQuestionIsReadyBeforeTheKeyThatShowsIt)
{
    start_candidate("D123");
    QuestionPicture* picture = window->Picture_question;
    key(Qt::Key_Right); // Q2, the last one on page 1
    // Processing events while Q2 is shown lets the window prepare Q3, so loads reaches 2, one for
    // each page.
    QApplication::processEvents(); // the teacher reads Q2: Q3's page is decoded and its area scaled
    const int loads = picture->page_loads(), copies = picture->scaled_copies();
    EXPECT_EQ(loads, 2);
    // Down writes 0 to Q2 and shows Q3. The counters stay the same, so showing Q3 used the page
    // and area prepared before the key.
    key(Qt::Key_Down); // a zero for Q2, then Q3 on page 2
    EXPECT_EQ(window->Combo_question->currentIndex(), 2);
    EXPECT_EQ(picture->loaded_page(), tmp.path() + "/page2.jpg");
    EXPECT_EQ(picture->page_loads(), loads) << "decoded before the key";
    EXPECT_EQ(picture->scaled_copies(), copies) << "scaled before the key: showing it is a blit";
    EXPECT_EQ(stored("D123", "Q2"), QVariant(0.0f));
    // The centre of the destination is yellow, the colour of page 2, so Q3's page is what is
    // painted.
    EXPECT_EQ(picture->grab().toImage().pixelColor(picture->view().destination.center()), QColor(Qt::yellow));

    // After a resize the prepared areas no longer fit the widget, so the next question is scaled
    // again.
    window->resize(700, 500); // another size: the areas kept no longer fit
    const int before_resize = picture->scaled_copies();
    key(Qt::Key_Left);
    EXPECT_EQ(picture->scaled_copies(), before_resize + 1);
    // Q2's area runs from 100 to 1100 by 100 to 300, which is 1000 × 200. At a width of 700 it
    // becomes 700 × 140.
    EXPECT_EQ(picture->view().destination.size(), QSize(700, 140)) << "scaled to the new size";
}

// The correction keeps its pages: one whose file is gone is shown from it.
TEST_F(MarkingWindowTest, APageWhoseFileIsGoneIsShownFromTheCorrection)
{
    // The page file is deleted before the copy is opened, so the window must take page 2 from the
    // correction.
    QFile::remove(tmp.path() + "/page2.jpg");
    start_candidate("D123");
    window->Combo_question->setCurrentIndex(2);
    QuestionPicture* picture = window->Picture_question;
    EXPECT_FALSE(picture->page_missing());
    // A yellow centre shows that the page kept in the correction is drawn.
    EXPECT_EQ(picture->grab().toImage().pixelColor(picture->view().destination.center()), QColor(Qt::yellow));
}

// A page neither at its path nor in the correction (one made before it kept its pages).
TEST_F(MarkingWindowTest, AMissingPageStillLetsTheTeacherMark)
{
    QFile::remove(tmp.path() + "/page2.jpg");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mdb().toUtf8(), &other), SQLITE_OK);
    // Deleting the page's row from PagesSujet removes the correction's own copy of page 2 as well.
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM PagesSujet WHERE Nom = 'page2.jpg'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    start_candidate("D123");
    window->Combo_question->setCurrentIndex(3);
    // page_missing is reported, but Up still writes Q4's mark of 1.
    EXPECT_TRUE(window->Picture_question->page_missing());
    key(Qt::Key_Up);
    EXPECT_EQ(stored("D123", "Q4"), QVariant(1.0f));
}

TEST_F(MarkingWindowTest, AMarkListWithoutAMarkWritesNothing)
{
    start_candidate("D123");
    // Lowered after the copy is shown. Q1's single mark, 40, is now out of bounds.
    settings.values().ValMax = 5; // Q1's only mark, 40, is now out of bounds
    // Moving to Q2 and back shows Q1 again with the new bound in place.
    window->Combo_question->setCurrentIndex(1);
    window->Combo_question->setCurrentIndex(0);
    key(Qt::Key_Up);
    EXPECT_TRUE(stored("D123", "Q1").isNull());
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MarkingWindowTest, LayoutOnResize)
{
    // At this size the button stays at x 524 and the picture is 10 pixels high.
    window->resize(300, 50);
    QApplication::processEvents();
    EXPECT_EQ(window->Command_candidat->x(), 524);
    EXPECT_EQ(window->Picture_question->height(), 10);
    window->resize(1000, 700);
    QApplication::processEvents();
    const int width = window->centralWidget()->width();
    // At 1000 × 700 the button sits 4 pixels from the right edge, and the picture takes the full
    // width.
    EXPECT_EQ(window->Command_candidat->x(), width - 4 - window->Command_candidat->width());
    EXPECT_EQ(window->Picture_question->width(), width);
}

TEST_F(MarkingWindowTest, RecentCorrectionsAndOverwrite)
{
    // Creating the correction in SetUp made it the first recent correction. Its menu action, entry
    // 11, shows its folder and name.
    EXPECT_EQ(settings.recent_file(1, RecentCorrection), mdb());
    QAction* recent = window->menu_fichier.value(11);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), folder_and_name(mdb()));
    EXPECT_TRUE(window->menu_fichier.value(10)->isVisible());
    start_candidate("D123");

    // Overwriting the open correction: it is closed before its file is deleted.
    dialogs.file_answers.push_back(brm());
    // Yes answers "the correction already exists". The window closes the open correction, deletes
    // its file and creates an empty one at the same path.
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    window->new_correction();
    ASSERT_GE(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QString::fromUtf8("La correction existe déjà.")));
    // The question defaults to No, so pressing Enter cannot wipe a correction.
    EXPECT_EQ(dialogs.messages[0].default_answer, UserDialogs::Answer::No) << "Enter never wipes a correction";
    EXPECT_EQ(dialogs.texts()[1], QString("pas de candidats dans cette correction."));
    EXPECT_EQ(window->Combo_candidat->count(), 0);
    EXPECT_EQ(window->correction_path(), mdb());

    dialogs.file_answers.push_back(brm());
    dialogs.answers.push_back(UserDialogs::Answer::No);
    window->new_correction();
    EXPECT_EQ(window->correction_path(), mdb()) << "No keeps the open correction";
}

TEST_F(MarkingWindowTest, AnUnreadableCorrectionLeavesTheWindowEmpty)
{
    write_bytes(tmp.path() + "/autre.mdb", "not a correction");
    write_bytes(tmp.path() + "/autre.brm", file_bytes(brm()));
    window->open_correction(tmp.path() + "/autre.mdb");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Erreur lors de la lecture du fichier : " + tmp.path() + "/autre.mdb\r\n"))
        << "the message names the file that could not be read";
    // The path stays empty and the question box is disabled, so no marking can start on the
    // unreadable file.
    EXPECT_EQ(window->correction_path(), QString());
    EXPECT_FALSE(window->Combo_question->isEnabled());
}

TEST_F(MarkingWindowTest, ExportWritesEveryCandidateInListOrder)
{
    // With no candidate there is nothing to export. The file answer is never used, so no file
    // request appears.
    dialogs.file_answers.push_back("never asked");
    window->menu_fichier[1]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("Il n'y a rien à exporter...")}));
    EXPECT_TRUE(dialogs.file_requests.empty());
    dialogs.file_answers.clear();
    dialogs.messages.clear();

    // The candidates are added as C2, A1, B3. The export follows that order, not alphabetical
    // order.
    start_candidate("C2");
    key(Qt::Key_Up);   // Q1 = 40
    key(Qt::Key_Down); // Q2 = 0
    start_candidate("A1");
    start_candidate("B3");
    window->Combo_candidat->setCurrentIndex(0);
    const QString file = tmp.path() + "/export.txt";
    dialogs.file_answers.push_back(file);
    window->menu_fichier[1]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join("|").toStdString();
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    EXPECT_EQ(dialogs.file_requests[0].title, QString("Exportation vers un fichier texte"));
    EXPECT_EQ(dialogs.file_requests[0].initial_dir, tmp.path());
    EXPECT_EQ(dialogs.file_requests[0].initial_name, QString("maths.txt")) << "the exam's name is proposed";
    // Each row is the reference, then each mark between spaces, an empty field for no mark, and
    // the penalty last, with CRLF line ends.
    EXPECT_EQ(file_bytes(file), QString::fromUtf8("Numéro;Q1;Q2;Q3;Q4;Minoration\r\n"
                                                  "C2; 40 ; 0 ; ; ; 0 \r\n"
                                                  "A1; ; ; ; ; 0 \r\n"
                                                  "B3; ; ; ; ; 0 \r\n").toLatin1())
        << "Windows-1252 when every character fits";
    // The export leaves the last candidate shown, even though the first one was selected.
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("B3")) << "the last candidate is shown";

    // A folder that cannot be written: the failure is said, naming the file.
    dialogs.file_answers.push_back(tmp.path() + "/absent/export.txt");
    // The folder does not exist, so writing fails. The single message names the file.
    window->menu_fichier[1]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains(tmp.path() + "/absent/export.txt"));
}

TEST_F(MarkingWindowTest, DeletingAsksWithNoPreselected)
{
    // Entry 0 of the candidate menu deletes the current candidate. With none, it reports so and
    // asks nothing.
    window->menu_candidat[0]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("Pas de candidat à supprimer !")}));
    dialogs.messages.clear();
    start_candidate("D123");
    // The answer is No, which is also the question's default: nothing is deleted.
    dialogs.answers.push_back(UserDialogs::Answer::No);
    window->menu_candidat[0]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], QString::fromUtf8("Etes-vous sûr de vouloir supprimer D123 ?"));
    EXPECT_EQ(dialogs.messages[0].default_answer, UserDialogs::Answer::No);
    EXPECT_EQ(window->Combo_candidat->count(), 1);

    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    window->menu_candidat[0]->trigger();
    EXPECT_EQ(window->Combo_candidat->count(), 0);
    EXPECT_EQ(window->Label_total->text(), QString());
    auto db = open_correction_db(mdb());
    // The candidate's row is gone from the file, not only from the box.
    EXPECT_EQ(std::move(Recordset::open(**db, kCandidatsTable)).value().RecordCount(), 0);
}

TEST_F(MarkingWindowTest, RenamingRefusesAnExistingReference)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    start_candidate("E5");
    // d123 matches D123 apart from letter case, so renaming E5 to it is refused with a critical
    // message.
    type_reference("d123");
    window->menu_candidat[1]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], QString::fromUtf8("Impossible. Le candidat d123 existe déjà !"));
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("E5"));

    // An apostrophe in a reference is accepted. E5 at index 1 is renamed, and its row carries the
    // new reference.
    type_reference("O'Hara");
    window->menu_candidat[1]->trigger();
    EXPECT_EQ(window->Combo_candidat->itemText(1), QString("O'Hara"));
    EXPECT_EQ(stored("O'Hara", kMinorationField), QVariant(0.0f));
    EXPECT_EQ(stored("D123", "Q1"), QVariant(40.0f)) << "the other copy is untouched";
}

// Fixing only the letter case of a reference renames the candidate, with its history row; the
// reference it has already, or another candidate's in another case, is still refused.
TEST_F(MarkingWindowTest, ChangingOnlyTheCaseOfAReferenceRenamesIt)
{
    const QString before = QString::fromUtf8("DE LA TOUR D'AUVERGNE éloïse");
    const QString after = QString::fromUtf8("DE LA TOUR D'AUVERGNE Éloïse");
    // The accented reference is pasted, then Up gives its Q1 a mark of 40. Dupont is added after
    // it.
    paste_reference(before);
    window->Command_candidat->click();
    key(Qt::Key_Up);
    start_candidate("Dupont");
    window->Combo_candidat->setCurrentIndex(0);
    paste_reference(after);
    window->menu_candidat[1]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(window->Combo_candidat->itemText(0), after);
    EXPECT_EQ(stored(after, kNumeroField), QVariant(after)) << "the new letters are stored";
    EXPECT_EQ(stored(after, "Q1"), QVariant(40.0f));
    // The history is read through a correction opened afresh. Its last change records the rename
    // with both references.
    auto reopened = Correction::open(mdb());
    ASSERT_TRUE(reopened.ok()) << reopened.message().toStdString();
    auto history = (*reopened)->history();
    ASSERT_TRUE(history.ok());
    ASSERT_FALSE(history->isEmpty());
    const Change& renamed = history->last();
    EXPECT_EQ(renamed.kind, Change::Kind::Renamed);
    EXPECT_EQ(renamed.old_reference, before);
    EXPECT_EQ(renamed.reference, after);

    // The reference the candidate already has, and DUPONT, which is Dupont in another case, are
    // both refused. Candidate 0 keeps its name.
    for (const QString& refused : {after, QString("DUPONT")}) {
        SCOPED_TRACE(refused.toStdString());
        dialogs.messages.clear();
        paste_reference(refused);
        window->menu_candidat[1]->trigger();
        EXPECT_EQ(dialogs.texts(), QStringList({"Impossible. Le candidat " + refused + QString::fromUtf8(" existe déjà !")}));
        EXPECT_EQ(window->Combo_candidat->itemText(0), after);
    }
}

// Section jumps through the window: ten questions ending sections at 2, 4 and 9, and twenty
// questions with a single section.
TEST_F(MarkingWindowTest, ATypedPenaltyIsNeverStored)
{
    start_candidate("D123");
    key(Qt::Key_Up); // 40: the penalty offers 0, 2 … 10
    // The offered list is recorded once. Each typed text must leave it unchanged.
    const QStringList offered = penalty_items();
    for (const char* typed : {"7", "-5", "abc"}) {
        SCOPED_TRACE(typed);
        // Each text is typed over the whole line: 7 is not offered, -5 is negative and abc is not
        // a number.
        QLineEdit* edit = window->Combo_minoration->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        cancel_any_dialog(); // Enter anywhere asks for the next candidate
        // The penalty stays 0 and the total stays 40 after Enter.
        QTest::keyClick(edit, Qt::Key_Return);
        // Lets the zero timer close whatever dialog Enter opened before the file is read.
        QApplication::processEvents();
        EXPECT_EQ(stored("D123", kMinorationField), QVariant(0.0f));
        EXPECT_EQ(penalty_items(), offered) << "the typed text is no new choice";
        EXPECT_EQ(window->Label_total->text(), QString("40"));
    }
    window->Combo_minoration->setFocus();
    // Down on the combo box picks the next offered entry, 2, and that choice is stored.
    QTest::keyClick(window->Combo_minoration, Qt::Key_Down); // choosing an entry stores it
    EXPECT_EQ(stored("D123", kMinorationField), QVariant(2.0f));
}

TEST_F(MarkingWindowTest, AZeroOrAClearingNotWrittenLeavesNoTraceAndStays)
{
    start_candidate("D123");
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    // The history label is read before the failed writes, so it can be compared afterwards.
    const QString history = window->Label_lastkeys->text();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mdb().toUtf8(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Candidats SET Minoration = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    // Down, which writes a zero, and Delete, which clears, both run into the lock.
    key(Qt::Key_Down);
    key(Qt::Key_Delete);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Each failed write gives its own message. The key history, current question and shown mark
    // stay as they were, and the file keeps 40.
    EXPECT_EQ(dialogs.messages.size(), 2u) << "each failed write is reported";
    EXPECT_EQ(window->Label_lastkeys->text(), history);
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    EXPECT_EQ(window->Label_note_question->text(), QString("40")) << "the screen shows the file";
    EXPECT_EQ(stored("D123", "Q1"), QVariant(40.0f));
}

TEST_F(MarkingWindowTest, ABaremeTheReaderRefusesMakesNoCorrection)
{
    // A file that is not a barême: no correction file is made from it, and the recent list keeps
    // maths.mdb first.
    const QString bad = tmp.path() + "/entete.brm";
    write_bytes(bad, "pas un barême\r\n");
    dialogs.file_answers.push_back(bad);
    window->new_correction();
    EXPECT_FALSE(QFile::exists(tmp.path() + "/entete.mdb"));
    EXPECT_EQ(settings.recent_file(1, RecentCorrection), mdb()) << "the recent list is unchanged";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], bad + " : Format de fichier incorrect.");
    EXPECT_EQ(dialogs.messages[0].title, "Attention");

    dialogs.messages.clear();
    Bareme reserved;
    // A question named minoration uses the reserved name in lower case. It is refused while making
    // the correction, and the created file is removed.
    reserved.load({make_question("Q1", "1"), make_question("minoration", "1")});
    ASSERT_TRUE(write_bareme_file(reserved, tmp.path() + "/reserve.brm").ok());
    dialogs.file_answers.push_back(tmp.path() + "/reserve.brm");
    window->new_correction();
    EXPECT_FALSE(QFile::exists(tmp.path() + "/reserve.mdb")) << "no empty file is left";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains(QString::fromUtf8("Nom de question réservé ou déjà utilisé : minoration")));
}

// The barême is read before the existing correction is asked about: one that cannot be read
// neither deletes that correction nor closes the open one.
TEST_F(MarkingWindowTest, AnUnreadableBaremeLeavesTheExistingCorrection)
{
    start_candidate("D123");
    write_bytes(brm(), "pas un barême\r\n");
    dialogs.file_answers.push_back(brm());
    // The Yes queued for the overwrite question is never used, because the barême is read and
    // refused first.
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    window->new_correction();
    EXPECT_EQ(dialogs.texts(), QStringList({brm() + " : Format de fichier incorrect."}));
    EXPECT_EQ(window->correction_path(), mdb());
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D123"));
    EXPECT_TRUE(stored("D123", "Q1").isNull()) << "the file and its candidate are still there";
}

TEST_F(MarkingWindowTest, TheQuestionBoxTakesTheKeysAfterEveryDialog)
{
    // After the new correction made in SetUp, the question box already holds the focus.
    EXPECT_EQ(window->focusWidget(), window->Combo_question) << "after Ctrl+N";
    // The focus is moved away before each action, so each check shows that the action gave it
    // back.
    window->Command_candidat->setFocus();
    start_candidate("D123");
    EXPECT_EQ(window->focusWidget(), window->Combo_question) << "after a new candidate";
    window->Command_candidat->setFocus();
    window->menu_fichier.value(11)->trigger();
    EXPECT_EQ(window->focusWidget(), window->Combo_question) << "after a recent correction";
}

TEST_F(MarkingWindowTest, AReadOnlyCorrectionIsSaidOnceAtOpening)
{
    start_candidate("D123");
    window->open_correction(tmp.path() + "/absent.mdb"); // closes the open one
    dialogs.messages.clear();
    // Holds the file read-only while in scope. Opening the correction then gives a single message
    // about it.
    ReadOnlyFile read_only(mdb());
    // Some file systems cannot make a file read-only for this process, so the test is skipped
    // there.
    if (!read_only.held())
        GTEST_SKIP() << "this file system cannot make a file read-only";
    window->open_correction(mdb());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains("est en lecture seule")) << dialogs.texts()[0].toStdString();
}

// The history rows of a correction, oldest first: "reference field old new".
QStringList history_rows(const QString& path)
{
    // Opened read-only on a connection of its own. quote() writes each value as an SQL literal, so
    // an absent value reads as NULL and a float as 0.0.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(raw, "SELECT \"Numéro\", Champ, quote(Ancienne), quote(Nouvelle) FROM Historique ORDER BY rowid", -1,
                       &select, nullptr);
    QStringList rows;
    // When preparing fails, select stays null and the loop runs no step.
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < 4; ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, i)));
        rows << cells.join(u' ');
    }
    sqlite3_finalize(select);
    sqlite3_close(raw);
    return rows;
}

TEST_F(MarkingWindowTest, UndoWalksBackThroughTheSittingAndKeepsAHistory)
{
    // Three marks are written: D123 Q1 = 40, D123 Q2 = 0, D124 Q1 = 40.
    start_candidate("D123");
    key(Qt::Key_Up);   // Q1 = 40
    key(Qt::Key_Down); // Q2 = 0
    start_candidate("D124");
    key(Qt::Key_Up);   // Q1 = 40
    // The first undo clears D124's Q1 and stays on D124, at Q1.
    shortcut("Ctrl+Z");
    EXPECT_TRUE(stored("D124", "Q1").isNull());
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D124"));
    EXPECT_EQ(window->Combo_question->currentIndex(), 0);
    // The second undo crosses to D123. It puts Q2 back to empty and shows that copy at Q2, where
    // the change was.
    shortcut("Ctrl+Z");
    EXPECT_TRUE(stored("D123", "Q2").isNull()) << "back to the value before the zero";
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D123"));
    EXPECT_EQ(window->Combo_question->currentIndex(), 1) << "the screen shows what changed";
    EXPECT_EQ(stored("D123", "Q1"), QVariant(40.0f));
    const QStringList history = history_rows(mdb());
    // Three writes and two undos make five rows on a Q field. The last row is the undo of the
    // zero, from 0.0 back to NULL.
    EXPECT_EQ(history.filter(" Q").size(), 5) << history.join(" | ").toStdString();
    EXPECT_EQ(history.last(), QString("D123 Q2 0.0 NULL"));
    // The penalty row is written when the copy is first shown, and its field name does not hold "
    // Q".
    EXPECT_TRUE(history.contains("D123 Minoration NULL 0.0")) << "the penalty written at first display has its row";
}

TEST_F(MarkingWindowTest, ProgressAndTheNextIncompleteCopy)
{
    // Four Downs write a zero on each question, so A becomes a complete copy.
    start_candidate("A");
    EXPECT_EQ(window->Label_progress->text(), QString::fromUtf8("Copie 0/4 questions · Classe 0/1 copies complètes"));
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(window->Label_progress->text(), QString::fromUtf8("Copie 4/4 questions · Classe 1/1 copies complètes"));
    start_candidate("B");
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // Right skips Q3, so B has three of four questions marked.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(window->Label_progress->text(), QString::fromUtf8("Copie 3/4 questions · Classe 1/2 copies complètes"));
    window->Combo_candidat->setCurrentIndex(0);
    // F3 goes to the next copy that is not complete, B, and to its first unmarked question, Q3.
    shortcut("F3");
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("B"));
    EXPECT_EQ(window->Combo_question->currentIndex(), 2) << "on its first question without a mark";
    key(Qt::Key_Down);
    EXPECT_EQ(window->Label_progress->text(), QString::fromUtf8("Copie 4/4 questions · Classe 2/2 copies complètes"));
    // With both copies complete, Shift+F3 finds none and says so.
    shortcut("Shift+F3");
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("Toutes les copies sont complètes.")}));
}

TEST_F(MarkingWindowTest, MarkingQuestionByQuestion)
{
    for (const char* reference : {"C1", "C2", "C3"})
        start_candidate(reference);
    window->Combo_candidat->setCurrentIndex(0);
    // Entry 5 of the candidate menu turns on marking question by question.
    window->menu_candidat.value(5)->setChecked(true);
    QStringList visited;
    const int loads = window->Picture_question->page_loads();
    for (int i = 0; i < 7; ++i) {
        visited << window->Combo_candidat->currentText() + ":" + window->Combo_question->currentText();
        key(Qt::Key_Down); // a zero moves to the next question of the copy; the walk keeps its own
        // Return moves to the next copy at the question of the walk. After C3 the walk starts
        // again at C1 on the next question.
        QTest::keyClick(window->Combo_question, Qt::Key_Return);
    }
    // Seven steps visit three copies on Q1, then on Q2, then C1 on Q3.
    EXPECT_EQ(visited, QStringList({"C1:Q1", "C2:Q1", "C3:Q1", "C1:Q2", "C2:Q2", "C3:Q2", "C1:Q3"}));
    // Q3 is the first question on page 2, so the walk decodes that page once at the seventh step.
    EXPECT_EQ(window->Picture_question->page_loads(), loads + 1) << "page 2 decoded once, then kept from copy to copy";
    EXPECT_EQ(stored("C3", "Q2"), QVariant(0.0f));
    // The seventh Return had already moved on to C2. C2 has zeros on Q1 and Q2, so it shows 2/4.
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("C2"));
    EXPECT_EQ(window->Label_progress->text(), QString::fromUtf8("Copie 2/4 questions · Classe 0/3 copies complètes"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MarkingWindowTest, TheWholeClassListIsAddedOnce)
{
    // The list repeats E1 and holds d123, which is the existing D123 in another case.
    write_bytes(tmp.path() + "/liste.txt", "d123\r\nE1\r\nE2\r\nE1\r\n");
    EXPECT_FALSE(window->class_list().set_file(tmp.path() + "/liste.txt"));
    start_candidate("D123");
    // Entry 6 of the candidate menu adds every reference of the class list as a new candidate.
    window->menu_candidat.value(6)->trigger();
    QStringList references;
    for (int i = 0; i < window->Combo_candidat->count(); ++i)
        references << window->Combo_candidat->itemText(i);
    // Candidates already there and repeated references are added once. The copy shown stays D123,
    // and the new rows have no marks.
    EXPECT_EQ(references, QStringList({"D123", "E1", "E2"})) << "D123 was there, case ignored; E1 once";
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("D123"));
    EXPECT_TRUE(stored("E2", "Q1").isNull());
    // The list file is set back to empty, so later tests start without a class list.
    EXPECT_FALSE(window->class_list().set_file({}));
}

TEST_F(MarkingWindowTest, TextsStayWholeOrCutWithATooltipAndNeverOverlap)
{
    const QString longest = QString::fromUtf8("DE LA TOUR D'AUVERGNE-LAURAGUAIS Marie-Éléonore");
    // The accented references are pasted, since the test library cannot type them key by key.
    const QStringList references{QString::fromUtf8("BÉRANGER Frédérique"), QString::fromUtf8("MARTIN Hélène"), longest};
    for (const QString& reference : references) {
        // Typed keys are ASCII only here: the accented references are pasted.
        when_dialog_opens<Form_saisie_candidat>([reference](Form_saisie_candidat* dialog) {
            dialog->Text_candidat->setText(reference);
            QTest::keyClick(dialog->Text_candidat, Qt::Key_Return);
        });
        window->Command_candidat->click();
    }
    ASSERT_EQ(window->Combo_candidat->count(), 3);
    // Each inner list is one row of the window's controls. No two widgets of the same row may
    // overlap.
    const QList<QList<QWidget*>> lines{
        {window->Label1, window->Label2, window->Label_valeur, window->Label_info_total, window->Label6, window->Label_minor,
         window->Label_time},
        {window->Combo_candidat, window->Combo_question, window->Label_note_question, window->Label_total,
         window->Label_sous_totaux, window->Combo_minoration, window->Command_candidat},
        {window->Label_lastkeys, window->Label_comment, window->Label_progress}};
    // Both widths are checked: 640 is narrower than the fixture's 800.
    for (const int width : {640, 800}) {
        window->resize(width, 420);
        QApplication::processEvents();
        for (const QList<QWidget*>& line : lines)
            for (int i = 0; i < line.size(); ++i)
                for (int j = i + 1; j < line.size(); ++j)
                    EXPECT_FALSE(line[i]->geometry().intersects(line[j]->geometry()))
                        << width << ": " << line[i]->x() << "+" << line[i]->width() << " covers " << line[j]->x();
        const QLabel* progress = window->Label_progress;
        EXPECT_LE(progress->fontMetrics().horizontalAdvance(progress->text()), progress->width()) << width;
        // The progress text fits the label either whole or cut, and when it is cut the full text
        // is in the tooltip.
        EXPECT_TRUE(progress->text() == QString::fromUtf8("Copie 0/4 questions · Classe 0/3 copies complètes")
                    || progress->toolTip() == QString::fromUtf8("Copie 0/4 questions · Classe 0/3 copies complètes"))
            << width << " " << progress->text().toStdString();
        for (int i = 0; i < references.size(); ++i) {
            window->Combo_candidat->setCurrentIndex(i);
            const QString shown = window->Combo_candidat->shown_text();
            // Only the longest reference is cut, ending in an ellipsis with the whole reference as
            // tooltip. The others are shown whole, with no tooltip.
            if (references[i] == longest) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << width << " " << shown.toStdString();
                EXPECT_EQ(window->Combo_candidat->toolTip(), longest) << width;
            } else {
                EXPECT_EQ(shown, references[i]) << width << " the whole reference";
                EXPECT_TRUE(window->Combo_candidat->toolTip().isEmpty()) << width;
            }
        }
    }
}

// The list grows with the window up to its longest reference: whole at 1920 px, however long.
TEST_F(MarkingWindowTest, TheCandidateListGrowsWithTheWindowUpToTheLongestReference)
{
    const QString longest = QString::fromUtf8("DE LA TOUR D'AUVERGNE-LAURAGUAIS Marie-Éléonore");
    for (const QString& reference : {QString::fromUtf8("MARTIN Hélène"), longest}) {
        when_dialog_opens<Form_saisie_candidat>([reference](Form_saisie_candidat* dialog) {
            dialog->Text_candidat->setText(reference);
            QTest::keyClick(dialog->Text_candidat, Qt::Key_Return);
        });
        window->Command_candidat->click();
    }
    // Each width step may only keep or grow the candidate box, never shrink it.
    int previous = 0;
    for (const int width : {800, 1024, 1280, 1920}) {
        window->resize(width, 600);
        QApplication::processEvents();
        EXPECT_GE(window->Combo_candidat->width(), previous) << width;
        previous = window->Combo_candidat->width();
    }
    EXPECT_EQ(window->Combo_candidat->currentText(), longest);
    EXPECT_EQ(window->Combo_candidat->shown_text(), longest) << "whole at 1920 px";
    EXPECT_TRUE(window->Combo_candidat->toolTip().isEmpty());
    // Given up to 10000 pixels, the box takes no more than it wants for the longest reference.
    EXPECT_EQ(window->Combo_candidat->width(), window->Combo_candidat->wanted_width(0, 10000)) << "no wider than it needs";
    EXPECT_FALSE(window->Combo_candidat->geometry().intersects(window->Combo_question->geometry()));
    EXPECT_FALSE(window->Label_sous_totaux->geometry().intersects(window->Combo_minoration->geometry()));
}

TEST_F(MarkingWindowTest, AreasOfAHandEditedBaremeStayWithinBounds)
{
    // The most extreme corners an int32 can store are written into the barême, as a hand edit
    // could.
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Coordinates are clamped to ±2^29. Q1's area becomes (−2^29, −2^29) to (2^29 − 1, 2^29 − 1),
    // inclusive corners.
    constexpr int bound = 1 << 29;
    Bareme bareme;
    bareme.load({
        make_question("Q1", "1", false, tmp.path() + "/page1.jpg", {lo, lo, hi, hi}, {lo, lo, hi, hi}),
        make_question("Q2", "1", false, tmp.path() + "/page1.jpg", {lo, 0, 600, 900}, {lo, 10, 300, hi}),
        make_question("Q3", "1", false, tmp.path() + "/page1.jpg", {600, 450, hi, hi}, {700, 500, hi, lo}),
    });
    const QString path = tmp.path() + "/extreme.brm";
    ASSERT_TRUE(write_bareme_file(bareme, path).ok());
    dialogs.file_answers.push_back(path);
    window->new_correction();
    start_candidate("D123");
    // The expected source for each question. Q2 keeps its own 600 by 900 corner as 599 by 899 in
    // QRect's inclusive form.
    const QRect sources[] = {{QPoint(-bound, -bound), QPoint(bound - 1, bound - 1)},
                             {QPoint(-bound, 0), QPoint(599, 899)},
                             {QPoint(600, 450), QPoint(bound - 1, bound - 1)}};
    for (int q = 0; q < 3; ++q) {
        window->Combo_question->setCurrentIndex(q);
        const QuestionView& view = window->Picture_question->view();
        EXPECT_EQ(view.source, sources[q]) << "Q" << q + 1;
        // The destination stays inside the widget, and each drawn box edge stays within 2^30, so
        // no pixel arithmetic overflows.
        EXPECT_TRUE(window->Picture_question->rect().contains(view.destination)) << "Q" << q + 1;
        for (const int edge : {view.box.left(), view.box.top(), view.box.right(), view.box.bottom()})
            EXPECT_LE(std::abs(edge), 1 << 30) << "Q" << q + 1;
        EXPECT_FALSE(window->Picture_question->grab().isNull());
    }
}

// Each case builds its own window, barême and correction, and moves by Page Down or Page Up from a
// set question.
TEST(MarkingKeys, PageDownAndPageUp)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    save_page(tmp.path() + "/p.jpg", Qt::white);
    // ends lists the questions that close a section. Each move is read as from, key, to.
    const struct {
        int count;
        std::initializer_list<int> ends;
        std::vector<std::tuple<int, Qt::Key, int>> moves; // from, key, to
    } cases[] = {
        {10, {2, 4, 9}, {{0, Qt::Key_PageDown, 3}, {3, Qt::Key_PageDown, 5}, {5, Qt::Key_PageDown, 9},
                         {4, Qt::Key_PageUp, 3}, {3, Qt::Key_PageUp, 0}, {9, Qt::Key_PageUp, 5}}},
        {20, {19}, {{0, Qt::Key_PageDown, 5}, {12, Qt::Key_PageUp, 7}}},
    };
    // With ten questions and sections ending at 2, 4 and 9: Page Down from 0 goes to 3, the next
    // section's start, then to 5, then to the last question, 9. Page Up goes to the start of the
    // section or of the one before. With twenty questions in one section, the keys move by five: 0
    // to 5 and 12 to 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QVector<BaremeQuestion> questions;
        // Names are zero-padded to two digits, Q00 to Q19, so they also sort in order.
        for (int i = 0; i < c.count; ++i)
            questions << make_question(QString("Q%1").arg(i, 2, 10, QChar('0')), "1", std::count(c.ends.begin(), c.ends.end(), i) > 0,
                                       tmp.path() + "/p.jpg");
        Bareme bareme;
        bareme.load(questions);
        const QString brm = tmp.path() + QString("/b%1.brm").arg(c.count);
        ASSERT_TRUE(write_bareme_file(bareme, brm).ok());
        Settings settings;
        ServerPasswords passwords;
        Form_correction window(settings, passwords);
        window.show();
        dialogs.file_answers.push_back(brm);
        window.new_correction();
        type_reference("D1");
        window.Command_candidat->click();
        for (const auto& [from, key, to] : c.moves) {
            window.Combo_question->setCurrentIndex(from);
            QTest::keyClick(window.Combo_question, key);
            EXPECT_EQ(window.Combo_question->currentIndex(), to) << "from " << from;
        }
    }
}

// The marks 2, not marked, 1.5 and no penalty for D123 on questions 1a, 1b and 2.
TEST(Export, TheSampleCopyByteForByte)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // The French locale gives the exported mark 1.5 a decimal comma.
    LocaleScope french(QLocale::French);
    save_page(tmp.path() + "/p.jpg", Qt::white);
    Bareme bareme;
    bareme.load({make_question("1a", "2", false, tmp.path() + "/p.jpg"), make_question("1b", "1", false, tmp.path() + "/p.jpg"),
                 make_question("2", "2/4", false, tmp.path() + "/p.jpg")});
    ASSERT_TRUE(write_bareme_file(bareme, tmp.path() + "/devoir.brm").ok());
    Settings settings;
    ServerPasswords passwords;
    Form_correction window(settings, passwords);
    window.show();
    dialogs.file_answers.push_back(tmp.path() + "/devoir.brm");
    window.new_correction();
    type_reference("D123");
    window.Command_candidat->click();
    // Up gives 1a its mark 2, Right leaves 1b empty, and the popup's row 1 gives 1.5 for "2/4".
    QTest::keyClick(window.Combo_question, Qt::Key_Up);
    QTest::keyClick(window.Combo_question, Qt::Key_Right);
    when_dialog_opens<Form_multiscore>([](Form_multiscore* popup) {
        popup->List_scores->setCurrentRow(1);
        QTest::keyClick(popup->List_scores, Qt::Key_Right);
    });
    QTest::keyClick(window.Combo_question, Qt::Key_Up);
    dialogs.file_answers.push_back(tmp.path() + "/devoir.txt");
    window.menu_fichier[1]->trigger();
    // The file is compared byte for byte: an empty field for 1b, and a penalty of 0.
    EXPECT_EQ(file_bytes(tmp.path() + "/devoir.txt"), QByteArray("Num\xE9ro;1a;1b;2;Minoration\r\nD123; 2 ; ; 1,5 ; 0 \r\n"));
}

TEST(QuestionPicture, DestinationAndInvertedOutline)
{
    QTemporaryDir tmp;
    save_page(tmp.path() + "/p.jpg", Qt::white, {1200, 400});
    QuestionPicture picture;
    // The page is 1200 × 400 and the area 1000 × 100. Fitting the 500-pixel width halves it to 500
    // × 50, centred in 200: y = (200 − 50) / 2 = 75.
    picture.resize(500, 200);
    picture.show_question(make_question("1", "1", false, tmp.path() + "/p.jpg", {0, 0, 1000, 100}, {100, 20, 300, 60}), true);
    EXPECT_EQ(picture.view().destination, QRect(0, 75, 500, 50));

    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    const QImage before = image.copy();
    {
        QPainter painter(&image);
        // The outline inverts the pixels it covers. Drawing it twice gives back the original
        // image, as the check below shows.
        draw_inverted_box(painter, QRect(10, 10, 50, 40));
    }
    EXPECT_NE(image, before);
    {
        QPainter painter(&image);
        draw_inverted_box(painter, QRect(10, 10, 50, 40));
    }
    EXPECT_EQ(image, before) << "a second drawing erases the outline";
}

TEST(QuestionPicture, APageThatMovedIsFoundBesideTheCorrection)
{
    QTemporaryDir tmp;
    save_page(tmp.path() + "/page1.jpg", Qt::white);
    QuestionPicture picture;
    picture.resize(300, 200);
    // When a page's path is gone, the widget looks for the same file name in this folder.
    picture.set_fallback_dir(tmp.path());
    picture.show_question(make_question("1", "1", false, "/ancien/disque/page1.jpg", {0, 0, 100, 100}), true);
    EXPECT_FALSE(picture.page_missing());
    // page9.jpg exists neither at its path nor in the fallback folder, so the page is reported
    // missing.
    picture.show_question(make_question("2", "1", false, "/ancien/disque/page9.jpg", {0, 0, 100, 100}), true);
    EXPECT_TRUE(picture.page_missing());
}

TEST(CandidateListChooser, AChosenFileIsTakenAsItsTxtSibling)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    write_bytes(tmp.path() + "/liste.txt", "A\r\n");
    CandidateList list;
    Form_liste_candidats chooser(list, tmp.path());
    // Choosing liste.csv selects its .txt sibling, which exists.
    dialogs.file_answers.push_back(tmp.path() + "/liste.csv");
    chooser.Command_parcourir->click();
    EXPECT_EQ(dialogs.file_requests[0].initial_dir, tmp.path()) << "the base folder it was given";
    EXPECT_EQ(chooser.Text_fichier->text(), tmp.path() + "/liste.txt");
    dialogs.file_answers.push_back(tmp.path() + "/autre.csv");
    chooser.Command_parcourir->click();
    // autre.txt does not exist: the chooser says so and keeps the file chosen before.
    EXPECT_EQ(dialogs.texts(), QStringList({"Le fichier : \r\n" + tmp.path() + "/autre.txt\r\nest introuvable !"}));
    EXPECT_EQ(chooser.Text_fichier->text(), tmp.path() + "/liste.txt");
    // Ok gives the list its file, and the references are read from it.
    chooser.Command_Ok->click();
    EXPECT_EQ(list.file(), tmp.path() + "/liste.txt");
    EXPECT_EQ(list.references(), QStringList({"A"}));
    EXPECT_FALSE(list.set_file({}));
}

TEST(CandidateDialog, PrefixSearchAndTheAbsentReferenceQuestion)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // Spaces around a reference are trimmed and a blank line is skipped, so the list holds D123
    // and a001.
    write_bytes(tmp.path() + "/liste.txt", "  D123  \r\n\r\na001\r\n");
    write_setting(SettingKey::CandidateListFile, tmp.path() + "/liste.txt");
    CandidateList list;
    const AppSettings settings;
    Form_saisie_candidat dialog(list, settings);
    // The list shown is sorted, so a001 comes before D123 even though the file has it second.
    EXPECT_EQ(dialog.List_candidats->item(0)->text(), QString("a001")) << "the list is sorted";

    QString result = "unset";
    // ask runs its own loop, so a zero timer is where the test can type into the open dialog.
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(dialog.Text_candidat, "d1");
        // "d1" selects D123 by prefix, ignoring case. The typed text is not replaced.
        EXPECT_EQ(dialog.List_candidats->currentItem()->text(), QString("D123"));
        EXPECT_EQ(dialog.Text_candidat->text(), QString("d1"));
        // d1 is not in the list. No to the "add this candidate?" question keeps the dialog open.
        dialogs.answers.push_back(UserDialogs::Answer::No);
        dialog.Command_ok->click();
        EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog open";
        dialog.Text_candidat->clear();
        // An empty reference disables Ok.
        EXPECT_FALSE(dialog.Command_ok->isEnabled());
        QTest::keyClicks(dialog.Text_candidat, "D123");
        dialog.Command_ok->click();
    });
    result = dialog.ask(QString::fromUtf8("Entrée d'un nouveau candidat"));
    EXPECT_EQ(result, QString("D123"));
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("référence absente de la liste. Ajoute-t-on ce candidat ?")}));

    // Esc closes the dialog, and ask returns an empty string.
    QTimer::singleShot(0, [&] { QTest::keyClick(dialog.Text_candidat, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ask("Renommer le candidat courant"), QString()) << "Esc cancels";
    // The setting is cleared, so no other test finds this list file.
    write_setting(SettingKey::CandidateListFile, {});
}

// The predefined list as a French reader sorts names; the file keeps its own order.
TEST(CandidateDialog, TheListIsInFrenchOrder)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    // Windows-1252: 0x8C is Œ, 0xC9 É, 0xE9 é.
    write_bytes(tmp.path() + "/liste.txt", "Zidane Yanis\r\n\x8Cuvray L\xE9" "a\r\n\xC9" "brard No\xE9mie\r\ndupont\r\nDurand\r\n");
    write_setting(SettingKey::CandidateListFile, tmp.path() + "/liste.txt");
    CandidateList list;
    const AppSettings settings;
    Form_saisie_candidat dialog(list, settings);
    QStringList shown;
    for (int i = 0; i < dialog.List_candidats->count(); ++i)
        shown << dialog.List_candidats->item(i)->text();
    // The sort ignores case, reads É as E and Œ as OE, as a French reader sorts names.
    EXPECT_EQ(shown, QStringList({"dupont", "Durand", "Ébrard Noémie", "Œuvray Léa", "Zidane Yanis"}));
    // The list itself keeps the file's order, with Zidane first.
    EXPECT_EQ(list.references().first(), QString("Zidane Yanis"));
    write_setting(SettingKey::CandidateListFile, {});
}

TEST(CandidateDialog, TheListButtonKeepsTheTypedReference)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    write_bytes(tmp.path() + "/liste.txt", "D123\r\nzebre\r\n");
    write_setting(SettingKey::CandidateListFile, tmp.path() + "/liste.txt");
    CandidateList list;
    const AppSettings settings;
    Form_saisie_candidat dialog(list, settings);
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(dialog.Text_candidat, "zeb");
        // The chooser is cancelled as soon as it opens. The reference typed before opening it must
        // still be there afterwards.
        when_dialog_opens<Form_liste_candidats>([](Form_liste_candidats* chooser) { chooser->Command_Annuler->click(); });
        dialog.Command_options->click();
        EXPECT_EQ(dialog.Text_candidat->text(), QString("zeb"));
        dialog.Command_annul->click();
    });
    (void)dialog.ask(QString::fromUtf8("Entrée d'un nouveau candidat"));
    write_setting(SettingKey::CandidateListFile, {});
}

// A dialog that closes hands the keyboard back to the marking window: the marking keys go on
// without a click, whichever way the candidate's reference was given.
TEST_F(MarkingWindowTest, TheKeyboardComesBackAfterTheAbsentReferenceQuestion)
{
    // The class list holds D123 and E456, so Z9 is absent from it.
    write_bytes(tmp.path() + "/liste.txt", "D123\r\nE456\r\n");
    write_setting(SettingKey::CandidateListFile, tmp.path() + "/liste.txt");
    start_candidate("D123");
    // Yes answers "reference absent from the list, add this candidate?" for Z9.
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    type_reference("Z9");
    // Ctrl+R opens the candidate dialog, and the queued hook types Z9 into it.
    shortcut("Ctrl+R");
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("référence absente de la liste. Ajoute-t-on ce candidat ?")}));
    EXPECT_EQ(window->Combo_candidat->currentText(), QString("Z9"));
    // Activation comes back on its own, without waiting for a click. The wait gives it up to one
    // second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 1000));
    EXPECT_TRUE(window->Combo_question->hasFocus());
    // The key goes to whatever widget has the focus. Up writing Q1's 40 for Z9 shows that the
    // focus was back on the question box.
    if (QWidget* focus = QApplication::focusWidget()) // goes on marking without a click
        QTest::keyClick(focus, Qt::Key_Up);
    EXPECT_EQ(stored("Z9", "Q1"), QVariant(40.0f));

    // Escape closes the candidate dialog, and the keyboard must come back that way as well.
    when_dialog_opens<Form_saisie_candidat>([](Form_saisie_candidat* dialog) { QTest::keyClick(dialog->Text_candidat, Qt::Key_Escape); });
    shortcut("Ctrl+R");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 1000)) << "Escape too";
    EXPECT_TRUE(window->Combo_question->hasFocus());
    write_setting(SettingKey::CandidateListFile, {});
}

// The « Choix » popup of each form of a mark list: every entry in sight at once, the last one
// selected, and → gives that one.
class MarkChoiceWindowTest : public WindowTest {
protected:
    // The test builds its own barême, one question per mark list, and makes choix.mdb from it.
    ServerPasswords passwords;
    Form_correction* window = nullptr;
    QString mdb() const { return tmp.path() + "/choix.mdb"; }
};

TEST_F(MarkChoiceWindowTest, ThePopupShowsEveryEntryAndRightGivesTheLast)
{
    // Each row is a mark list, the entries the popup must show, and the mark that Right writes,
    // which is the last entry.
    const struct {
        const char* list;
        QStringList entries; // as the popup shows them; one entry opens no popup
        float last;
    } rows[] = {
        {"2/4", {" 2", " 1.5", " 1", " .5"}, 0.5f},
        {"0,5;1;2", {" .5", " 1", " 2"}, 2.0f},
        {".5;1", {" .5", " 1"}, 1.0f},
        {"3", {" 3"}, 3.0f},
        {"5/10", {" 5", " 4.5", " 4", " 3.5", " 3", " 2.5", " 2", " 1.5", " 1", " .5"}, 0.5f},
    };
    settings.values().ValMax = 50;
    save_page(tmp.path() + "/page.jpg", Qt::white);
    Bareme bareme;
    QVector<BaremeQuestion> questions;
    // One question per row, named L1 to L5, all on the same page and area.
    for (int q = 0; q < int(std::size(rows)); ++q)
        questions << make_question(QString("L%1").arg(q + 1), rows[q].list, false, tmp.path() + "/page.jpg", {0, 0, 600, 400});
    bareme.load(questions);
    ASSERT_TRUE(write_bareme_file(bareme, tmp.path() + "/choix.brm").ok());
    window = show_window<Form_correction>({800, 600}, settings, passwords);
    dialogs.file_answers.push_back(tmp.path() + "/choix.brm");
    window->new_correction();
    type_reference("A1");
    window->Command_candidat->click();

    for (int q = 0; q < int(std::size(rows)); ++q) {
        SCOPED_TRACE(rows[q].list);
        window->Combo_question->setCurrentIndex(q);
        bool opened = false;
        // A list with a single entry writes it without a popup.
        if (rows[q].entries.size() > 1) {
            when_dialog_opens<Form_multiscore>([&, q](Form_multiscore* popup) {
                opened = true;
                QListWidget* list = popup->List_scores;
                // Lets the list lay out its items before their places are measured.
                QCoreApplication::processEvents(); // the list lays its items out
                QStringList shown;
                for (int i = 0; i < list->count(); ++i) {
                    shown << list->item(i)->text();
                    const QRect place = list->visualItemRect(list->item(i));
                    EXPECT_TRUE(list->viewport()->rect().contains(place)) << "entry " << i << " out of sight";
                }
                EXPECT_EQ(shown, rows[q].entries);
                EXPECT_EQ(list->currentRow(), list->count() - 1);
                EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
                // The popup is centred on the window to within 2 pixels.
                EXPECT_LE((popup->geometry().center() - window->geometry().center()).manhattanLength(), 2)
                    << "centred on its owner";
                QTest::keyClick(list, Qt::Key_Right);
            });
        }
        QTest::keyClick(window->Combo_question, Qt::Key_Up);
        EXPECT_EQ(opened, rows[q].entries.size() > 1);
        // The mark is read through a new connection, so it is what the file holds.
        auto marks = Correction::open(mdb());
        ASSERT_TRUE(marks.ok());
        ASSERT_TRUE((*marks)->select("A1"));
        EXPECT_EQ((*marks)->mark(q), std::optional<float>(rows[q].last));
    }
}

// With no correction open, what works on one is offered disabled, saying why; the way back from
// the whole page stands in the menu beside it.
class NoCorrectionTest : public WindowTest {
protected:
    ServerPasswords passwords;
};

TEST_F(NoCorrectionTest, CommandsNeedingACorrectionAreDisabledWithTheReason)
{
    // The window is shown with no correction open.
    auto* window = show_window<Form_correction>({800, 600}, settings, passwords);
    // Each of these File entries needs a correction, so it is disabled and its tooltip gives the
    // reason.
    for (const int entry : {1, 3, 5, 6, Form_correction::kPrintEntry, Form_correction::kImportEntry,
                            Form_correction::kReturnEntry, Form_correction::kUnrecognisedEntry}) {
        SCOPED_TRACE(window->menu_fichier[entry]->text().toStdString());
        EXPECT_FALSE(window->menu_fichier[entry]->isEnabled());
        EXPECT_EQ(window->menu_fichier[entry]->toolTip(), QString::fromUtf8("Ouvrez ou créez d'abord une correction."));
    }
    // Entries 0, 2 and 4 need no open correction and stay enabled.
    for (const int entry : {0, 2, 4})
        EXPECT_TRUE(window->menu_fichier[entry]->isEnabled()) << window->menu_fichier[entry]->text().toStdString();
    // The menu shows tooltips, so the reason is visible on disabled entries.
    EXPECT_TRUE(window->menu_fichier_menu->toolTipsVisible());

    // Each View entry is read as its text and shortcut: the whole page with Alt+P, and back to the
    // question with Esc.
    QStringList shown;
    for (const QAction* action : window->menu_affichage_menu->actions())
        shown << action->text() + u'|' + action->shortcut().toString();
    EXPECT_EQ(shown, QStringList({"&Page entière|Alt+P", QString::fromUtf8("&Retour à la question|Esc")}));
}

TEST(MarkChoice, ListsTheMarksInOrder)
{
    Form_multiscore popup;
    MarkList marks = empty_mark_list(-1);
    // "2/4" within the bounds 0 to 5 gives 2, 1.5, 1 and .5: 2 split into four steps of .5.
    ASSERT_TRUE(parse_mark_list("2/4", 0, 5, &marks));
    popup.fill_list(marks);
    QStringList items;
    for (int i = 0; i < popup.List_scores->count(); ++i)
        items << popup.List_scores->item(i)->text();
    // Entries are listed from the highest mark down, each with a leading space, and the last one
    // is selected.
    EXPECT_EQ(items, QStringList({" 2", " 1.5", " 1", " .5"}));
    EXPECT_EQ(popup.List_scores->currentRow(), 3);
}

} // namespace
