// The windows with exams on a server: publishing the open correction, opening an exam from the
// server's list, the password dialog, the .mdb snapshot, a server down.
#include "service_fixture.h"

#include "correction/db/correction_database.h"
#include "correction/forms/form_correction.h"
#include "exploit/form_exploit.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "scripted_dialogs.h"
#include "test_env.h"
#include "settings/settings.h"
#include "store/server/server_store.h"
#include "ui/server/server_dialog.h"
#include "ui/server/take_questions_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Runs `act` on a dialog of that class once it is shown modally, while the returned watch lives
// (a dialog that is not asked for, a password already known, leaves nothing behind).
template <class Dialog>
[[nodiscard]] std::unique_ptr<QTimer> when_opens(std::function<void(Dialog*)> act)
{
    // The caller owns the timer. Destroying the returned pointer stops the polling, so an action
    // whose dialog never opened does not stay pending.
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    // A modal dialog's exec blocks the call that opened it, so the action has to run from a timer
    // inside that dialog's event loop. The timer stops before `act` so the action runs at most
    // once, even while its clicks process events.
    QObject::connect(watch, &QTimer::timeout, [watch, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            watch->stop();
            act(dialog);
        }
    });
    // Polls every 10 ms until a matching modal widget is active.
    watch->start(10);
    return timer;
}

[[nodiscard]] std::unique_ptr<QTimer> when_server_dialog_opens(std::function<void(ServerDialog*)> act)
{
    return when_opens<ServerDialog>(std::move(act));
}

// Fills every connection field; the exam field is left as it is.
void fill(ServerDialog* dialog, const ServerAddress& where, const QString& password)
{
    dialog->host->setText(where.host);
    dialog->port->setValue(where.port);
    dialog->database->setText(where.database);
    dialog->user->setText(where.user);
    dialog->password_edit->setText(password);
}

class ServerWindowsTest : public testing::Test {
protected:
    ScriptedDialogs dialogs;
    ServiceFixture exam{StoreKind::Server};

    // ASSERT in SetUp ends the test when the server fixture could not be prepared, and shows its
    // reason.
    void SetUp() override { ASSERT_TRUE(exam.ready()) << exam.why().toStdString(); }
};

TEST_F(ServerWindowsTest, APublishedCorrectionGoesOnOnTheServerAndNoPasswordIsKept)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "2"), make_question("2", "3")});
    ASSERT_TRUE(create_correction_db(bareme, file).ok());
    {
        // The correction closes at the end of this block, before the window opens the same file.
        auto correction = std::move(Correction::open(file)).value();
        ASSERT_TRUE(correction->add_candidate("D1").ok());
        ASSERT_TRUE(correction->write_mark(1, 2).ok());
    }
    Form_correction window;
    window.show();
    window.open_correction(file);
    const QString name = unique_exam_name("Publié");
    ServerAddress where = exam.address("prof_a");
    where.exam = name;
    const auto server_dialog = when_server_dialog_opens([&](ServerDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Publier sur un serveur");
        fill(dialog, where, "pw-never-kept");
        dialog->exam->setText(name);
        dialog->ok_button->click();
    });
    // This menu entry publishes. It opens the ServerDialog that the watch above fills and accepts.
    window.menu_fichier[3]->trigger();

    EXPECT_EQ(window.correction_path(), where.url());
    EXPECT_EQ(window.windowTitle(), "Correction des copies [" + name + "]");
    EXPECT_EQ(get_recent_file(1, RecentCorrection), where.url());
    // The settings are written out so the check below reads the INI file as it is on disk.
    save_settings();
    const QString ini = QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").fileName();
    EXPECT_FALSE(file_bytes(ini).contains("pw-never-kept"));
    auto published = ServerStore::open(where, {});
    ASSERT_TRUE(published.ok());
    auto copied = (*published)->read_all();
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied->marks.reference(0), "D1");
    EXPECT_EQ(copied->marks.number(0, 2), 2.0f);
    // Changes since 0 is the whole history, so the published copy carries over the local file's
    // changes.
    auto history = (*published)->changes_since(0);
    QStringList sources;
    for (const Change& change : *history)
        sources << change.source;
    // D1 added, its mark, the penalty 0 of its first display: copied with their sources.
    EXPECT_EQ(sources, (QStringList{"clavier", "clavier", "affichage"}));
}

TEST_F(ServerWindowsTest, TheAnalysisWindowOpensAnExamChosenInTheServersList)
{
    Form_exploit window;
    window.show();
    const auto server_dialog = when_server_dialog_opens([&](ServerDialog* dialog) {
        fill(dialog, exam.address("prof_c"), {});
        // Listing fills the exams tree; column 1 holds copies and column 2 complete ones, as the
        // checks below read them.
        dialog->list_button->click();
        const auto found = dialog->exams->findItems(exam.address("prof_c").exam, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->text(1), "2"); // copies
        EXPECT_EQ(found[0]->text(2), "0"); // complete
        dialog->exams->setCurrentItem(found[0]);
        dialog->ok_button->click();
    });
    window.menu_fichier[3]->trigger();
    EXPECT_EQ(window.CorrFile, exam.address("prof_c").url());
    EXPECT_EQ(window.windowTitle(), "Exploitation des notes [" + exam.address("prof_c").exam + "]");
}

// Two markers of a server exam compared on the analysis window's page: prof_b marks A1 (2, 3, 5)
// and C3 (2, 1, 1), prof_c B2 (1, 2, 1); D4 has no mark. Totals: A1 10, C3 4, B2 4. prof_c's
// mark over prof_b's on C3 makes C3 nobody's copy, and the page shown follows it.
TEST_F(ServerWindowsTest, TheAnalysisWindowComparesTheMarkersOfAServerExam)
{
    LocaleScope french(QLocale::French);
    // Selects the copy, then writes marks[q] for question index q in order, stopping the test at
    // the first failure.
    const auto mark = [](Correction& marker, const QString& reference, const QVector<float>& marks) {
        ASSERT_TRUE(marker.select(reference));
        for (int q = 0; q < marks.size(); ++q)
            ASSERT_TRUE(marker.write_mark(q, marks[q]).ok());
    };
    ASSERT_TRUE(exam.open("prof_a")->add_candidates({"C3", "D4"}).ok());
    auto prof_b = exam.open("prof_b");
    mark(*prof_b, "A1", {2, 3, 5});
    mark(*prof_b, "C3", {2, 1, 1});
    Form_exploit window;
    window.show();
    // Accepts the dialog as it comes, with the address already in the URL.
    const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
    window.OpenCorrFile(exam.address("prof_a").url());
    // No recorded message means the exam opened without complaint.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_FALSE(window.Option_correcteurs->isEnabled()) << "one marker only";

    auto prof_c = exam.open("prof_c");
    mark(*prof_c, "B2", {1, 2, 1});
    // prof_c's mark reaches the open window without any action from the test; qWaitFor keeps
    // processing events for up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Option_correcteurs->isEnabled(); }, 2000));
    window.Option_correcteurs->click();
    const auto grid_line = [&](int row) {
        QStringList cells;
        for (int c = 0; c < window.Grid_correcteurs->columnCount(); ++c)
            cells << window.Grid_correcteurs->item(row, c)->text();
        return cells;
    };
    ASSERT_EQ(window.Grid_correcteurs->rowCount(), 2);
    // prof_b holds 6 marks (three on A1, three on C3) on 2 copies. 7,00 is the mean of its totals
    // 10 and 4, and +3,00 is its gap to prof_c's 4,00.
    EXPECT_EQ(grid_line(0), (QStringList{"prof_b", "6", "2", "7,00 (+3,00)", "3,00 (+3,00)", "4,00 (0,00)", "10,00 (+6,00)",
                                         "2,00 (+1,00)", "2,00 (0,00)", "3,00 (+2,00)"}));
    // prof_c has 3 marks on the single copy B2, so its mean is 4,00 and its gaps are the opposite
    // of prof_b's.
    EXPECT_EQ(grid_line(1), (QStringList{"prof_c", "3", "1", "4,00 (-3,00)", "0,00 (-3,00)", "4,00 (0,00)", "4,00 (-6,00)",
                                         "1,00 (-1,00)", "2,00 (0,00)", "1,00 (-2,00)"}));

    // prof_c now writes on C3 too, so C3 is no longer counted for prof_b.
    ASSERT_TRUE(prof_c->select("C3") && prof_c->write_mark(2, 5).ok());
    // The wait stops when prof_b's mark count shows 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Grid_correcteurs->item(0, 1)->text() == "5"; }, 2000));
    // With only A1 left, prof_b has 5 marks on 1 copy, and its mean of 10,00 is 6,00 above
    // prof_c's 4,00.
    EXPECT_EQ(grid_line(0), (QStringList{"prof_b", "5", "1", "10,00 (+6,00)", "0,00 (0,00)", "10,00 (+6,00)", "10,00 (+6,00)",
                                         "2,00 (+1,00)", "2,00 (0,00)", "5,00 (+2,00)"}));
}

TEST_F(ServerWindowsTest, TheSnapshotOfAServerExamOpensAsAnyCorrection)
{
    auto colleague = exam.open("prof_a");
    // The colleague marks B2 before this window opens, so the snapshot has to include it.
    ASSERT_TRUE(colleague->select("B2") && colleague->write_mark(2, 1).ok());
    Form_correction window;
    window.show();
    const auto server_dialog = when_server_dialog_opens([&](ServerDialog* dialog) {
        EXPECT_FALSE(dialog->user->isEnabled()); // only the password is asked
        dialog->password_edit->setText("x");
        dialog->ok_button->click();
    });
    window.open_correction(exam.address("prof_b").url());
    ASSERT_EQ(window.correction_path(), exam.address("prof_b").url());
    QTemporaryDir tmp;
    // The snapshot asks where to save; save_file takes this path from file_answers.
    dialogs.file_answers.push_back(tmp.filePath("copie.mdb"));
    window.menu_fichier[5]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    auto snapshot = Correction::open(tmp.filePath("copie.mdb"));
    ASSERT_TRUE(snapshot.ok()) << snapshot.message().toStdString();
    EXPECT_EQ((*snapshot)->references(), (QStringList{"A1", "B2"}));
    ASSERT_TRUE((*snapshot)->select("B2"));
    EXPECT_EQ((*snapshot)->mark(2), 1.0f);
    // Only mark changes are listed below, each as author/source.
    auto history = (*snapshot)->history();
    ASSERT_TRUE(history.ok());
    QStringList marks;
    for (const Change& change : *history)
        if (change.kind == Change::Kind::Mark)
            marks << change.author + u'/' + change.source;
    // The colleague's mark, then this window's first display of A1.
    EXPECT_EQ(marks, (QStringList{"prof_a/clavier", "prof_b/affichage"}));
}

TEST_F(ServerWindowsTest, ATeacherTakesQuestionsAndTheTitleSaysWhoHasWhat)
{
    auto colleague = exam.open("prof_c");
    // The window title shows this as question 3 held by prof_c.
    ASSERT_TRUE(colleague->take_questions(2, 2).ok());
    Form_correction window;
    window.show();
    const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
    window.open_correction(exam.address("prof_a").url());
    const QString caption = "Correction des copies [" + exam.address("prof_a").exam + "]";
    EXPECT_EQ(window.windowTitle(), caption + " — 3 : prof_c");
    // Taking from the first entry to the second gives questions 1 to 2 to prof_a, as the title
    // checked below shows.
    const auto taking = when_opens<TakeQuestionsDialog>([](TakeQuestionsDialog* dialog) {
        EXPECT_EQ(dialog->held->text(), "Prises : 3 : prof_c");
        dialog->from->setCurrentIndex(0);
        dialog->to->setCurrentIndex(1);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.menu_fichier[6]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(window.windowTitle(), caption + " — 1–2 : prof_a ; 3 : prof_c");

    // The colleague's change shows by itself, and the copy on screen stays where it was.
    window.Combo_candidat->setCurrentIndex(1);
    // After the colleague gives the question back, the title changes without action from the test,
    // and the wait lasts up to 2 s.
    ASSERT_TRUE(colleague->take_questions(1, 0).ok()); // given back
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == caption + " — 1–2 : prof_a"; }, 2000))
        << window.windowTitle().toStdString();
    // Refreshing the title must not move the candidate combo away from index 1.
    EXPECT_EQ(window.Combo_candidat->currentIndex(), 1);
}

TEST_F(ServerWindowsTest, TheQuestionByQuestionWalkPassesByAQuestionAColleagueTook)
{
    auto colleague = exam.open("prof_c");
    ASSERT_TRUE(colleague->take_questions(1, 1).ok());
    Form_correction window;
    window.show();
    const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
    window.open_correction(exam.address("prof_b").url());
    window.menu_candidat[5]->setChecked(true); // question by question, from question 1
    window.Combo_candidat->setCurrentIndex(1);  // B2, the last copy
    // Return moves on. From the last copy it wraps to A1 and to the next question, skipping any
    // question held by a colleague.
    QTest::keyClick(window.Combo_question, Qt::Key_Return);
    EXPECT_EQ(window.Combo_candidat->currentText(), "A1");
    EXPECT_EQ(window.Combo_question->currentText(), "3"); // question 2 is prof_c's
}

TEST_F(ServerWindowsTest, AServerDownAtOpeningOpensNothing)
{
    Form_correction window;
    window.show();
    ServerAddress down = exam.address("prof_a");
    // A host path where no server listens makes the connection fail.
    down.host = "/tmp/voxa-no-server-here";
    const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
    window.open_correction(down.url());
    // A failed connection leaves no correction open and shows exactly one message.
    EXPECT_TRUE(window.correction_path().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].contains("La connexion au serveur est perdue ou impossible.")) << dialogs.texts()[0].toStdString();
}

} // namespace
