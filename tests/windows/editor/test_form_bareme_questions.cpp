// Question editing through the window.
#include "editor_fixture.h"

#include <QMenu>

using page::Box;

class QuestionsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        settings.values().ValMin = 0;
        settings.values().ValMax = 10;
        open_image(page("page1.bmp", {1200, 1600}));
    }
};

// Each row is typed as a name and comment with the mark list "1". The row's text must be the only
// message, shown as critical. Nothing may be stored, and the edit must stay marked modified, so a
// refused question is not lost. The rows refuse a space, an accented letter or a double quote in a
// name, an empty name, the reserved name Minoration, and a double quote in a comment.
TEST_F(QuestionsTest, NamesAndCommentsAreCheckedBeforeStoring)
{
    struct Row {
        QString name, comment, message;
    };
    const Row rows[] = {
        {"Q 1", "", "Caractère non autorisé dans le nom de la question !"},
        {"Qé", "", "Caractère non autorisé dans le nom de la question !"},
        {"q\"1", "", "Caractère non autorisé dans le nom de la question !"},
        {"", "", "Fournissez un nom pour la question courante, SVP !"},
        {"Minoration", "", "Nom de question réservé ou déjà utilisé : Minoration"},
        {"q1", "Le \"bon\" résultat", "Caractère non autorisé dans un commentaire : \""},
    };
    for (const Row& row : rows) {
        // Cleared before each row so that texts() holds this row's message alone and the equality
        // below can match it exactly.
        dialogs.messages.clear();
        add_question(row.name, "1", row.comment);
        // ASSERT ends the loop at the first row that fails, and the streamed name tells which row
        // it was.
        ASSERT_EQ(dialogs.texts(), QStringList{row.message}) << row.name.toStdString();
        EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);
        EXPECT_EQ(window->bareme().count(), 0);
        EXPECT_TRUE(window->question_modified());
    }
    dialogs.messages.clear();
    // 12 lies above the ValMax of 10 set by the fixture, so the syntax message carries the 0 to 10
    // range in its second line.
    add_question("q1", "12");
    EXPECT_EQ(dialogs.texts(), QStringList{"Erreur de syntaxe pour les notes, ou valeur non permise : \r\n"
                                           "Les notes doivent être comprises entre 0 et 10"});
    dialogs.messages.clear();
    // A dash and an underscore in the name, a comma decimal in the list and an apostrophe in the
    // comment are all accepted.
    add_question("q-1_a", "0,5;1", "l'unité");
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(window->bareme().count(), 1);
    const BaremeQuestion stored = window->bareme().get(0);
    EXPECT_EQ(stored.Etiquette, "q-1_a");
    EXPECT_EQ(stored.Valeur, "0,5;1");
    EXPECT_EQ(stored.Commentaire, "l'unité");
    // The stored page is the full path of the image opened in SetUp, inside the test's temporary
    // folder.
    EXPECT_EQ(stored.FichierGraphique, tmp.path() + "/page1.bmp");
    EXPECT_FALSE(window->question_modified());
    // The total counts each question at its highest mark: max(0,5 ; 1) = 1.
    EXPECT_EQ(window->Label_total->text(), "1");
    // The name differs from q-1_a only in letter case and is still refused as already used.
    add_question("Q-1_A", "1");
    EXPECT_EQ(dialogs.texts(), QStringList{"Nom de question réservé ou déjà utilisé : Q-1_A"});
}

// The barême file holds the page's path between double quotes, and a mark list never holds 0.
TEST_F(QuestionsTest, WhatTheFileCannotHoldIsRefusedWhenStoring)
{
    add_question("q1", "." + QString(44, u'0') + "2/10"); // 2e-45 in ten parts of 2e-46
    // Each of the ten parts lies inside 0 to 10, yet the list is refused with the same range
    // message as 12.
    EXPECT_EQ(dialogs.texts(), QStringList{"Erreur de syntaxe pour les notes, ou valeur non permise : \r\n"
                                           "Les notes doivent être comprises entre 0 et 10"});
    dialogs.messages.clear();
    // The page's file name holds a double quote. Opening it is allowed; only storing a question on
    // it is refused.
    open_image(page("copie \"A\".bmp", {600, 400}));
    add_question("q1", "1");
    EXPECT_EQ(dialogs.texts(), QStringList{"Caractère non autorisé dans le nom de la page : \""});
    EXPECT_EQ(window->bareme().count(), 0);
    EXPECT_TRUE(window->question_modified());
}

// Questions 1, 2 and 4 are stored first and 3 last. Both the model and the name box must show name
// order, not the order of storing.
TEST_F(QuestionsTest, StoringKeepsNameOrderAndAsksBeforeModifying)
{
    for (const QString name : {"1", "2", "4"})
        add_question(name, "1");
    // Draws the area the next question takes: its left edge x = 100 is stored as xgq. The fourth
    // argument of add_question is what sets FinSection, as checked below.
    drag({100, 100}, {300, 200});
    add_question("3", "2", {}, true);
    EXPECT_EQ(model_names(), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(names(), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(window->bareme().get(2).xgq, 100);
    EXPECT_TRUE(window->bareme().get(2).FinSection);

    // Answers are queued before the call that asks. Here No is given to the "already present,
    // modify?" question.
    dialogs.answers.push_back(UserDialogs::Answer::No);
    add_question("3", "5");
    EXPECT_EQ(dialogs.texts(), QStringList{"Question déjà présente. On modifie ?"});
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Warning);
    EXPECT_EQ(window->bareme().get(2).Valeur, "2") << "No changes nothing";
    EXPECT_TRUE(window->question_modified());

    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    add_question("3", "5");
    EXPECT_EQ(window->bareme().get(2).Valeur, "5");
    EXPECT_EQ(window->bareme().count(), 4);
    // 1 + 1 + 5 + 1 = 8, with question 3 now counted at its new mark 5.
    EXPECT_EQ(window->Label_total->text(), "8");
}

// Sections end at questions 1, 2 and 4, so the subtotals are 4, then 6,5, then 2 + 8 = 10. "2/4"
// counts for 2, its highest mark. The total is 4 + 6,5 + 2 + 8 = 20,5, written with a French
// decimal comma.
TEST_F(QuestionsTest, SubtotalsUnderAFrenchLocale)
{
    add_question("1", "4", {}, true);
    add_question("2", "6,5", {}, true);
    add_question("3", "2/4");
    add_question("4", "8", {}, true);
    EXPECT_EQ(window->Label_ss_totaux->text(), "4 ; 6,5 ; 10 ; ");
    EXPECT_EQ(window->Label_total->text(), "20,5");
}

TEST_F(QuestionsTest, DeletingAQuestion)
{
    for (const QString name : {"1", "2", "3"})
        add_question(name, "1", "commentaire " + name);
    // Ctrl+X deletes even from inside a text box, where it would cut.
    window->activateWindow();
    // The key click below is only routed as a shortcut once the window is really active, so the
    // test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->Text_comment->setFocus();
    // With text selected, Ctrl+X in a line edit would cut. The test checks that the window's
    // delete command takes the key instead.
    window->Text_comment->selectAll();
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    QTest::keyClick(window->Text_comment, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dialogs.texts(), QStringList{"Etes-vous sûr de vouloir retirer cette question ?"});
    EXPECT_EQ(model_names(), QStringList({"1", "2"}));
    EXPECT_EQ(names(), QStringList({"1", "2"}));
    // Deleting the last question shows the one before it, with that question's own comment.
    EXPECT_EQ(window->Combo_question->currentText(), "2") << "the question before is shown";
    EXPECT_EQ(window->Text_comment->text(), "commentaire 2");

    // setCurrentIndex does not emit activated, so the test emits it by hand to act as a user's
    // choice from the list.
    window->Combo_question->setCurrentIndex(0);
    emit window->Combo_question->activated(0);
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    // Entry 0 of the question menu is the delete command: with Yes queued it removes the current
    // question, "1".
    window->menu_question[0]->trigger();
    EXPECT_EQ(model_names(), QStringList({"2"}));
    // After the first question is deleted there is none before it: the name box is emptied but the
    // comment of the deleted question stays.
    EXPECT_EQ(window->Combo_question->currentText(), "") << "the first: the name only is emptied";
    EXPECT_EQ(window->Text_comment->text(), "commentaire 1");
    EXPECT_EQ(window->Label_total->text(), "1");

    dialogs.messages.clear();
    // The name box is now empty, so no question matches and the delete command reports it without
    // asking.
    window->menu_question[0]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Question non trouvée."});
}

TEST_F(QuestionsTest, EnterMovesThroughTheFields)
{
    type(window->Combo_question->lineEdit(), "1");
    // Enter in the name box goes on to the marks box.
    QTest::keyClick(window->Combo_question->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(window->Text_bareme->hasFocus());
    type(window->Text_bareme, "2");
    type(window->Text_comment, "voir figure");
    window->Text_bareme->setFocus();
    // A comment is present, so Enter in the marks box selects the comment instead of storing.
    // Nothing is stored until Enter in the comment box.
    QTest::keyClick(window->Text_bareme, Qt::Key_Return);
    EXPECT_TRUE(window->Text_comment->hasFocus()) << "a comment is there: go to it";
    EXPECT_EQ(window->Text_comment->selectedText(), "voir figure");
    EXPECT_EQ(window->bareme().count(), 0);
    QTest::keyClick(window->Text_comment, Qt::Key_Return);
    EXPECT_EQ(window->bareme().count(), 1);

    type(window->Combo_question->lineEdit(), "2");
    // With the comment emptied, Enter in the marks box stores at once and asks nothing.
    type(window->Text_comment, "");
    type(window->Text_bareme, "3");
    QTest::keyClick(window->Text_bareme, Qt::Key_Return);
    EXPECT_EQ(window->bareme().count(), 2) << "no comment: Enter stores";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(QuestionsTest, CtrlArrowsWalkThroughTheQuestions)
{
    for (const QString name : {"a", "b", "c"})
        add_question(name, "1", "sur " + name);
    window->Combo_question->setCurrentIndex(0);
    emit window->Combo_question->activated(0);
    window->Text_bareme->setFocus();
    // Ctrl+Down and Ctrl+Shift+Down both move to the next question, and the marks box keeps the
    // focus.
    QTest::keyClick(window->Text_bareme, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(window->Combo_question->currentText(), "b");
    QTest::keyClick(window->Text_bareme, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->Combo_question->currentText(), "c");
    EXPECT_TRUE(window->Text_bareme->hasFocus());

    // On the last one, an unstored edit stays.
    type(window->Text_comment, "changé");
    // On the last question there is no next one. The window still asks to save the edit, and No
    // leaves it in the comment box.
    dialogs.answers.push_back(UserDialogs::Answer::No);
    QTest::keyClick(window->Text_comment, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(dialogs.texts(), QStringList{"La question courante a été modifiée. Sauvergarder les modifications ?"});
    EXPECT_EQ(window->Text_comment->text(), "changé");

    // Two Yes answers: one to save the changed comment, one to the "already present, modify?"
    // question that storing a known name raises. Ctrl+Alt+Up then moves back to b.
    dialogs.answers = {UserDialogs::Answer::Yes, UserDialogs::Answer::Yes};
    QTest::keyClick(window->Text_comment, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window->bareme().get(2).Commentaire, "changé") << "stored before moving";
    EXPECT_EQ(window->Combo_question->currentText(), "b");
    EXPECT_EQ(window->Text_comment->text(), "sur b");
    EXPECT_FALSE(window->question_modified());
}

TEST_F(QuestionsTest, OpeningTheListOffersToStore)
{
    add_question("a", "1");
    type(window->Text_bareme, "2");
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    // Opening the list's popup with an unstored edit raises the same two questions as moving, in
    // the order checked below.
    window->Combo_question->showPopup();
    window->Combo_question->hidePopup();
    EXPECT_EQ(dialogs.texts(), QStringList({"La question courante a été modifiée. Sauvergarder les modifications ?",
                                            "Question déjà présente. On modifie ?"}));
    EXPECT_EQ(window->bareme().get(0).Valeur, "2");
}

TEST_F(QuestionsTest, ShowingAQuestionBringsItsAreaIntoView)
{
    open_image(page("page2.bmp"));
    // Unchecked so that the first question is stored with a single rectangle.
    window->Check_marker->setChecked(false);
    add_question("a", "1");
    open_image(page("page3.bmp", {3000, 1000}));
    // An area on the far right of the wide page, drawn after scrolling there.
    window->HScroll1->setValue(window->HScroll1->maximum());
    // The drag is made after scrolling to the right, so the area is stored in page coordinates,
    // not screen ones.
    drag({100, 100}, {400, 300});
    const Box area = window->question_area();
    add_question("b", "1");
    // The view goes back to the left, so showing b must scroll again to reach its area.
    window->HScroll1->setValue(0);

    window->Combo_question->setCurrentIndex(0);
    emit window->Combo_question->activated(0);
    EXPECT_EQ(window->image_file(), tmp.path() + "/page2.bmp");
    window->Combo_question->setCurrentIndex(1);
    emit window->Combo_question->activated(1);
    EXPECT_EQ(window->image_file(), tmp.path() + "/page3.bmp");
    EXPECT_EQ(window->question_area(), area);
    // Showing b scrolls its area into view: the selection frame's right edge lands 4 pixels inside
    // the frame's inner width.
    EXPECT_EQ(window->sel_frame().right, window->Picture_frame->inner_width() - 4);
}

TEST_F(QuestionsTest, AQuestionWhosePageIsMissingKeepsItsPage)
{
    const QString other = page("page2.bmp");
    open_image(other);
    add_question("a", "1");
    // The page file is removed only after a was stored with it.
    QFile::remove(other);
    open_image(page("page3.bmp"));
    add_question("b", "1");
    dialogs.messages.clear();
    window->Combo_question->setCurrentIndex(0);
    emit window->Combo_question->activated(0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Showing a tries to load its page and reports the missing path. The window still switches to
    // a.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("problème à l'ouverture du fichier : " + other));
    EXPECT_EQ(window->Combo_question->currentText(), "a");
    dialogs.answers.push_back(UserDialogs::Answer::Yes);
    type(window->Text_bareme, "3");
    // With Yes queued for the "modify?" question, the click stores a's new mark but keeps a's own
    // page path, not page3 which is on screen.
    QTest::mouseClick(window->Command_ajouter_question, Qt::LeftButton);
    EXPECT_EQ(window->bareme().get(0).FichierGraphique, other) << "the stored page, not the one shown";
}

// A question's rectangles stay its own: the next question typed starts without them, and cannot
// be added until its own rectangle is drawn; typing back a stored question's name shows its own.
TEST_F(QuestionsTest, ANewQuestionNeverTakesThePreviousQuestionsRectangles)
{
    drag({100, 100}, {300, 200});
    // Checking the marker makes the next drag draw the sub-question rectangle; this one lies
    // inside the question area, at y = 150.
    window->Check_marker->click();
    drag({120, 150}, {200, 190});
    add_question("Xa", "1");
    ASSERT_EQ(window->bareme().count(), 1);
    const BaremeQuestion xa = window->bareme().get(0);
    ASSERT_EQ(xa.yhq, 100);
    ASSERT_EQ(xa.yhsq, 150);

    // Typing a new name drops the shown rectangles and the marker, as the two checks below show.
    type(window->Combo_question->lineEdit(), "Xb");
    EXPECT_FALSE(window->Check_marker->isChecked()) << "no sub-question box yet";
    EXPECT_EQ(window->sel_frame().left, -1) << "no rectangle shown";
    dialogs.messages.clear();
    // The add button refuses a new question that has no rectangle drawn for it.
    QTest::mouseClick(window->Command_ajouter_question, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Tracez sur la page le rectangle de cette nouvelle question, SVP !"});
    EXPECT_EQ(window->bareme().count(), 1) << "nothing stored without a rectangle of its own";

    // Lower on the page, outside Xa's rectangle: a new rectangle, not a refused press.
    const int beeps = window->beeps();
    // This drag lies outside Xa's rectangle. The beep counter stays the same, so the drag was
    // taken as a new rectangle.
    drag({100, 400}, {300, 500});
    EXPECT_EQ(window->beeps(), beeps);
    dialogs.messages.clear();
    QTest::mouseClick(window->Command_ajouter_question, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    ASSERT_EQ(window->bareme().count(), 2);
    const BaremeQuestion xb = window->bareme().get(1);
    EXPECT_EQ(xb.Etiquette, "Xb");
    // Xb's area is exactly the drag, and xgsq = -1 marks that it has no sub-question rectangle.
    EXPECT_EQ((Box{xb.xgq, xb.yhq, xb.xdq, xb.ybq}), (Box{100, 400, 300, 500}));
    EXPECT_EQ(xb.xgsq, -1);

    // Typed again, Xa's own rectangles come back with its name.
    type(window->Combo_question->lineEdit(), "Xa");
    // Typing an existing name brings back both of its stored rectangles and checks the marker
    // again.
    EXPECT_EQ(window->question_area(), (Box{xa.xgq, xa.yhq, xa.xdq, xa.ybq}));
    EXPECT_EQ(window->sub_area(), (Box{xa.xgsq, xa.yhsq, xa.xdsq, xa.ybsq}));
    EXPECT_TRUE(window->Check_marker->isChecked());
    // The name box lets go of the focus before the window goes, as closing it would.
    window->Text_bareme->setFocus();
}
