// The marking window and the analysis window on one correction file, as a teacher may have them
// side by side (or in two copies of the program): each shows what the other writes, and neither
// writes over a value it has not shown.
#include "windows/marking/form_correction.h"
#include "windows/analysis/form_exploit.h"
#include "store/server/server_passwords.h"

#include "store/sqlite/correction_database.h"
#include "correction_fixture.h"
#include "no_mark.h"
#include "analysis/raw_marks_model.h"
#include "fixtures.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class TwoWindows : public WindowTest {
protected:
    ServerPasswords passwords;
    Form_correction* marking = nullptr;
    Form_exploit* analysis = nullptr;

    QString path() const { return tmp.path() + "/classe.mdb"; }

    void SetUp() override
    {
        settings.values().ValMax = 50;
        settings.values().MinoMax = 25;
        Bareme bareme;
        bareme.load({make_question("Q1", "40"), make_question("Q2", "7", true)});
        // D1 marked and seen before; D2 never shown yet (no penalty).
        ASSERT_TRUE(write_correction(path(), bareme, {{"D1", {40, 7}, 0}, {"D2", {30, 5}, kNone},
                                                      {"D3", {1, 1}, 0}, {"D4", {2, 2}, 0}}).ok());
        analysis = show_window<Form_exploit>({900, 600}, settings, passwords);
        dialogs.file_answers.push_back(path());
        analysis->Command_open->click();
        marking = show_window<Form_correction>({800, 600}, settings, passwords);
        marking->open_correction(path());
        ASSERT_EQ(marking->Combo_candidat->currentText(), QString("D1"));
        dialogs.messages.clear();
    }

    // An edit of the analysis grid, as typed and committed there.
    bool grid_edit(int row, int field, const QString& text)
    {
        return analysis->notes_model->setData(analysis->notes_model->index(row, field), text);
    }
    QString grid(int row, int field) const
    {
        return analysis->notes_model->data(analysis->notes_model->index(row, field)).toString();
    }

    // Lets both windows run until `done` holds, at most `ms`; how long it took, or -1.
    qint64 wait_until(const std::function<bool()>& done, int ms = 1000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return -1;
            QTest::qWait(10);
        }
        return clock.elapsed();
    }

    QVariant stored(const QString& reference, const QString& field)
    {
        auto db = open_correction_db(path());
        EXPECT_TRUE(db.ok());
        Recordset rows = std::move(Recordset::open(**db, kCandidatsTable)).value();
        EXPECT_TRUE(rows.FindFirst(kNumeroField, reference).ok());
        return rows.field(field);
    }

    void key(Qt::Key k) { QTest::keyClick(marking->Combo_question, k); }
};

TEST_F(TwoWindows, EachShowsWhatTheOtherWritesWithinASecond)
{
    ASSERT_TRUE(grid_edit(0, 2, "3"));
    EXPECT_GE(wait_until([&] { return marking->Label_total->text() == "43"; }), 0) << "the marking window's total";
    EXPECT_EQ(marking->Label_sous_totaux->text(), QString("43 ; "));

    key(Qt::Key_Down); // Q1 of D1: 0
    EXPECT_EQ(stored("D1", "Q1"), QVariant(0.0f));
    EXPECT_GE(wait_until([&] { return grid(0, 1) == "0"; }), 0) << "the analysis grid's cell";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TwoWindows, AMarkTypedOverAValueChangedElsewhereIsRefused)
{
    ASSERT_TRUE(grid_edit(0, 1, "35"));
    // The marking window types before it has looked at the file again.
    key(Qt::Key_Down);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains("D1, question Q1 : la valeur a été changée ailleurs (trouvée : 35 ; non écrite : 0)."))
        << dialogs.texts()[0].toStdString();
    EXPECT_EQ(stored("D1", "Q1"), QVariant(35.0f)) << "the file keeps the first mark";
    EXPECT_EQ(marking->Label_note_question->text(), QString("35")) << "the window shows the value found";
}

TEST_F(TwoWindows, UndoOverAMarkChangedElsewhereIsRefusedAndReported)
{
    key(Qt::Key_Down); // Q1 = 0
    ASSERT_GE(wait_until([&] { return grid(0, 1) == "0"; }), 0);
    ASSERT_TRUE(grid_edit(0, 1, "1,5"));
    QApplication::setActiveWindow(marking);
    marking->Combo_question->setFocus();
    QTest::keySequence(marking->Combo_question, QKeySequence(QStringLiteral("Ctrl+Z")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains("trouvée : 1,5 ; non écrite : 40")) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(stored("D1", "Q1"), QVariant(1.5f)) << "1,5 is not lost";
}

TEST_F(TwoWindows, APenaltySetInTheGridSurvivesTheFirstDisplay)
{
    ASSERT_TRUE(grid_edit(1, 3, "2"));
    // The marking window still holds D2 without a penalty: showing it writes none over the 2.
    marking->Combo_candidat->setCurrentIndex(1);
    EXPECT_EQ(stored("D2", "Minoration"), QVariant(2.0f));
    EXPECT_EQ(marking->Combo_minoration->currentText(), QString("2"));
    EXPECT_EQ(marking->Label_total->text(), QString("33"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TwoWindows, ACandidateAddedByTheMarkingWindowAppearsInTheGrid)
{
    QTimer::singleShot(0, [] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            QTest::keyClicks(dialog->focusWidget(), "D5");
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        }
    });
    marking->Command_candidat->click();
    ASSERT_EQ(marking->Combo_candidat->currentText(), QString("D5"));
    EXPECT_GE(wait_until([&] { return analysis->notes_model->rowCount() == 5; }), 0);
    EXPECT_EQ(grid(4, 0), QString("D5"));
    EXPECT_EQ(grid(4, 3), QString("0")) << "its first display's penalty";
}

} // namespace
