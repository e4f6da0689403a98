/*
 * Checks the settings dialog, its base-directory chooser, the about box, the system-information
 * launcher and the opening of the help document. ScriptedDialogs takes the place of real message
 * boxes and file dialogs, recording messages, file requests, started programs and opened documents
 * so the tests can read them. The settings fixture empties the user-scope INI store and points
 * BasePath at a temporary directory before each test. Tests that depend on which programs exist
 * replace PATH with a directory they control and put the old value back at the end.
 */
#include "app/form_choix_base.h"
#include "app/form_reglages.h"
#include "app/frm_about.h"
#include "app/help.h"
#include "settings/settings.h"
#include "windows/common/qt_dialogs.h"
#include "app/version.h"

#include "scripted_dialogs.h"
#include "test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SettingsDialogTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    Settings settings;
    void SetUp() override
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").clear();
        settings.values().BasePath = tmp.path();
    }
};

TEST_F(SettingsDialogTest, ShowsTheSettingsAndCancellingStillSavesThemOnce)
{
    Form_reglages dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Réglages VOXA"));
    EXPECT_EQ(dialog.Text_BasePath->text(), tmp.path());
    // The number fields show their values with a leading blank, for example " 10".
    EXPECT_EQ(dialog.Text_MinoMax->text(), QString(" 10"));
    EXPECT_EQ(dialog.Text_ValMax->text(), QString(" 5"));
    EXPECT_EQ(dialog.Text_ValMin->text(), QString(" 0"));
    // Fifteen keys are already stored before any button is pressed.
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").allKeys().size(), 15);
    dialog.Text_ValMax->setText("50");
    dialog.Command_Annul->click();
    // After Annuler, the edited field is not taken into the settings in memory, so ValMax stays 5.
    EXPECT_EQ(settings.values().ValMax, 5.0f) << "nothing stored";
}

TEST_F(SettingsDialogTest, SavingChecksEachBoxInTurn)
{
    const struct {
        const char* val_max;
        const char* mino_max;
        const char* message; // "" when stored
    } cases[] = {
        {"101", "10", "Valeur maximale incorrecte"},
        {"-1", "10", "Valeur maximale incorrecte"},
        {"", "10", "Valeur maximale incorrecte"},
        {"100", "101", "pourcentage de minoration incorrect"},
        {"2 5", "100", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.val_max);
        dialogs.messages.clear();
        Form_reglages dialog(settings);
        dialog.show();
        dialog.Text_ValMax->setText(c.val_max);
        dialog.Text_MinoMax->setText(c.mino_max);
        dialog.Command_Sauve->click();
        // An empty message marks a case whose values are stored.
        if (*c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.texts()[0], QString(c.message));
            EXPECT_EQ(dialogs.messages[0].title, QString("Attention !"));
            // On a refused value the dialog stays open for correction.
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(settings.values().ValMax, 25.0f);
            EXPECT_EQ(settings.values().MinoMax, 100);
        }
    }
}

TEST_F(SettingsDialogTest, CandidateFileComesFromTheFileDialog)
{
    Form_reglages dialog(settings);
    // A queued empty answer acts as a cancelled file dialog and leaves the field unchanged.
    dialogs.file_answers.push_back(tmp.path() + "/liste.txt");
    dialog.Command_srchCandFile->click();
    EXPECT_EQ(dialog.Text_CandFile->text(), tmp.path() + "/liste.txt");
    dialogs.file_answers.push_back({}); // cancelled: nothing changes
    dialog.Command_srchCandFile->click();
    EXPECT_EQ(dialog.Text_CandFile->text(), tmp.path() + "/liste.txt");
    EXPECT_EQ(dialogs.file_requests[0].filter, QString("Fichier texte (*.txt)"));
}

TEST_F(SettingsDialogTest, BaseDirectoryChooser)
{
    QDir(tmp.path()).mkdir("classes");
    Form_reglages dialog(settings);
    {
        // The chooser is scoped, so it is gone before the modal run below opens a new one.
        Form_choixBase chooser(&dialog);
        EXPECT_EQ(chooser.current_dir(), tmp.path());
        EXPECT_TRUE(chooser.Drive1->count() > 0);
        // The open directory is selected, its parents above it, its subdirectories below.
        const QListWidgetItem* shown = chooser.Dir1->currentItem();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->data(Qt::UserRole).toString(), tmp.path());
        // Item 0 is the root, and the list runs from there down to the open directory and then its
        // subdirectories.
        EXPECT_EQ(chooser.Dir1->item(0)->data(Qt::UserRole).toString(), QString("/"));
        const QListWidgetItem* last = chooser.Dir1->item(chooser.Dir1->count() - 1);
        EXPECT_EQ(last->data(Qt::UserRole).toString(), tmp.path() + "/classes");
        // Emitting itemActivated stands for a double click or Enter on the last entry, which opens
        // that subdirectory.
        emit chooser.Dir1->itemActivated(chooser.Dir1->item(chooser.Dir1->count() - 1));
        EXPECT_EQ(chooser.current_dir(), tmp.path() + "/classes");
        chooser.Command_OK->click();
        EXPECT_EQ(dialog.newBasePath, tmp.path() + "/classes");
    }
    // Annuler leaves the base directory as it was.
    QTimer::singleShot(0, [] {
        auto* chooser = qobject_cast<Form_choixBase*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->Command_annuler->click();
    });
    dialog.Command_srchBasePath->click();
    EXPECT_EQ(dialog.Text_BasePath->text(), tmp.path());
    EXPECT_EQ(dialog.newBasePath, QString());

    // A base directory that has gone opens the program's own.
    settings.values().BasePath = tmp.path() + "/gone";
    Form_choixBase chooser(&dialog);
    EXPECT_EQ(chooser.current_dir(), QDir::cleanPath(QDir::fromNativeSeparators(program_dir())));
    EXPECT_FALSE(chooser.set_drive(tmp.path() + "/gone"));
}

TEST(AboutBox, CaptionsAndThePicture)
{
    ScriptedDialogs dialogs;
    frmAbout about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("À propos de VOXA"));
    EXPECT_EQ(about.lblVersion->text(), "Version " + version_text());
    EXPECT_EQ(about.lblTitle->text(), QString("VOXA"));
    const QRect icon = about.ImageIcon->geometry();
    // A double click swaps the icon for the photo. A single click on the photo brings the icon
    // back where it was.
    QTest::mouseDClick(about.ImageIcon, Qt::LeftButton);
    EXPECT_TRUE(about.ImagePhoto->isVisible());
    EXPECT_FALSE(about.ImageIcon->isVisible());
    QTest::mouseClick(about.ImagePhoto, Qt::LeftButton);
    EXPECT_FALSE(about.ImagePhoto->isVisible());
    EXPECT_TRUE(about.ImageIcon->isVisible());
    EXPECT_EQ(about.ImageIcon->geometry(), icon);
    QTest::mouseDClick(about.ImageIcon, Qt::LeftButton);
    EXPECT_TRUE(about.ImagePhoto->isVisible());
}

TEST(AboutBox, SystemInformation)
{
    ScriptedDialogs dialogs;
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // PATH names only an empty directory, so no system-information program can be found.
    qputenv("PATH", bin.path().toUtf8());
    StartSysInfo();
    EXPECT_EQ(dialogs.texts(), QStringList({QString::fromUtf8("Les informations système ne sont pas disponibles actuellement")}));
    EXPECT_EQ(dialogs.messages[0].icon, UserDialogs::Icon::None);

    // An empty file named hardinfo, made executable, is enough to be found on PATH. Starting it
    // goes through ScriptedDialogs, which records it.
    QFile program(bin.path() + "/hardinfo");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(QFile::ExeOwner | QFile::ReadOwner);
    dialogs.messages.clear();
    StartSysInfo();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.started_programs, QStringList({bin.path() + "/hardinfo"}));
    qputenv("PATH", path);
}

TEST(Help, TheDesktopOpenerFailingIsReported)
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QtDialogs qt;
    EXPECT_FALSE(qt.open_document(empty.path() + "/VOXA.HTM")) << "no program to open it";
    // Writes an xdg-open shell script that exits with `code`. open_document returns true only when
    // it exits with 0.
    const auto opener_exits_with = [&](const char* code) {
        QFile script(empty.path() + "/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray("#!/bin/sh\nexit ") + code + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    opener_exits_with("3");
    EXPECT_FALSE(qt.open_document(empty.path() + "/VOXA.HTM")) << "no program for this kind of file";
    opener_exits_with("0");
    EXPECT_TRUE(qt.open_document(empty.path() + "/VOXA.HTM"));
    qputenv("PATH", path);
}

TEST(Help, OpensTheDocumentOrNamesItsPath)
{
    ScriptedDialogs dialogs;
    const QString path = help_document_path();
    EXPECT_TRUE(path.endsWith("/doc/VOXA.HTM"));
    // The rest of the test relies on the document being absent at first. It is then created and
    // removed at the end.
    ASSERT_FALSE(QFile::exists(path)) << "the test program has no help beside it";
    open_help();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.texts()[0], "Ouverture du fichier d'aide impossible :\r\n" + path);
    EXPECT_EQ(dialogs.messages[0].title, QString("Erreur !"));
    EXPECT_TRUE(dialogs.opened_documents.isEmpty());

    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // An empty file is enough, since only its existence is checked.
    QFile(path).open(QIODevice::WriteOnly);
    dialogs.messages.clear();
    open_help();
    EXPECT_EQ(dialogs.opened_documents, QStringList({path}));
    EXPECT_TRUE(dialogs.messages.empty());
    QFile::remove(path);
}

} // namespace
