// Two marking windows on one correction file, as two copies of the program on a shared folder:
// a copy deleted in one while the other shows it, a mark given in one just before a key in the
// other, and the window whose mark was replaced.
#include "windows/marking/form_correction.h"
#include "store/server/server_passwords.h"

#include "store/sqlite/correction_database.h"
#include "windows/marking/question_picture.h"
#include "fixtures.h"
#include "util/paths.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kEbrard = QString::fromUtf8("Ébrard Noémie");
const QString kZidane = QStringLiteral("Zidane Yanis");

// The colour of a label's background, inside its frame.
QColor background(QLabel* label) { return label->grab().toImage().pixelColor(3, 3); }

class ColleaguesOnAFile : public WindowTest {
protected:
    ServerPasswords passwords; // the process's, shared by its two windows, as the settings are
    Form_correction* first = nullptr;
    Form_correction* second = nullptr;

    QString path() const { return tmp.path() + "/devoir.mdb"; }

    void SetUp() override
    {
        settings.values().ValMax = 50;
        QImage page(800, 600, QImage::Format_RGB32);
        page.fill(Qt::yellow);
        ASSERT_TRUE(page.save(tmp.path() + "/page.bmp", "BMP"));
        const QString image = tmp.path() + "/page.bmp";
        Bareme bareme;
        bareme.load({make_question("1a", "2", false, image, {0, 0, 800, 300}), make_question("1b", "1", false, image, {0, 300, 800, 600}),
                     make_question("2", "3", true, image, {0, 0, 800, 600}), make_question("4", "1", false, image, {0, 0, 400, 600})});
        ASSERT_TRUE(create_correction_db(bareme, path()).ok());
        {
            auto correction = std::move(Correction::open(path())).value();
            ASSERT_TRUE(correction->add_candidates({kEbrard, kZidane}).ok());
        }
        first = open_window();
        second = open_window();
        dialogs.messages.clear();
    }

    Form_correction* open_window()
    {
        auto* window = show_window<Form_correction>({800, 600}, settings, passwords);
        window->open_correction(path());
        EXPECT_EQ(window->Combo_candidat->currentText(), kEbrard);
        return window;
    }

    static void key(Form_correction& window, Qt::Key k) { QTest::keyClick(window.Combo_question, k); }

    // The file as a fresh opening reads it.
    std::optional<float> stored(const QString& reference, int question)
    {
        auto fresh = std::move(Correction::open(path())).value();
        return fresh->select(reference) ? fresh->mark(question) : std::nullopt;
    }

    void delete_in_first(const QString& reference)
    {
        first->Combo_candidat->setCurrentIndex(first->Combo_candidat->findText(reference));
        dialogs.answers.push_back(UserDialogs::Answer::Yes);
        first->menu_candidat[0]->trigger();
        ASSERT_EQ(dialogs.messages.size(), 1u); // the question asked
        dialogs.messages.clear();
    }
};

TEST_F(ColleaguesOnAFile, ACopyDeletedInTheOtherWindowIsSaidAndNoOtherCopyTakesItsPlace)
{
    for (int i = 0; i < 3; ++i)
        key(*second, Qt::Key_Right); // on Ébrard Noémie's question 4
    ASSERT_EQ(second->Combo_question->currentText(), "4");
    delete_in_first(kEbrard);

    const QString said = "La copie " + kEbrard + " a été supprimée par " + login_name() + ".";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 2000));
    EXPECT_EQ(dialogs.texts(), QStringList{said});
    EXPECT_EQ(dialogs.messages[0].title, "Attention");
    EXPECT_EQ(second->Combo_candidat->count(), 1);
    EXPECT_EQ(second->Combo_candidat->currentIndex(), -1);
    EXPECT_EQ(second->Label_comment->text(), said);
    EXPECT_EQ(second->Label_note_question->text(), "");
    EXPECT_EQ(second->Label_total->text(), "");
    EXPECT_NE(second->Picture_question->grab().toImage().pixelColor(400, 150), QColor(Qt::yellow)) << "no question of another copy";

    // No key marks or moves until the teacher chooses a copy.
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Right, Qt::Key_PageUp})
        key(*second, k);
    QTest::qWait(600); // the other window's looks meanwhile
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(second->Combo_question->currentText(), "4");
    EXPECT_EQ(second->Combo_candidat->currentIndex(), -1);
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(stored(kZidane, q), std::nullopt) << q;

    second->Combo_candidat->setCurrentIndex(0);
    EXPECT_EQ(second->Combo_question->currentText(), "1a");
    EXPECT_EQ(second->Picture_question->grab().toImage().pixelColor(400, 150), QColor(Qt::yellow));
    EXPECT_EQ(second->Label_comment->text(), "");
    key(*second, Qt::Key_Down);
    EXPECT_EQ(stored(kZidane, 0), 0.0f);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The key comes before the window has read the deletion: the file refuses it, and the window
// says which copy went, and that nothing was written.
TEST_F(ColleaguesOnAFile, AMarkTypedOnACopyDeletedMeanwhileIsRefusedNeverRedirected)
{
    delete_in_first(kEbrard);
    key(*second, Qt::Key_Up);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], "La copie " + kEbrard + " a été supprimée par " + login_name() + ".\r\nRien n'a été écrit.");
    EXPECT_EQ(second->Combo_candidat->currentIndex(), -1);
    key(*second, Qt::Key_Up);
    QTest::qWait(600);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "said once";
    EXPECT_EQ(stored(kZidane, 0), std::nullopt);
    EXPECT_EQ(stored(kZidane, 1), std::nullopt);
}

TEST_F(ColleaguesOnAFile, AMarkArrivingJustBeforeAKeyIsNotOverwrittenAndTheReplacedWindowShowsTheNewOne)
{
    const QColor plain_note = background(second->Label_note_question);
    const QColor plain_keys = background(first->Label_lastkeys);
    key(*first, Qt::Key_Up); // 2 on 1a, then 1b
    ASSERT_EQ(first->Label_lastkeys->text(), "[2]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->Label_note_question->text() == "2"; }, 2000));
    EXPECT_NE(background(second->Label_note_question), plain_note) << "tinted: a colleague changed it";
    EXPECT_EQ(second->Label_note_question->toolTip(), "Note changée par un collègue");

    key(*second, Qt::Key_Down); // typed before the 2 could be seen
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], "Impossible d'enregistrer dans la correction : " + path()
                                      + "\r\nÉbrard Noémie, question 1a : la valeur a été changée ailleurs (trouvée : 2 ; non écrite : 0). (3197)");
    EXPECT_EQ(stored(kEbrard, 0), 2.0f);
    EXPECT_EQ(second->Combo_question->currentText(), "1a");
    EXPECT_EQ(second->Label_note_question->text(), "2");
    EXPECT_EQ(first->Label_lastkeys->text(), "[2]");

    // Seen for a second: the teacher may give another mark over it.
    QTest::qWait(1100);
    key(*second, Qt::Key_Down);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(stored(kEbrard, 0), 0.0f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->Label_lastkeys->text() == "[0]"; }, 2000)) << first->Label_lastkeys->text().toStdString();
    EXPECT_NE(background(first->Label_lastkeys), plain_keys);
    key(*first, Qt::Key_Left);
    EXPECT_EQ(first->Label_note_question->text(), "0");
    EXPECT_NE(background(first->Label_note_question), plain_note);

    // The tints last three seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return background(first->Label_lastkeys) == plain_keys; }, 4000));
    EXPECT_EQ(background(first->Label_note_question), plain_note);
    EXPECT_EQ(first->Label_note_question->toolTip(), "");
}

} // namespace
