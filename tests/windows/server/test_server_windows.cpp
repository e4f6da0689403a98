// The windows with exams on a server: publishing the open correction, opening an exam from the
// server's list, the password dialog, the .mdb snapshot, the recent exams, a server down or
// restarted, a candidate deleted by a colleague.
#include "service_fixture.h"

#include "store/sqlite/correction_database.h"
#include "windows/marking/form_correction.h"
#include "windows/marking/question_picture.h"
#include "scan/sheet_layout.h"
#include "sheets/answer_sheets.h"
#include "sheets/sheet_paper.h"
#include "location/exam_location.h"
#include "windows/marking/form_saisie_candidat.h"
#include "windows/analysis/form_exploit.h"
#include "analysis/totals_model.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "degrade.h"
#include "scan_fixture.h"
#include "sheets_exam.h"
#include "scripted_dialogs.h"
#include "test_env.h"
#include "settings/settings.h"
#include "store/server/server_passwords.h"
#include "store/server/server_store.h"
#include "store/sqlite/sqlite_store.h"
#include "windows/server/server_dialog.h"
#include "windows/common/change_watch.h"
#include "windows/server/members_dialog.h"
#include "windows/server/take_questions_dialog.h"
#include "util/paths.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QMenu>
#include <QStatusBar>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QImage>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Runs `act` on a dialog of that class once it is shown modally, while the returned watch lives
// (a dialog that is not asked for, a password already known, leaves nothing behind).
template <class Dialog>
[[nodiscard]] std::unique_ptr<QTimer> when_opens(std::function<void(Dialog*)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* watch = timer.get();
    QObject::connect(watch, &QTimer::timeout, [watch, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            watch->stop();
            act(dialog);
        }
    });
    watch->start(10);
    return timer;
}

[[nodiscard]] std::unique_ptr<QTimer> when_server_dialog_opens(std::function<void(ServerDialog*)> act)
{
    return when_opens<ServerDialog>(std::move(act));
}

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
    Settings settings;
    ServerPasswords passwords;

    void SetUp() override { ASSERT_TRUE(exam.ready()) << exam.why().toStdString(); }

    // The marking window on an address whose password is already known.
    void open_at(Form_correction& window, const ServerAddress& where)
    {
        window.show();
        const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
        window.open_correction(where.url());
    }
    // The marking window on the exam, as that login.
    void open_as(Form_correction& window, const QString& user)
    {
        open_at(window, exam.address(user));
        ASSERT_EQ(window.correction_path(), exam.address(user).url());
    }
    // A correction file published by its owner at `where`, prof_b made a marker of it.
    static void publish_with_marker(const Correction& correction, const ServerAddress& where)
    {
        const auto copy = copy_exam(correction);
        ASSERT_OK(copy);
        ASSERT_OK(publish_exam(*copy, where, {}, false));
        ASSERT_OK(std::move(ServerStore::open(where, {})).value()->set_member("prof_b", false));
    }
};

TEST_F(ServerWindowsTest, APublishedCorrectionGoesOnOnTheServerAndNoPasswordIsKept)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "2"), make_question("2", "3")});
    ASSERT_TRUE(create_correction_db(bareme, file).ok());
    {
        auto correction = std::move(Correction::open(file)).value();
        ASSERT_TRUE(correction->add_candidate("D1").ok());
        ASSERT_TRUE(correction->write_mark(1, 2).ok());
    }
    Form_correction window(settings, passwords);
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
    window.menu_fichier[3]->trigger();

    EXPECT_EQ(window.correction_path(), where.url());
    EXPECT_EQ(window.windowTitle(), "Correction des copies [" + name + "]");
    EXPECT_EQ(settings.recent_file(1, RecentCorrection), where.url());
    settings.save();
    const QString ini = QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").fileName();
    EXPECT_FALSE(file_bytes(ini).contains("pw-never-kept"));
    auto published = ServerStore::open(where, {});
    ASSERT_TRUE(published.ok());
    auto copied = (*published)->read_all();
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied->marks.reference(0), "D1");
    EXPECT_EQ(copied->marks.number(0, 2), 2.0f);
    auto history = (*published)->changes_since(0);
    QStringList sources;
    for (const Change& change : *history)
        sources << change.source;
    // D1 added, its mark, the penalty 0 of its first display: copied with their sources.
    EXPECT_EQ(sources, (QStringList{"clavier", "clavier", "affichage"}));
}

TEST_F(ServerWindowsTest, TheAnalysisWindowOpensAnExamChosenInTheServersList)
{
    Form_exploit window(settings, passwords);
    window.show();
    const auto server_dialog = when_server_dialog_opens([&](ServerDialog* dialog) {
        fill(dialog, exam.address("prof_c"), {});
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

// The scale typed in the analysis window by the exam's owner is the exam's: another window, as a
// marker, opens with it and may not change it.
TEST_F(ServerWindowsTest, TheOwnersScaleIsKeptOnTheServerAndAMarkerCannotChangeIt)
{
    const auto open_analysis = [&](Form_exploit& window, const QString& user) {
        window.show();
        const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
        window.OpenCorrFile(exam.address(user).url());
        ASSERT_EQ(window.CorrFile, exam.address(user).url());
    };
    {
        Form_exploit owner(settings, passwords);
        open_analysis(owner, "prof_a");
        dialogs.messages.clear();
        owner.Spin_echelle->setFocus();
        QTest::keyClick(owner.Spin_echelle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(owner.Spin_echelle, "30");
        QTest::keyClick(owner.Spin_echelle, Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    }
    Form_exploit marker(settings, passwords);
    open_analysis(marker, "prof_b");
    dialogs.messages.clear();
    EXPECT_EQ(marker.Spin_echelle->value(), 30);
    marker.Option_totaux->click();
    EXPECT_EQ(marker.totaux_model->headerData(marker.totaux_model->columnCount() - 1, Qt::Horizontal).toString(), "Note /30");
    marker.Spin_echelle->setFocus();
    QTest::keyClick(marker.Spin_echelle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(marker.Spin_echelle, "10");
    QTest::keyClick(marker.Spin_echelle, Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts().front().contains("Seul le propriétaire de l'examen peut changer l'échelle des notes."))
        << dialogs.texts().front().toStdString();
    EXPECT_EQ(marker.Spin_echelle->value(), 30); // the field shows what the server keeps
    EXPECT_EQ(exam.open("prof_c")->mark_scale().scale, 30);
}

// Two markers of a server exam compared on the analysis window's page: prof_b marks A1 (2, 3, 5)
// and C3 (2, 1, 1), prof_c B2 (1, 2, 1); D4 has no mark. Totals: A1 10, C3 4, B2 4. prof_c's
// mark over prof_b's on C3 makes C3 nobody's copy, and the page shown follows it.
TEST_F(ServerWindowsTest, TheAnalysisWindowComparesTheMarkersOfAServerExam)
{
    LocaleScope french(QLocale::French);
    const auto mark = [](Correction& marker, const QString& reference, const QVector<float>& marks) {
        ASSERT_TRUE(marker.select(reference));
        for (int q = 0; q < marks.size(); ++q)
            ASSERT_TRUE(marker.write_mark(q, marks[q]).ok());
    };
    ASSERT_TRUE(exam.open("prof_a")->add_candidates({"C3", "D4"}).ok());
    auto prof_b = exam.open("prof_b");
    mark(*prof_b, "A1", {2, 3, 5});
    mark(*prof_b, "C3", {2, 1, 1});
    Form_exploit window(settings, passwords);
    window.show();
    const auto server_dialog = when_server_dialog_opens([](ServerDialog* dialog) { dialog->ok_button->click(); });
    window.OpenCorrFile(exam.address("prof_a").url());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_FALSE(window.Option_correcteurs->isEnabled()) << "one marker only";

    auto prof_c = exam.open("prof_c");
    mark(*prof_c, "B2", {1, 2, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Option_correcteurs->isEnabled(); }, 2000));
    window.Option_correcteurs->click();
    const auto grid_line = [&](int row) {
        QStringList cells;
        for (int c = 0; c < window.Grid_correcteurs->columnCount(); ++c)
            cells << window.Grid_correcteurs->item(row, c)->text();
        return cells;
    };
    ASSERT_EQ(window.Grid_correcteurs->rowCount(), 2);
    EXPECT_EQ(grid_line(0), (QStringList{"prof_b", "6", "2", "7,00 (+3,00)", "3,00 (+3,00)", "4,00 (0,00)", "10,00 (+6,00)",
                                         "2,00 (+1,00)", "2,00 (0,00)", "3,00 (+2,00)"}));
    EXPECT_EQ(grid_line(1), (QStringList{"prof_c", "3", "1", "4,00 (-3,00)", "0,00 (-3,00)", "4,00 (0,00)", "4,00 (-6,00)",
                                         "1,00 (-1,00)", "2,00 (0,00)", "1,00 (-2,00)"}));

    ASSERT_TRUE(prof_c->select("C3") && prof_c->write_mark(2, 5).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Grid_correcteurs->item(0, 1)->text() == "5"; }, 2000));
    EXPECT_EQ(grid_line(0), (QStringList{"prof_b", "5", "1", "10,00 (+6,00)", "0,00 (0,00)", "10,00 (+6,00)", "10,00 (+6,00)",
                                         "2,00 (+1,00)", "2,00 (0,00)", "5,00 (+2,00)"}));
}

TEST_F(ServerWindowsTest, TheSnapshotOfAServerExamOpensAsAnyCorrection)
{
    auto colleague = exam.open("prof_a");
    ASSERT_TRUE(colleague->select("B2") && colleague->write_mark(2, 1).ok());
    Form_correction window(settings, passwords);
    window.show();
    const auto server_dialog = when_server_dialog_opens([&](ServerDialog* dialog) {
        EXPECT_FALSE(dialog->user->isEnabled()); // only the password is asked
        dialog->password_edit->setText("x");
        dialog->ok_button->click();
    });
    window.open_correction(exam.address("prof_b").url());
    ASSERT_EQ(window.correction_path(), exam.address("prof_b").url());
    QTemporaryDir tmp;
    dialogs.file_answers.push_back(tmp.filePath("copie.mdb"));
    window.menu_fichier[5]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    auto snapshot = Correction::open(tmp.filePath("copie.mdb"));
    ASSERT_TRUE(snapshot.ok()) << snapshot.message().toStdString();
    EXPECT_EQ((*snapshot)->references(), (QStringList{"A1", "B2"}));
    ASSERT_TRUE((*snapshot)->select("B2"));
    EXPECT_EQ((*snapshot)->mark(2), 1.0f);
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
    ASSERT_TRUE(colleague->take_questions(2, 2).ok());
    Form_correction window(settings, passwords);
    open_as(window, "prof_a");
    const QString caption = "Correction des copies [" + exam.address("prof_a").exam + "]";
    EXPECT_EQ(window.windowTitle(), caption + " — 3 : prof_c");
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
    ASSERT_TRUE(colleague->take_questions(1, 0).ok()); // given back
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == caption + " — 1–2 : prof_a"; }, 2000))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.Combo_candidat->currentIndex(), 1);
}

// The server dialog offers the encryption: the address's own choice shown, the one picked kept
// in the address it gives (and so in the recent files).
TEST(ServerDialogEncryption, TheChoiceIsShownAndGoesWithTheAddress)
{
    ServerDialog dialog(ServerDialog::Mode::Open, ServerAddress{"db.lycee.fr", 5432, "voxa", "m.durand", {}, "require"});
    EXPECT_EQ(dialog.encryption->currentText(), "Chiffré, certificat non vérifié");
    EXPECT_EQ(dialog.address().sslmode, "require");
    dialog.encryption->setCurrentIndex(0);
    EXPECT_EQ(dialog.encryption->currentText(), "Automatique (certificat vérifié hors de cette machine)");
    EXPECT_EQ(dialog.address().effective_sslmode(), "verify-full");
    dialog.encryption->setCurrentIndex(3);
    EXPECT_EQ(dialog.address().sslmode, "prefer");
    ServerDialog password(ServerDialog::Mode::Password, ServerAddress{"db.lycee.fr", 5432, "voxa", "m.durand", "Bac", "verify-full"});
    EXPECT_FALSE(password.encryption->isEnabled());
    EXPECT_EQ(password.address().sslmode, "verify-full");
}

// The owner's "Membres de l'examen...": the members with their roles; a colleague added as
// co-owner and a marker removed, each at once on the server. A marker's window offers no entry.
TEST_F(ServerWindowsTest, AnOwnerChoosesTheExamsMembersInTheMarkingWindow)
{
    auto rows = [](const MembersDialog* dialog) {
        QStringList shown;
        for (int i = 0; i < dialog->list->topLevelItemCount(); ++i)
            shown << dialog->list->topLevelItem(i)->text(0) + " " + dialog->list->topLevelItem(i)->text(1);
        return shown;
    };
    Form_correction marker(settings, passwords);
    open_as(marker, "prof_b");
    emit marker.menu_fichier_menu->aboutToShow();
    EXPECT_FALSE(marker.menu_fichier[7]->isEnabled());

    Form_correction window(settings, passwords);
    open_as(window, "prof_a");
    emit window.menu_fichier_menu->aboutToShow();
    ASSERT_TRUE(window.menu_fichier[7]->isEnabled());
    EXPECT_EQ(window.menu_fichier[7]->text(), "&Membres de l'examen...");
    dialogs.answers.push_back(UserDialogs::Answer::Yes); // remove prof_b
    QStringList before, after;
    const auto members = when_opens<MembersDialog>([&](MembersDialog* dialog) {
        before = rows(dialog);
        dialog->list->setCurrentItem(dialog->list->topLevelItem(0));
        EXPECT_FALSE(dialog->remove_button->isEnabled()) << "the publisher stays";
        QTest::keyClicks(dialog->login, "prof_c");
        dialog->role->setCurrentIndex(1);
        dialog->add_button->click();
        dialog->list->setCurrentItem(dialog->list->topLevelItem(1));
        dialog->remove_button->click();
        after = rows(dialog);
        dialog->reject();
    });
    window.menu_fichier[7]->trigger();
    EXPECT_EQ(before, (QStringList{"prof_a Propriétaire (a publié l'examen)", "prof_b Correcteur", "prof_c Correcteur"}));
    EXPECT_EQ(after, (QStringList{"prof_a Propriétaire (a publié l'examen)", "prof_c Copropriétaire"}));
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.messages[0].text, "Retirer prof_b des membres de l'examen ? Ses notes restent ; il ne pourra plus ouvrir "
                                        "l'examen.");
    EXPECT_FALSE(ServerStore::open(exam.address("prof_b"), {}).ok());
    auto co_owner = exam.open("prof_c");
    EXPECT_TRUE(co_owner->is_owner());
}

// Enter in the login field asks the server once: an unknown account is refused with one message.
// Only an owner prints the answer sheets (their copies are recorded in the exam) and imports
// scanned pages or files those the codes missed: a marker's window offers these entries disabled,
// the reason as their tooltip.
TEST_F(ServerWindowsTest, AMarkerSeesTheAnswerSheetsEntriesDisabledWithTheirReason)
{
    Form_correction marker(settings, passwords);
    open_as(marker, "prof_b");
    Form_correction owner(settings, passwords);
    open_as(owner, "prof_a");
    for (int entry : {Form_correction::kPrintEntry, Form_correction::kImportEntry, Form_correction::kUnrecognisedEntry}) {
        QAction* action = marker.menu_fichier[entry];
        const QString reason = "Seuls les propriétaires de l'examen peuvent imprimer les copies-réponses, importer les "
                               "copies scannées, classer les pages non reconnues et changer les pages du sujet.";
        EXPECT_FALSE(action->isEnabled()) << entry;
        EXPECT_EQ(action->toolTip(), reason);
        EXPECT_TRUE(owner.menu_fichier[entry]->isEnabled()) << entry;
        EXPECT_NE(owner.menu_fichier[entry]->toolTip(), reason) << entry;
    }
    EXPECT_EQ(marker.menu_fichier[Form_correction::kImportEntry]->text(), "Impor&ter des copies scannées...");
}

TEST_F(ServerWindowsTest, EnterInTheMembersDialogAddsOnce)
{
    Form_correction window(settings, passwords);
    open_as(window, "prof_a");
    emit window.menu_fichier_menu->aboutToShow();
    const auto members = when_opens<MembersDialog>([&](MembersDialog* dialog) {
        QTest::keyClicks(dialog->login, "inconnu");
        QTest::keyClick(dialog->login, Qt::Key_Return);
        dialog->reject();
    });
    window.menu_fichier[7]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("inconnu")) << dialogs.messages[0].text.toStdString();
}

TEST_F(ServerWindowsTest, TheQuestionByQuestionWalkPassesByAQuestionAColleagueTook)
{
    auto colleague = exam.open("prof_c");
    ASSERT_TRUE(colleague->take_questions(1, 1).ok());
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    window.menu_candidat[5]->setChecked(true); // question by question, from question 1
    window.Combo_candidat->setCurrentIndex(1);  // B2, the last copy
    QTest::keyClick(window.Combo_question, Qt::Key_Return);
    EXPECT_EQ(window.Combo_candidat->currentText(), "A1");
    EXPECT_EQ(window.Combo_question->currentText(), "3"); // question 2 is prof_c's
}

TEST_F(ServerWindowsTest, TheRecentMenuNamesAServerExamReadablyAndOpensIt)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "2")});
    ASSERT_TRUE(create_correction_db(bareme, file).ok());
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    const ServerAddress where = exam.address("prof_b");
    window.open_correction(file);
    ASSERT_EQ(window.correction_path(), file);
    dialogs.messages.clear(); // its "no candidates"

    QAction* server_entry = window.menu_fichier.value(12);
    ASSERT_NE(server_entry, nullptr);
    EXPECT_EQ(server_entry->text(), where.exam + " — prof_b@" + where.host);
    EXPECT_EQ(server_entry->toolTip(), where.url());
    EXPECT_EQ(window.menu_fichier.value(11)->text(), folder_and_name(file));
    EXPECT_EQ(settings.recent_file(2, RecentCorrection), where.url());
    server_entry->trigger();
    EXPECT_EQ(window.correction_path(), where.url());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
}

// A shared exam is a whole class: 150 copies of 20 questions, 100 of them complete, each question
// with a comment. At 640 and 800 px the bottom line shows the comment and the progress whole.
TEST_F(ServerWindowsTest, TheBottomLineOfAClassSizedExamStaysWholeAt640And800Pixels)
{
    QTemporaryDir tmp;
    QVector<BaremeQuestion> questions;
    for (int q = 0; q < 20; ++q)
        questions << make_question(QString::number(q + 1), "1", false, {}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, "Justifier la réponse");
    Bareme bareme;
    bareme.load(questions);
    const QString file = tmp.filePath("bac.mdb");
    ASSERT_TRUE(create_correction_db(bareme, file).ok());
    auto empty = std::move(SqliteStore::open(file)).value()->read_all();
    ASSERT_TRUE(empty.ok());
    StoredExam stored = *empty;
    for (int c = 0; c < 150; ++c) {
        QVector<float> marks(stored.marks.number_count(), c < 100 ? 1.0f : std::nanf(""));
        stored.marks.append_row(c + 1, QString("ELEVE %1").arg(c + 1, 3, 10, QChar('0')), marks.constData());
    }
    ServerAddress where = exam.address("prof_a");
    where.exam = unique_exam_name("Bac blanc 2026 Terminale S1");
    ASSERT_OK(ServerStore::publish(where, {}, stored, {}, false));
    Form_correction window(settings, passwords);
    open_at(window, where);
    ASSERT_EQ(window.correction_path(), where.url());
    window.Combo_candidat->setCurrentIndex(120);
    for (int q = 0; q < 12; ++q)
        QTest::keyClick(window.Combo_question, Qt::Key_Up); // 1, then the next question
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();

    for (const int width : {640, 800}) {
        window.resize(width, 420);
        QApplication::processEvents();
        const QLabel* progress = window.Label_progress;
        const QLabel* comment = window.Label_comment;
        EXPECT_EQ(progress->text(), "Copie 12/20 questions · Classe 100/150 copies complètes") << width << " " << progress->text().toStdString();
        EXPECT_TRUE(progress->toolTip().isEmpty()) << width;
        EXPECT_LE(progress->fontMetrics().horizontalAdvance(progress->text()), progress->width()) << width;
        EXPECT_LE(comment->fontMetrics().horizontalAdvance("Justifier la réponse"), comment->width()) << width;
        EXPECT_FALSE(comment->geometry().intersects(progress->geometry())) << width;
        EXPECT_FALSE(window.Label_lastkeys->geometry().intersects(comment->geometry())) << width;
        EXPECT_LE(progress->geometry().right(), window.centralWidget()->width()) << width;
    }
}

// The owner fixes only the letter case of a reference: renamed on the server, with its history row.
TEST_F(ServerWindowsTest, TheOwnerChangesOnlyTheCaseOfAReference)
{
    ASSERT_OK(exam.open("prof_a")->add_candidates({QString::fromUtf8("DE LA TOUR D'AUVERGNE éloïse")}));
    Form_correction window(settings, passwords);
    open_as(window, "prof_a");
    const QString after = QString::fromUtf8("DE LA TOUR D'AUVERGNE Éloïse");
    window.Combo_candidat->setCurrentIndex(2);
    const auto naming = when_opens<Form_saisie_candidat>([&](Form_saisie_candidat* dialog) {
        dialog->Text_candidat->setText(after); // accents: not typed key by key
        QTest::keyClick(dialog->Text_candidat, Qt::Key_Return);
    });
    window.menu_candidat[1]->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(window.Combo_candidat->itemText(2), after);
    auto history = exam.store("prof_b")->changes_since(0);
    ASSERT_TRUE(history.ok());
    ASSERT_FALSE(history->isEmpty());
    EXPECT_EQ(history->last().kind, Change::Kind::Renamed);
    EXPECT_EQ(history->last().old_reference, QString::fromUtf8("DE LA TOUR D'AUVERGNE éloïse"));
    EXPECT_EQ(history->last().reference, after);
    EXPECT_EQ(history->last().author, "prof_a");
}

TEST_F(ServerWindowsTest, AServerDownAtOpeningOpensNothing)
{
    Form_correction window(settings, passwords);
    ServerAddress down = exam.address("prof_a");
    down.host = "/tmp/voxa-no-server-here";
    open_at(window, down);
    EXPECT_TRUE(window.correction_path().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Impossible d'ouvrir l'examen " + down.exam + " — prof_a@/tmp/voxa-no-server-here\r\n"
                                              "Le serveur /tmp/voxa-no-server-here refuse la connexion sur le port 5432 : "
                                              "PostgreSQL n'y est pas démarré, ou ce n'est pas le bon port."))
        << dialogs.texts()[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].details.contains("No such file or directory")) << dialogs.messages[0].details.toStdString();
}

// A wrong password: said in French, naming the exam as the menus do, with libpq's own text under
// "Détails", and asked again in the same dialog. Later changed on the server, the password the
// window knew is asked again the same way.
TEST_F(ServerWindowsTest, ARefusedPasswordIsSaidInFrenchAndAskedAgainInTheSameDialog)
{
    TestCluster* cluster = TestCluster::shared();
    ASSERT_OK(cluster->require_password("prof_b", "bon mot"));
    const auto no_password = qScopeGuard([cluster] { (void)cluster->password_not_required("prof_b"); });
    const ServerAddress where = exam.address("prof_b");
    const QString context = "Impossible d'ouvrir l'examen " + where.exam + " — prof_b@" + where.host + "\r\n";
    Form_correction window(settings, passwords);
    window.show();
    int dialogs_shown = 0;
    const auto answer = [&](const QStringList& tries) {
        return when_server_dialog_opens([&, tries](ServerDialog* dialog) {
            ++dialogs_shown;
            for (const QString& password : tries) {
                dialog->password_edit->setText(password);
                dialog->ok_button->click();
                if (!dialog->isVisible())
                    return;
                EXPECT_TRUE(dialog->password_edit->text().isEmpty()) << "the refused password is gone";
                EXPECT_EQ(dialog->refusal->text(), "Mot de passe refusé par le serveur " + where.host + " pour prof_b. Tapez-le à nouveau.");
            }
            dialog->reject();
        });
    };
    {
        const auto typing = answer({"mauvais", "bon mot"});
        window.open_correction(where.url());
    }
    EXPECT_EQ(dialogs_shown, 1);
    EXPECT_EQ(window.correction_path(), where.url());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(context + "Mot de passe refusé par le serveur " + where.host + " pour prof_b."))
        << dialogs.texts()[0].toStdString();
    EXPECT_FALSE(dialogs.texts()[0].contains("password")) << "no English in the message";
    EXPECT_TRUE(dialogs.messages[0].details.contains("password authentication failed for user \"prof_b\""))
        << dialogs.messages[0].details.toStdString();

    // Changed on the server: the known one is refused, the dialog says so from the start.
    ASSERT_OK(cluster->require_password("prof_b", "nouveau"));
    dialogs.messages.clear();
    dialogs_shown = 0;
    bool said_at_once = false;
    {
        const auto typing = when_server_dialog_opens([&](ServerDialog* dialog) {
            ++dialogs_shown;
            said_at_once = dialog->refusal->isVisible();
            dialog->password_edit->setText("nouveau");
            dialog->ok_button->click();
        });
        window.open_correction(where.url());
    }
    EXPECT_EQ(dialogs_shown, 1);
    EXPECT_TRUE(said_at_once);
    EXPECT_EQ(window.correction_path(), where.url());

    // Cancelled after a refusal: nothing more is said, nothing opens.
    ASSERT_OK(cluster->require_password("prof_b", "encore un autre"));
    dialogs.messages.clear();
    {
        const auto typing = answer({"faux"});
        window.open_correction(where.url());
    }
    EXPECT_TRUE(window.correction_path().isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
}

// The passwords typed are the process's: a second window of it opens without asking, a window
// of another process (its own ServerPasswords) asks again.
TEST_F(ServerWindowsTest, ATypedPasswordServesEveryWindowOfItsProcessOnly)
{
    TestCluster* cluster = TestCluster::shared();
    ASSERT_OK(cluster->require_password("prof_b", "bon mot"));
    const auto no_password = qScopeGuard([cluster] { (void)cluster->password_not_required("prof_b"); });
    const ServerAddress where = exam.address("prof_b");
    int dialogs_shown = 0;
    const auto open = [&](Form_correction& window, const QString& password) {
        window.show();
        const auto typing = when_server_dialog_opens([&](ServerDialog* dialog) {
            ++dialogs_shown;
            dialog->password_edit->setText(password);
            dialog->ok_button->click();
        });
        window.open_correction(where.url());
    };
    Form_correction first(settings, passwords);
    open(first, "bon mot");
    EXPECT_EQ(dialogs_shown, 1);
    EXPECT_EQ(first.correction_path(), where.url());

    Form_correction second(settings, passwords);
    open(second, "never typed");
    EXPECT_EQ(dialogs_shown, 1) << "known in this process";
    EXPECT_EQ(second.correction_path(), where.url());

    ServerPasswords other_process;
    Form_correction elsewhere(settings, other_process);
    open(elsewhere, "bon mot");
    EXPECT_EQ(dialogs_shown, 2) << "asked in a process that was never told";
    EXPECT_EQ(elsewhere.correction_path(), where.url());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
}

// Written as soon as they change: a program killed afterwards keeps the recent exams and the
// server it last used, which the dialog offers even when the recent list is gone.
TEST_F(ServerWindowsTest, TheServerDialogOffersTheLastServerItUsed)
{
    Form_correction window(settings, passwords);
    window.show();
    const ServerAddress where = exam.address("prof_c");
    {
        const auto choosing = when_server_dialog_opens([&](ServerDialog* dialog) {
            fill(dialog, where, {});
            dialog->list_button->click();
            const auto found = dialog->exams->findItems(where.exam, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            dialog->exams->setCurrentItem(found[0]);
            dialog->ok_button->click();
        });
        window.menu_fichier[4]->trigger();
    }
    ASSERT_EQ(window.correction_path(), where.url());
    const QString ini = QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").fileName();
    EXPECT_TRUE(file_bytes(ini).contains(where.url().toUtf8())) << "the recent exam is on disk already";

    // The recent list lost: the dialog still offers the server, its port, base and login.
    Settings without_recent;
    Form_correction later(without_recent, passwords);
    later.show();
    ServerAddress offered;
    {
        const auto looking = when_server_dialog_opens([&](ServerDialog* dialog) {
            offered = ServerAddress{dialog->host->text(), dialog->port->value(), dialog->database->text(), dialog->user->text(), {}};
            dialog->reject();
        });
        later.menu_fichier[4]->trigger();
    }
    EXPECT_EQ(offered, (ServerAddress{where.host, where.port, where.database, "prof_c", {}}));
}

// The exports propose the exam's name, in the folder of the last correction file opened.
TEST_F(ServerWindowsTest, TheExportsProposeTheExamsNameInTheLastCorrectionsFolder)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("devoir.mdb");
    Bareme bareme;
    bareme.load({make_question("1", "2")});
    ASSERT_TRUE(create_correction_db(bareme, file).ok());
    Form_correction window(settings, passwords);
    window.show();
    window.open_correction(file);
    dialogs.messages.clear();
    open_as(window, "prof_b");
    const QString name = exam.address("prof_b").exam;
    dialogs.file_answers = {QString(), QString()}; // both cancelled
    window.menu_fichier[1]->trigger(); // the text export
    window.menu_fichier[5]->trigger(); // the .mdb copy
    ASSERT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_EQ(dialogs.file_requests[0].initial_name, name + ".txt");
    EXPECT_EQ(dialogs.file_requests[0].initial_dir, tmp.path());
    EXPECT_EQ(dialogs.file_requests[1].initial_name, name + ".mdb");
    EXPECT_EQ(dialogs.file_requests[1].initial_dir, tmp.path());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();
}

// pg_ctl stop, a key, pg_ctl start, as a school's server restarted during a sitting. The watch's
// timer is stopped: only the connection's socket, followed again after the reconnection, can
// bring the colleague's marks to the window.
TEST_F(ServerWindowsTest, AfterARestartTheMarkingWindowComesBackByItselfAndFollowsItsNewConnection)
{
    auto colleague = exam.open("prof_c");
    ASSERT_TRUE(colleague->select("A1"));
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    ASSERT_EQ(window.Combo_candidat->currentText(), "A1");
    QTest::keyClick(window.Combo_question, Qt::Key_Up); // 2 on question 1, then question 2
    QTest::keyClick(window.Combo_question, Qt::Key_Left);
    ASSERT_EQ(window.Label_note_question->text(), "2");
    auto* watch = window.findChild<ChangeWatch*>();
    watch->findChild<QTimer*>()->stop();
    const QSocketNotifier* notifier = watch->findChild<QSocketNotifier*>();
    ASSERT_NE(notifier, nullptr);
    const int old_socket = notifier->socket();

    ASSERT_OK(TestCluster::shared()->stop_server());
    QTest::keyClick(window.Combo_question, Qt::Key_Down); // 0 while the server is down
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const ServerAddress where = exam.address("prof_b");
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Impossible d'enregistrer dans la correction : " + where.exam + " — prof_b@" + where.host
                                              + "\r\nLa connexion au serveur est perdue ou impossible. La note n'a pas été écrite."))
        << dialogs.texts()[0].toStdString();
    EXPECT_EQ(window.Combo_question->currentIndex(), 0);
    EXPECT_EQ(window.Label_note_question->text(), "2"); // what the server holds
    // The lost connection's descriptor number now names a pipe that never turns readable: a
    // watch left on it would wait forever.
    ASSERT_EQ(::fcntl(old_socket, F_GETFD), -1);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::dup2(pipe_ends[0], old_socket), old_socket);
    const auto close_pipe = qScopeGuard([&] {
        ::close(old_socket);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
    });
    ASSERT_OK(TestCluster::shared()->start_server());
    ASSERT_OK(colleague->write_mark(1, 3)); // while the window is cut off

    QTest::keyClick(window.Combo_question, Qt::Key_Down); // connects again, writes 0, shows question 2
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    auto check = exam.store("prof_a");
    EXPECT_EQ(check->read_mark(colleague->table().id(colleague->current_row()), 1).value(), 0.0f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Label_note_question->text() == "3"; }, 1000))
        << "the mark written while cut off, read from the feed after the reconnection";
    QTest::keyClick(window.Combo_question, Qt::Key_Right);
    ASSERT_OK(colleague->write_mark(2, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Label_note_question->text() == "5"; }, 1000))
        << "a mark written after it, woken by the new connection's socket";
}

// A colleague's program left a transaction open after a write: the teacher's key says, within
// 3 s, that the exam is busy (never that the connection is lost), and writes nothing; once the
// transaction ends, the same key is written.
TEST_F(ServerWindowsTest, AKeyOnAnExamAColleaguesOpenTransactionHoldsSaysBusyWithinThreeSeconds)
{
    auto colleague = exam.open("prof_c");
    ASSERT_TRUE(colleague->select("A1"));
    const qint64 a1 = colleague->table().id(colleague->current_row());
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    ASSERT_EQ(window.Combo_candidat->currentText(), "A1");
    auto admin = std::move(PgConnection::connect(TestCluster::shared()->address("voxa_admin"), {})).value();
    const QString id = admin->exec("SELECT id FROM voxa.exams WHERE name = $1", {exam.address("prof_c").exam})->text(0, 0);
    auto holder = std::move(PgConnection::connect(TestCluster::shared()->address("prof_c"), {})).value();
    ASSERT_TRUE(holder->exec("BEGIN").ok());
    auto held = holder->exec("SELECT outcome FROM voxa.write_mark($1, $2, 3, NULL, 1, 'clavier', NULL)", {id, QString::number(a1)});
    ASSERT_TRUE(held.ok()) << held.message().toStdString();
    dialogs.messages.clear();

    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(window.Combo_question, Qt::Key_Up); // 2 on question 1
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const ServerAddress where = exam.address("prof_b");
    EXPECT_EQ(dialogs.texts()[0], "Impossible d'enregistrer dans la correction : " + where.exam + " — prof_b@" + where.host
                                      + "\r\nL'examen est occupé par un autre correcteur, réessayez. (3218)");
    EXPECT_EQ(window.Combo_question->currentIndex(), 0);
    EXPECT_EQ(exam.store("prof_a")->read_mark(a1, 1).value(), std::nullopt);
    EXPECT_FALSE(window.statusBar()->currentMessage().contains("injoignable")) << window.statusBar()->currentMessage().toStdString();

    ASSERT_TRUE(holder->exec("ROLLBACK").ok());
    QTest::keyClick(window.Combo_question, Qt::Key_Up);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(exam.store("prof_a")->read_mark(a1, 1).value(), 2.0f);
}

// The publisher's image folder is renamed (or was never on the colleague's computer): the
// colleague's window shows the question's picture from the server.
TEST_F(ServerWindowsTest, AColleaguesWindowShowsTheQuestionPictureFromTheServer)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("images"));
    QImage page(600, 300, QImage::Format_RGB32);
    page.fill(Qt::yellow);
    ASSERT_TRUE(page.save(tmp.filePath("images/page1.jpg"), "JPEG"));
    Bareme bareme;
    bareme.load({make_question("1", "2", false, tmp.filePath("images/page1.jpg"), {0, 0, 600, 300})});
    const QString file = tmp.filePath("devoir.mdb");
    ASSERT_OK(Correction::create(bareme, file));
    const ServerAddress where = TestCluster::shared()->address("prof_a", unique_exam_name("Images"));
    {
        auto correction = std::move(Correction::open(file)).value();
        ASSERT_OK(correction->add_candidate("D1"));
        ASSERT_NO_FATAL_FAILURE(publish_with_marker(*correction, where));
    }
    ASSERT_TRUE(QDir(tmp.path()).rename("images", "images-2025"));

    Form_correction window(settings, passwords);
    ServerAddress colleague = where;
    colleague.user = "prof_b";
    open_at(window, colleague);
    ASSERT_EQ(window.correction_path(), colleague.url());
    window.Combo_candidat->setCurrentIndex(0);
    QuestionPicture* picture = window.Picture_question;
    EXPECT_FALSE(picture->page_missing());
    EXPECT_EQ(picture->grab().toImage().pixelColor(picture->view().destination.center()), QColor(Qt::yellow));
}

// The answer sheets of a server exam: three candidates' copies printed by the program, each
// candidate's block drawn in every question's frame at a place of its own, scanned by a copier
// (copy 3's page 2 left out), once for every test. Kept as the correction file after the
// printing and after the import; the subject's images are then moved away, as on a colleague's
// computer.
constexpr int kScanDpi = 200;
constexpr int kScannedCandidates = 3;

// The questions' frames on their subject pages (sheets_exam.h): Q1 and Q2 on page 1, Q3 on page 2.
struct FramedQuestion {
    int page;
    QRect frame;
};
const FramedQuestion kFramedQuestions[] = {{1, {120, 300, 1000, 280}}, {1, {120, 630, 1000, 280}}, {2, {120, 300, 1000, 280}}};

// Where the candidate of row `row` draws its block in a frame (subject pixels): below the
// question's text, apart from the other candidates' places and from the disc the subject has in
// Q2's frame (490 to 510 px from its left).
QRect block_place(const QRect& frame, int row)
{
    constexpr int kLeft[kScannedCandidates] = {40, 270, 600};
    return {frame.left() + kLeft[row], frame.top() + 110, 200, 130};
}

// A printed page rendered at kScanDpi, with its candidate's blocks drawn on it.
QImage with_blocks(const QImage& printed, int row, int page)
{
    QImage image = printed.convertToFormat(QImage::Format_RGB32);
    const scan::SheetLayout layout = scan::sheet_layout(sheets::paper_size(sheets::kA4Paper).sizePoints(), scan_test::kSubjectSize, page);
    QPainter painter(&image);
    painter.setTransform(layout.subject_to_sheet * QTransform::fromScale(kScanDpi / 72.0, kScanDpi / 72.0));
    for (const FramedQuestion& question : kFramedQuestions)
        if (question.page == page)
            painter.fillRect(block_place(question.frame, row), Qt::black);
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

struct ScannedSheets {
    QTemporaryDir dir;
    QString printed;  // the correction once its copies were printed
    QString imported; // the same once the scans were imported
    QString scans;    // the copier's PDF
};

const ScannedSheets& scanned_sheets()
{
    static const ScannedSheets* made = [] {
        auto* s = new ScannedSheets;
        EXPECT_TRUE(QDir(s->dir.path()).mkdir("lycee"));
        const QString exam = sheets_test::make_exam(s->dir.filePath("lycee"), "bac", kScannedCandidates, 2, "jpg");
        const QString pdf = s->dir.filePath("copies.pdf");
        {
            auto correction = sheets_test::open_exam(exam);
            sheets::PrintOptions options;
            options.file = pdf;
            const Result<int> printed = sheets::print_copies(*correction, options);
            EXPECT_TRUE(printed.ok()) << printed.message().toStdString();
        }
        s->printed = s->dir.filePath("imprime.mdb");
        EXPECT_TRUE(QFile::copy(exam, s->printed));
        const QList<QImage> clean = scan_test::rasterise(pdf, kScanDpi);
        std::mt19937 random(20261215u);
        QList<QImage> pile;
        for (int i = 0; i < int(clean.size()) - 1; ++i) // copy i / 2 + 1, of row i / 2
            pile << scan_test::degrade(with_blocks(clean[i], i / 2, i % 2 + 1), scan_test::copier_faults(random, i), kScanDpi, unsigned(i));
        s->scans = s->dir.filePath("scans.pdf");
        scan_test::write_scan_pdf(s->scans, pile, kScanDpi);
        {
            auto correction = sheets_test::open_exam(exam);
            const Result<sheets::ImportSummary> imported = sheets::import_scans(*correction, s->scans);
            EXPECT_TRUE(imported.ok()) << imported.message().toStdString();
            if (imported) {
                EXPECT_EQ(imported->filed, 2 * kScannedCandidates - 1);
            }
        }
        EXPECT_TRUE(QDir(s->dir.path()).rename("lycee", "lycee-2025"));
        s->imported = s->dir.filePath("lycee-2025/bac.mdb");
        return s;
    }();
    return *made;
}

// The share of dark pixels of a picture of `frame` inside `place` (subject pixels).
double dark_share(const QImage& picture, const QRect& frame, const QRect& place)
{
    const double scale = double(picture.width()) / frame.width();
    const QRect shown = QRectF(QPointF(place.topLeft() - frame.topLeft()) * scale, QSizeF(place.size()) * scale).toRect();
    int dark = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128;
    return double(dark) / (shown.width() * shown.height());
}

// How the scans reach the server: imported into the file, then published with it; or imported
// by the owner into the exam published after the printing.
enum class ScansReachTheServer { WithThePublication, ImportedThere };

class ServerScansTest : public ServerWindowsTest, public testing::WithParamInterface<ScansReachTheServer> {};

// The marker, on another computer, sees in each question's picture the candidate's own scanned
// answer: its block where it drew it, no other candidate's; a page not scanned shows the subject.
TEST_P(ServerScansTest, AMarkerSeesEachCandidatesOwnScannedAnswer)
{
    const ScannedSheets& sheets = scanned_sheets();
    const bool with_publication = GetParam() == ScansReachTheServer::WithThePublication;
    QTemporaryDir tmp;
    const QString file = tmp.filePath("bac.mdb");
    ASSERT_TRUE(QFile::copy(with_publication ? sheets.imported : sheets.printed, file));
    const ServerAddress where = TestCluster::shared()->address("prof_a", unique_exam_name("Copies scannées"));
    {
        auto correction = sheets_test::open_exam(file);
        ASSERT_TRUE(correction);
        ASSERT_NO_FATAL_FAILURE(publish_with_marker(*correction, where));
    }
    if (!with_publication) {
        auto owner = open_exam(where.url());
        ASSERT_OK(owner);
        const Result<sheets::ImportSummary> imported = sheets::import_scans(**owner, sheets.scans);
        ASSERT_OK(imported);
        EXPECT_EQ(imported->filed, 2 * kScannedCandidates - 1);
    }

    Form_correction window(settings, passwords);
    window.resize(800, 600);
    ServerAddress marker = where;
    marker.user = "prof_b";
    open_at(window, marker);
    ASSERT_EQ(window.correction_path(), marker.url());
    QuestionPicture* picture = window.Picture_question;
    const struct {
        int row; // the candidate's, and so its block's place
        int question;
        const char* caption;
        bool scanned;
    } cases[] = {{0, 0, "copie scannée", true}, {0, 2, "copie scannée", true}, {1, 0, "copie scannée", true},
                 {1, 2, "copie scannée", true}, {2, 1, "copie scannée", true}, {2, 2, "page non scannée", false}};
    for (const auto& c : cases) {
        const QString reference = sheets_test::candidates()[c.row];
        SCOPED_TRACE(testing::Message() << reference.toStdString() << ", question " << c.question + 1);
        window.Combo_candidat->setCurrentIndex(window.Combo_candidat->findText(reference));
        window.Combo_question->setCurrentIndex(c.question);
        ASSERT_EQ(window.Combo_candidat->currentText(), reference);
        EXPECT_EQ(picture->caption(), QString::fromUtf8(c.caption));
        const QRect frame = kFramedQuestions[c.question].frame;
        ASSERT_EQ(picture->view().on_page, frame);
        const QImage shown = picture->grab(picture->view().on_page_destination).toImage();
        // The question's printed text, at the top of its frame, is there whether scanned or not.
        EXPECT_GT(dark_share(shown, frame, {frame.left() + 20, frame.top() + 20, 900, 50}), 0.03);
        for (int row = 0; row < kScannedCandidates; ++row) {
            // Inside the place, clear of its edges: the copier shifts and blurs them a little.
            const double share = dark_share(shown, frame, block_place(frame, row).adjusted(25, 25, -25, -25));
            if (c.scanned && row == c.row) {
                EXPECT_GT(share, 0.9) << "the candidate's own block, row " << row;
            } else {
                EXPECT_LT(share, 0.02) << "no block of row " << row;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, ServerScansTest,
                         testing::Values(ScansReachTheServer::WithThePublication, ScansReachTheServer::ImportedThere),
                         [](const auto& info) {
                             return info.param == ScansReachTheServer::WithThePublication ? "WithThePublication" : "ImportedThere";
                         });

// A page's transform written on the server behind the program's back, one no scan gives: the
// marker's window opens and says « scan illisible » for that page, never cutting it; a read the
// server refuses for a moment is said in the server's words, and the next display shows the page.
TEST_F(ServerWindowsTest, AnUnreadableScanOnTheServerIsSaidAndTheNextDisplayTriesAgain)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("bac.mdb");
    ASSERT_TRUE(QFile::copy(scanned_sheets().imported, file));
    const ServerAddress where = TestCluster::shared()->address("prof_a", unique_exam_name("Scans illisibles"));
    {
        auto correction = sheets_test::open_exam(file);
        ASSERT_TRUE(correction);
        ASSERT_NO_FATAL_FAILURE(publish_with_marker(*correction, where));
    }
    ServerAddress marker = where;
    marker.user = "prof_b";
    const QString first_page = QStringLiteral("UPDATE voxa.pages SET transform = '%1' WHERE exam = (SELECT id FROM voxa.exams WHERE name = '%2') "
                                              "AND copy = 1 AND page = 1 AND state = 0");
    const auto show = [](Form_correction& window, int row, int question) {
        window.Combo_candidat->setCurrentIndex(window.Combo_candidat->findText(sheets_test::candidates()[row]));
        window.Combo_question->setCurrentIndex(question);
    };
    for (const char* transform : {"{1e-4,0,0,1e-4,0,0}", "{1e-2,0,0,1e-2,0,0}", "{30,0,0,30,0,0}", "{NaN,0,0,NaN,0,0}",
                                  "{Infinity,0,0,Infinity,0,0}", "{1e-300,0,0,1e-300,0,0}"}) {
        SCOPED_TRACE(transform);
        ASSERT_OK(TestCluster::shared()->admin(first_page.arg(transform, where.exam)));
        Form_correction window(settings, passwords);
        window.resize(800, 600);
        open_at(window, marker);
        ASSERT_EQ(window.correction_path(), marker.url());
        show(window, 0, 0);
        EXPECT_EQ(window.Picture_question->caption(), "scan illisible");
        show(window, 0, 2);
        EXPECT_EQ(window.Picture_question->caption(), "copie scannée");
        show(window, 1, 0);
        EXPECT_EQ(window.Picture_question->caption(), "copie scannée");
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join('\n').toStdString();

    ASSERT_OK(TestCluster::shared()->admin(first_page.arg("{0.36,0,0,0.36,0,0}", where.exam)));
    Form_correction window(settings, passwords);
    window.resize(800, 600);
    open_at(window, marker);
    show(window, 1, 0);
    window.Picture_question->forget_page(); // nothing of the scans kept: the next display reads them
    ASSERT_OK(TestCluster::shared()->admin("REVOKE SELECT ON voxa.pages FROM voxa_marker"));
    const auto grant_back = qScopeGuard([] { (void)TestCluster::shared()->admin("GRANT SELECT ON voxa.pages TO voxa_marker"); });
    show(window, 2, 0);
    const QString caption = window.Picture_question->caption();
    EXPECT_TRUE(caption.startsWith("scan illisible : ") && caption.size() > 20) << caption.toStdString();
    ASSERT_OK(TestCluster::shared()->admin("GRANT SELECT ON voxa.pages TO voxa_marker"));
    show(window, 1, 0);
    show(window, 2, 0);
    EXPECT_EQ(window.Picture_question->caption(), "copie scannée");
    const QImage shown = window.Picture_question->grab(window.Picture_question->view().on_page_destination).toImage();
    EXPECT_GT(dark_share(shown, kFramedQuestions[0].frame, block_place(kFramedQuestions[0].frame, 2).adjusted(25, 25, -25, -25)), 0.9);
}

// The key comes before the window has read the deletion: the server refuses it, and the window
// says which copy went and who deleted it; no other copy is marked in its place.
TEST_F(ServerWindowsTest, AMarkOnACandidateAColleagueDeletedIsRefusedAndNoOtherCopyTakesItsPlace)
{
    auto owner = exam.open("prof_a");
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    window.Combo_candidat->setCurrentIndex(1);
    ASSERT_EQ(window.Combo_candidat->currentText(), "B2");
    ASSERT_TRUE(owner->select("B2"));
    ASSERT_OK(owner->delete_current());

    QTest::keyClick(window.Combo_question, Qt::Key_Up); // 2 on question 1 of B2
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], "La copie B2 a été supprimée par prof_a.\r\nRien n'a été écrit.");
    EXPECT_EQ(window.Combo_candidat->count(), 1);
    EXPECT_EQ(window.Combo_candidat->currentIndex(), -1);
    QTest::keyClick(window.Combo_question, Qt::Key_Up); // taken by no copy
    QTest::qWait(300);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    ASSERT_TRUE(owner->select("A1"));
    ASSERT_TRUE(owner->refresh().ok());
    EXPECT_EQ(owner->mark(0), std::nullopt);

    window.Combo_candidat->setCurrentIndex(0); // the teacher goes on with A1
    QTest::keyClick(window.Combo_question, Qt::Key_Up);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(refresh_until(*owner, [&] { return owner->mark(0) == 2.0f; }));
}

// The owner deletes the copy a marker has on screen: the marker's window says so at once and
// shows no other copy until the marker chooses one.
TEST_F(ServerWindowsTest, ACopyTheOwnerDeletesIsSaidToTheMarkerWhoSeesNoOtherCopy)
{
    const QString ebrard = QString::fromUtf8("Ébrard Noémie"), zidane = QStringLiteral("Zidane Yanis");
    auto owner = exam.open("prof_a");
    ASSERT_TRUE(owner->add_candidates({ebrard, zidane}).ok());
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    window.Combo_candidat->setCurrentIndex(window.Combo_candidat->findText(ebrard));
    QTest::keyClick(window.Combo_question, Qt::Key_Right);
    QTest::keyClick(window.Combo_question, Qt::Key_Right);
    ASSERT_EQ(window.Combo_question->currentText(), "3");
    ASSERT_TRUE(owner->select(ebrard));
    ASSERT_OK(owner->delete_current());

    const QString said = "La copie " + ebrard + " a été supprimée par prof_a.";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 2000));
    EXPECT_EQ(dialogs.texts(), QStringList{said});
    EXPECT_EQ(window.Combo_candidat->currentIndex(), -1);
    EXPECT_EQ(window.Label_comment->text(), said);
    EXPECT_EQ(window.Label_note_question->text(), "");
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left})
        QTest::keyClick(window.Combo_question, k);
    EXPECT_EQ(window.Combo_question->currentText(), "3");
    ASSERT_TRUE(owner->select(zidane));
    ASSERT_TRUE(owner->refresh().ok());
    EXPECT_EQ(owner->marks(), (QVector<std::optional<float>>{std::nullopt, std::nullopt, std::nullopt}));

    window.Combo_candidat->setCurrentIndex(window.Combo_candidat->findText(zidane));
    QTest::keyClick(window.Combo_question, Qt::Key_Down);
    EXPECT_TRUE(refresh_until(*owner, [&] { return owner->mark(0) == 0.0f; }));
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
}

// prof_b gives 2 to A1's question 1; prof_c's window shows it within milliseconds, and prof_c's
// key that follows at once is refused as if it had come first. A second later it is taken, and
// prof_b's window shows the mark that replaced its own.
TEST_F(ServerWindowsTest, AColleaguesMarkJustBeforeAKeyIsNotOverwrittenWithoutAWord)
{
    LocaleScope french(QLocale::French);
    Form_correction b(settings, passwords), c(settings, passwords);
    open_as(b, "prof_b");
    open_as(c, "prof_c");
    const auto background = [](QLabel* label) { return label->grab().toImage().pixelColor(3, 3); };
    const QColor plain = background(c.Label_note_question);
    const QColor plain_keys = background(b.Label_lastkeys);
    QTest::keyClick(b.Combo_question, Qt::Key_Up);
    ASSERT_EQ(b.Label_lastkeys->text(), "[2]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.Label_note_question->text() == "2"; }, 2000));
    EXPECT_NE(background(c.Label_note_question), plain);
    QTest::keyClick(c.Combo_question, Qt::Key_Down);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.texts()[0].endsWith("A1, question 1 : la valeur a été changée ailleurs (trouvée : 2 ; non écrite : 0). (3197)"))
        << dialogs.texts()[0].toStdString();
    auto check = exam.open("prof_a");
    ASSERT_TRUE(check->select("A1"));
    EXPECT_EQ(check->mark(0), 2.0f);

    QTest::qWait(1100);
    QTest::keyClick(c.Combo_question, Qt::Key_Down);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(refresh_until(*check, [&] { return check->mark(0) == 0.0f; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.Label_lastkeys->text() == "[0]"; }, 2000)) << b.Label_lastkeys->text().toStdString();
    EXPECT_NE(background(b.Label_lastkeys), plain_keys);
}

// A marker is offered only what the server lets a marker do; the owner everything.
TEST_F(ServerWindowsTest, WhatTheLoginMayNotDoIsDisabledWithTheReason)
{
    const QString why = "Seuls les propriétaires de l'examen (prof_a et ceux qu'il a nommés) peuvent ajouter, renommer ou supprimer des candidats.";
    Form_correction marker(settings, passwords);
    open_as(marker, "prof_b");
    for (int entry : {0, 1, 6}) {
        EXPECT_FALSE(marker.menu_candidat[entry]->isEnabled()) << entry;
        EXPECT_EQ(marker.menu_candidat[entry]->toolTip(), why) << entry;
    }
    EXPECT_TRUE(marker.menu_candidat_menu->toolTipsVisible());
    EXPECT_FALSE(marker.menu_fichier[3]->isEnabled());
    EXPECT_EQ(marker.menu_fichier[3]->toolTip(), "Le compte prof_b n'a pas le droit de publier sur ce serveur.");
    EXPECT_FALSE(marker.Command_candidat->isEnabled());
    EXPECT_EQ(marker.Command_candidat->toolTip(), why);
    EXPECT_TRUE(marker.menu_candidat[2]->isEnabled()) << "undo is marking";
    QTest::keyClick(marker.Combo_question, Qt::Key_Return); // no dialog asks for a new reference
    EXPECT_TRUE(dialogs.messages.empty());
    // Question by question, the button walks the copies.
    marker.menu_candidat[5]->setChecked(true);
    EXPECT_TRUE(marker.Command_candidat->isEnabled());
    EXPECT_EQ(marker.Command_candidat->toolTip(), "");

    Form_correction owner(settings, passwords);
    open_as(owner, "prof_a");
    for (int entry : {0, 1, 6})
        EXPECT_TRUE(owner.menu_candidat[entry]->isEnabled()) << entry;
    EXPECT_TRUE(owner.menu_fichier[3]->isEnabled());
    EXPECT_TRUE(owner.Command_candidat->isEnabled());
}

// The server stops while the window waits: the status line counts down to the next try, then
// says the connection came back.
TEST_F(ServerWindowsTest, TheStatusLineSaysTheServerIsUnreachableThenReconnected)
{
    Form_correction window(settings, passwords);
    open_as(window, "prof_b");
    QStatusBar* status = window.statusBar();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->currentMessage(), "");
    ASSERT_OK(TestCluster::shared()->stop_server());
    const QRegularExpression countdown("^Serveur injoignable — nouvel essai dans (\\d+) s$");
    const QString two = "Serveur injoignable — nouvel essai dans 2 s", one = "Serveur injoignable — nouvel essai dans 1 s";
    QStringList seen; // each text as it comes
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000 && !(seen.contains(two) && seen.lastIndexOf(one) > seen.indexOf(two))) {
        const QString text = status->currentMessage();
        if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
            seen << text;
        QTest::qWait(50);
    }
    for (const QString& text : seen)
        EXPECT_TRUE(countdown.match(text).hasMatch()) << text.toStdString();
    // Counting down between two tries: 2 s, then 1 s.
    EXPECT_TRUE(seen.contains(two) && seen.lastIndexOf(one) > seen.indexOf(two)) << seen.join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages.empty()) << "a window that is not typing shows no box";

    ASSERT_OK(TestCluster::shared()->start_server());
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->currentMessage() == "Reconnecté"; }, 20000)) << status->currentMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->currentMessage().isEmpty(); }, 7000)) << "for a moment";
}

} // namespace
