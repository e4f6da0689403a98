// Barême files, the File menu and closing, through the window.
#include "editor_fixture.h"

#include "bareme/bareme_file.h"
#include "bareme/read_bareme.h"
#include "windows/marking/form_correction.h"
#include "store/server/server_passwords.h"
#include "settings/settings.h"
#include "util/paths.h"

#include <QMenu>

using A = UserDialogs::Answer;

// Barême files are written and read through the window. ValMax is 10, so marks up to 10 count in
// the total; save_as answers the dialog and runs Save As (File entry 14).
class FilesTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        settings.values().ValMax = 10;
    }

    QString brm(const QString& name = "maths") const { return tmp.path() + u'/' + name + ".brm"; }

    void save_as(const QString& path)
    {
        dialogs.file_answers.push_back(path);
        window->menu_fichier[14]->trigger();
    }

    // Two pages, three questions, one sub-rectangle, one subtotal.
    void build_bareme()
    {
        // build_bareme makes 1a on page1 at 50% and 1b with a sub-rectangle and the subtotal flag.
        // It then opens page2 for question 2 and fails if any dialog was shown.
        open_image(page("page1.bmp", {1240, 1754}));
        choose_zoom("50%");
        drag({20, 30}, {300, 200});
        add_question("1a", "0.5;1", "Justifier l'égalité");
        drag({20, 220}, {300, 400});
        window->Check_marker->click();
        drag({50, 250}, {200, 300});
        add_question("1b", "2/4", {}, true);
        open_image(page("page2.bmp", {1240, 1754}));
        drag({40, 40}, {500, 300});
        add_question("2", "3");
        ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
    }

    bool menu_shows(const QString& caption) const
    {
        // Finds a visible File menu action with exactly this text, such as a recent-barême entry.
        for (QAction* action : window->menu_fichier_menu->actions())
            if (action->isVisible() && action->text() == caption)
                return true;
        return false;
    }
};

TEST_F(FilesTest, SavingWithoutQuestionsOpensNoDialog)
{
    // With no questions, Save (entry 13) reports that there is nothing to save and never opens the
    // file dialog.
    window->menu_fichier[13]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Il n'y a rien à sauver..."});
    EXPECT_TRUE(dialogs.file_requests.empty());
}

TEST_F(FilesTest, SaveAsksOnceSaveAsAlways)
{
    build_bareme();
    EXPECT_FALSE(window->menu_fichier[20]->isVisible()) << "no recent barême: no separator";
    dialogs.file_requests.clear();
    dialogs.file_answers.push_back(brm());
    // The first Save asks for a name: barême filter, *.brm, default extension brm, the last
    // image's folder, and overwrite confirmation.
    window->menu_fichier[13]->trigger();
    ASSERT_EQ(dialogs.file_requests.size(), 1u);
    const auto request = dialogs.file_requests[0];
    EXPECT_EQ(request.filter, "Barême (*.brm)");
    EXPECT_EQ(request.initial_name, "*.brm");
    EXPECT_EQ(request.default_extension, "brm");
    EXPECT_EQ(request.initial_dir, tmp.path());
    EXPECT_TRUE(request.confirm_overwrite);
    EXPECT_TRUE(QFile::exists(brm()));
    EXPECT_FALSE(window->bareme().modified());
    // Once saved, the caption shows the file in brackets. The recent list shows its separator
    // (entry 20) and the file as folder and name.
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême [maths.brm] : page2.bmp");
    EXPECT_TRUE(window->menu_fichier[20]->isVisible());
    EXPECT_TRUE(menu_shows(folder_and_name(brm())));

    // A second Save writes without asking. Save As always asks, makes the copy the current file,
    // and the copy matches byte for byte.
    window->menu_fichier[13]->trigger();
    EXPECT_EQ(dialogs.file_requests.size(), 1u) << "a known file is written without asking";
    save_as(brm("copie"));
    EXPECT_EQ(dialogs.file_requests.size(), 2u);
    EXPECT_EQ(window->bareme_file(), brm("copie"));
    EXPECT_EQ(file_bytes(brm("copie")), file_bytes(brm()));
}

TEST_F(FilesTest, ARoundTripKeepsTheFileByteForByteAndFeedsACorrection)
{
    build_bareme();
    save_as(brm());
    const QByteArray first = file_bytes(brm());
    // Image paths are stored relative to the barême's folder, here just "page1.bmp" followed by CR
    // LF.
    EXPECT_TRUE(first.contains("\"page1.bmp\"\r\n")) << "image paths relative to the barême";

    window->menu_fichier[11]->trigger();
    EXPECT_EQ(window->bareme().count(), 0);
    dialogs.file_answers.push_back(brm());
    // New (entry 11) empties the editor, and Open (entry 12) reloads the file; the open dialog
    // starts in BasePath.
    window->menu_fichier[12]->trigger();
    EXPECT_EQ(dialogs.file_requests.back().initial_dir, settings.values().BasePath);
    ASSERT_EQ(window->bareme().count(), 3);
    EXPECT_EQ(names(), QStringList({"1a", "1b", "2"}));
    EXPECT_EQ(window->Combo_question->currentText(), "1a");
    EXPECT_EQ(window->Text_comment->text(), "Justifier l'égalité");
    EXPECT_EQ(window->image_file(), tmp.path() + "/page1.bmp");
    EXPECT_EQ(window->Label_total->text(), "6");
    EXPECT_EQ(window->Label_ss_totaux->text(), "3 ; ");
    // 1b's sub-rectangle was drawn at 50% from frame x 50 down to frame y 300, so these two values
    // read back doubled as 100 and 600.
    EXPECT_EQ(window->bareme().get(1).xgsq, 100);
    EXPECT_EQ(window->bareme().get(1).ybsq, 600);
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême [maths.brm] : page1.bmp");
    // Saving the reloaded barême gives the same bytes as the first save.
    save_as(brm("second"));
    EXPECT_EQ(file_bytes(brm("second")), first);

    // The marking window creates a correction from it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    ServerPasswords passwords;
    Form_correction marking(settings, passwords);
    marking.show();
    dialogs.messages.clear();
    dialogs.file_answers.push_back(brm());
    // The marking window, answered with maths.brm, creates maths.mdb beside it and reports that it
    // has no candidates.
    marking.new_correction();
    EXPECT_EQ(dialogs.texts(), QStringList{"pas de candidats dans cette correction."});
    EXPECT_TRUE(QFile::exists(tmp.path() + "/maths.mdb"));
    EXPECT_EQ(marking.correction_path(), tmp.path() + "/maths.mdb");
}

TEST_F(FilesTest, ARecentBaremeThatWasDeleted)
{
    build_bareme();
    save_as(brm());
    window->menu_fichier[11]->trigger();
    QFile::remove(brm());
    dialogs.messages.clear();
    // Recent entry 21 points to the deleted file. It gives a critical message, keeps the menu
    // entry and leaves no current file.
    window->menu_fichier[21]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Barême introuvable : \r\n" + brm()});
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::Critical);
    EXPECT_TRUE(menu_shows(folder_and_name(brm()))) << "the entry stays";
    EXPECT_EQ(window->bareme_file(), "");
}

TEST_F(FilesTest, AFileThatCannotBeReadIsReported)
{
    // A NombreQuestions value that is not a number makes reading fail. The message starts with the
    // path and CR LF and ends with ")".
    write_bytes(brm(), "## VOXA - Fichier barême\r\nNombreQuestions=\r\ntrois\r\n");
    dialogs.file_answers.push_back(brm());
    window->menu_fichier[12]->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Erreur lors de la lecture du fichier : " + brm() + "\r\n"));
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(")"));
    EXPECT_EQ(window->bareme_file(), "");
}

TEST_F(FilesTest, NewBaremeAsksToSave)
{
    build_bareme();
    // New asks whether to save first. Cancel keeps everything.
    dialogs.answers.push_back(A::Cancel);
    window->menu_fichier[11]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Sauver le barême en cours d'élaboration ?"});
    EXPECT_EQ(window->bareme().count(), 3) << "Cancel changes nothing";

    // Yes, then the save dialog cancelled: the barême stays.
    dialogs.answers.push_back(A::Yes);
    // An empty file answer cancels the save dialog, so the barême and the current image stay.
    dialogs.file_answers.push_back({});
    window->menu_fichier[11]->trigger();
    EXPECT_EQ(window->bareme().count(), 3);
    EXPECT_EQ(window->image_file(), tmp.path() + "/page2.bmp");

    // No empties the editor and disables its fields.
    dialogs.answers.push_back(A::No);
    window->menu_fichier[11]->trigger();
    EXPECT_EQ(window->bareme().count(), 0);
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême ");
    EXPECT_FALSE(window->Text_bareme->isEnabled());
    EXPECT_EQ(window->Combo_question->count(), 0);
}

TEST_F(FilesTest, OpeningOverAModifiedBaremeAsks)
{
    build_bareme();
    save_as(brm());
    // After saving, a fourth question makes the barême modified again.
    drag({40, 320}, {500, 500}); // a question of its own: not question 2's rectangle
    add_question("3", "1");
    ASSERT_EQ(window->bareme().count(), 4);
    dialogs.messages.clear();
    // Opening the recent entry over the modified barême asks first. No keeps the four questions;
    // Yes loads the three saved ones.
    dialogs.answers.push_back(A::No);
    window->menu_fichier[21]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Le barême actuel va être effacé. Etes-vous sûr de vouloir poursuivre ?"});
    EXPECT_EQ(window->bareme().count(), 4);
    dialogs.answers.push_back(A::Yes);
    window->menu_fichier[21]->trigger();
    EXPECT_EQ(window->bareme().count(), 3);
}

// The total counts each question's largest mark within the settings' bounds.
TEST_F(FilesTest, TheTotalUsesTheSettingsBounds)
{
    // The single question has mark 8. With ValMax 5 it adds nothing to the total, and with ValMax
    // 10 it adds 8.
    Bareme eight;
    eight.load({make_question("1", "8", false, page("page1.bmp", {1240, 1754}))});
    ASSERT_TRUE(write_bareme_file(eight, brm()).ok());
    settings.values().ValMax = 5;
    window->load_bareme(brm());
    EXPECT_EQ(window->Label_total->text(), "0");
    settings.values().ValMax = 10;
    window->load_bareme(brm());
    EXPECT_EQ(window->Label_total->text(), "8");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// Each editor holds its own barême: a second one opened, filled or emptied leaves the first as it was.
TEST_F(FilesTest, TwoEditorsDoNotShareTheirBareme)
{
    build_bareme();
    // A second editor on the same settings starts empty, and the first still holds its questions
    // and stays modified.
    Form_bareme second(settings);
    EXPECT_EQ(second.bareme().count(), 0) << "a new editor starts empty";
    EXPECT_EQ(model_names(), QStringList({"1a", "1b", "2"})) << "and the first keeps its questions";
    EXPECT_TRUE(window->bareme().modified());

    Bareme other;
    other.load({make_question("Q1", "2", false, page("autre.bmp", {1240, 1754}))});
    ASSERT_TRUE(write_bareme_file(other, brm("autre")).ok());
    // Loading, then emptying, the second editor leaves the first one's questions and modified flag
    // alone. The first editor's save writes its own three questions.
    second.load_bareme(brm("autre"));
    ASSERT_EQ(second.bareme().count(), 1);
    EXPECT_EQ(second.bareme().get(0).Etiquette, "Q1");
    EXPECT_EQ(model_names(), QStringList({"1a", "1b", "2"}));
    EXPECT_TRUE(window->bareme().modified());

    second.new_bareme();
    EXPECT_EQ(second.bareme().count(), 0);
    save_as(brm());
    EXPECT_EQ(window->bareme().count(), 3);
    Bareme saved;
    ASSERT_TRUE(read_bareme(saved, brm()).ok());
    EXPECT_EQ(saved.count(), 3) << "the first editor writes its own questions";
    EXPECT_EQ(saved.get(2).Etiquette, "2");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().join(" | ").toStdString();
}

// A correction made from another barême in the marking window leaves the editor's unsaved barême alone.
TEST_F(FilesTest, ACorrectionMadeFromAnotherBaremeLeavesTheEditorAlone)
{
    build_bareme();
    Bareme other;
    other.load({make_question("Q1", "2", false, page("autre.bmp", {1240, 1754}))});
    ASSERT_TRUE(write_bareme_file(other, brm("autre")).ok());
    ServerPasswords passwords;
    Form_correction marking(settings, passwords);
    dialogs.file_answers.push_back(brm("autre"));
    // The correction is built from autre.brm into autre.mdb, and the editor's questions and
    // modified flag stay.
    marking.new_correction();
    EXPECT_EQ(marking.correction_path(), tmp.path() + "/autre.mdb");
    EXPECT_EQ(model_names(), QStringList({"1a", "1b", "2"}));
    EXPECT_TRUE(window->bareme().modified());
}

// Keeps the window after close, records the unloaded signal in closed, and builds the barême
// before each test.
class ClosingTest : public FilesTest {
protected:
    bool closed = false;
    void SetUp() override
    {
        FilesTest::SetUp();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(window, &StageWindow::unloaded, [this] { closed = true; });
        build_bareme();
    }
};

TEST_F(ClosingTest, CancelKeepsEverything)
{
    // The typed comment makes the current question modified. Entry 101 then asks about the
    // question first (No) and the barême second (Cancel).
    type(window->Text_comment, "en cours");
    dialogs.answers = {A::No, A::Cancel};
    window->menu_fichier[101]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList({"La question courante a été modifiée. Sauvergarder les modifications ?",
                                            "Barême modifié. Sauvegarde des modifications ?"}));
    // Cancel stops the close and keeps the barême and the typed comment.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->bareme().count(), 3);
    EXPECT_EQ(window->Text_comment->text(), "en cours");
}

TEST_F(ClosingTest, NoClosesWithoutSaving)
{
    // No closes at once and writes no file.
    dialogs.answers = {A::No};
    window->close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(QFile::exists(brm()));
}

TEST_F(ClosingTest, ASaveThatFailsKeepsTheWindowAndTheBareme)
{
    // Yes, then the save dialog cancelled.
    dialogs.answers = {A::Yes};
    dialogs.file_answers = {QString()};
    window->close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(window->bareme().count(), 3);

    // Yes, then a write that fails: a folder stands where the file should go.
    QDir(tmp.path()).mkdir("maths.brm");
    dialogs.answers = {A::Yes};
    dialogs.file_answers = {brm()};
    window->close();
    EXPECT_FALSE(closed);
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_TRUE(dialogs.messages[2].text.startsWith("Erreur lors de l'écriture du fichier : " + brm() + "\r\n"));
    EXPECT_TRUE(window->bareme().modified());
    EXPECT_EQ(window->bareme_file(), "");

    // Yes with a good file closes.
    dialogs.answers = {A::Yes};
    dialogs.file_answers = {brm("maths2")};
    window->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(QFile::exists(brm("maths2")));
}

// B.brm refused at its first line or part-way: the editor keeps A, its file name, its fields and its caption, and
// Ctrl+S afterwards writes A.brm byte for byte as it was.
TEST_F(FilesTest, ARefusedBaremeChangesNothing)
{
    build_bareme();
    save_as(brm("A"));
    const QByteArray a = file_bytes(brm("A"));
    const QString caption = window->windowTitle();
    const QString name = window->Combo_question->currentText(), marks = window->Text_bareme->text();
    // B is A with the labels 1a and 1b renamed, so any question taken from B would show up among
    // the names.
    QByteArray b = a;
    b.replace("\"1a\"", "\"b1\"").replace("\"1b\"", "\"b2\"");
    struct Row {
        const char* what;
        int line; // from 1
        QByteArray text;
    };
    const Row rows[] = {
        {"another program's first line", 1, "## VOXB"},
        {"#VRAI# for a subtotal", 36, "#VRAI#"},
        {"an area value beyond 32 bits", 31, "2147483648,580,15,400"},
        {"a byte Windows-1252 does not have", 29, "\"r\x81ponse\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Splitting on LF leaves CR at each line's end. Appending it again keeps the replaced line
        // CR LF.
        QList<QByteArray> lines = b.split('\n');
        lines[row.line - 1] = row.text + '\r';
        write_bytes(brm("B"), lines.join('\n'));
        dialogs.messages.clear();
        dialogs.file_answers.push_back(brm("B"));
        window->menu_fichier[12]->trigger();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // Only a bad first line gives the format message; a bad line further on gives the reading
        // error.
        if (row.line == 1)
            EXPECT_EQ(dialogs.messages[0].text, brm("B") + " : Format de fichier incorrect.");
        else
            EXPECT_TRUE(dialogs.messages[0].text.startsWith("Erreur lors de la lecture du fichier : " + brm("B") + "\r\n"));
        EXPECT_EQ(model_names(), QStringList({"1a", "1b", "2"}));
        EXPECT_EQ(names(), QStringList({"1a", "1b", "2"}));
        EXPECT_FALSE(window->bareme().modified());
        EXPECT_EQ(window->bareme_file(), brm("A"));
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(window->Combo_question->currentText(), name);
        EXPECT_EQ(window->Text_bareme->text(), marks);
        // Save writes A.brm with the same bytes as before the refused load.
        window->menu_fichier[13]->trigger();
        EXPECT_EQ(file_bytes(brm("A")), a);
    }
}

class EmptiedTest : public ClosingTest {
protected:
    // Deletes every question, answering "Oui" each time.
    void delete_all()
    {
        // Selects the first question by name, answers Yes and runs the delete command (question
        // menu entry 0), once per question.
        for (int left = window->bareme().count(); left > 0; --left) {
            window->Combo_question->setEditText(window->bareme().get(0).Etiquette);
            dialogs.answers.push_back(A::Yes);
            window->menu_question[0]->trigger();
        }
        ASSERT_EQ(window->bareme().count(), 0);
        ASSERT_TRUE(window->bareme().modified());
        dialogs.messages.clear();
    }
};

// Every question deleted: "Oui" finds nothing to save, and the emptying or the closing goes on;
// the file keeps its questions.
TEST_F(EmptiedTest, NothingToSaveLetsTheEmptyingGoOn)
{
    // With every question deleted, Yes finds nothing to save, and New still empties the editor.
    // The saved file keeps its questions.
    save_as(brm());
    const QByteArray saved = file_bytes(brm());
    delete_all();
    dialogs.answers = {A::Yes};
    window->menu_fichier[11]->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList({"Sauver le barême en cours d'élaboration ?", "Il n'y a rien à sauver..."}));
    EXPECT_EQ(window->bareme_file(), "");
    EXPECT_EQ(window->windowTitle(), "Elaboration du barême ");
    EXPECT_FALSE(window->Text_bareme->isEnabled());
    EXPECT_EQ(file_bytes(brm()), saved);
}

TEST_F(EmptiedTest, NothingToSaveLetsTheClosingGoOn)
{
    // Closing works the same way: Yes finds nothing to save, the window closes, and the file is
    // left unchanged.
    save_as(brm());
    const QByteArray saved = file_bytes(brm());
    delete_all();
    dialogs.answers = {A::Yes};
    window->close();
    EXPECT_EQ(dialogs.texts(), QStringList({"Barême modifié. Sauvegarde des modifications ?", "Il n'y a rien à sauver..."}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(file_bytes(brm()), saved);
}
