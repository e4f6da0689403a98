// Every menu and every window or dialog gives each of its entries an access letter of its own:
// two entries sharing Alt+letter make the key move the focus instead of acting.
#include "app/app_state.h"
#include "app/form_choix_base.h"
#include "app/form_choix_init.h"
#include "app/form_reglages.h"
#include "app/frm_about.h"
#include "correction/correction.h"
#include "marking/candidate_list.h"
#include "windows/analysis/form_exploit.h"
#include "windows/analysis/form_ramener.h"
#include "windows/editor/form_bareme.h"
#include "windows/marking/form_correction.h"
#include "windows/marking/form_liste_candidats.h"
#include "windows/marking/form_saisie_candidat.h"
#include "windows/scan/print_copies_dialog.h"
#include "windows/scan/return_copies_dialog.h"
#include "windows/scan/unrecognised_pages_dialog.h"
#include "windows/server/members_dialog.h"
#include "windows/server/server_dialog.h"
#include "windows/server/take_questions_dialog.h"
#include "store/server/server_store.h"

#include "fixtures.h"
#include "scripted_dialogs.h"
#include "test_env.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The letter after a single '&', upper case; none for a text without one ("&&" is a plain '&').
QChar access_letter(const QString& text)
{
    // The loop stops one short of the end, so a '&' in the last place gives no letter. For "Noir
    // && &blanc", the '&' at index 5 is followed by '&', so i moves to 6 and then 7. The '&' at
    // index 8 is then followed by 'b', which gives 'B'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    // A null QChar means there is no letter, and clashes skips such texts.
    return {};
}

// Each letter given twice among `texts`, with the texts that share it.
QStringList clashes(const QString& where, const QStringList& texts)
{
    // QMap keeps its keys sorted, so the clashes come out in letter order whatever order the
    // entries were found in.
    QMap<QChar, QStringList> by_letter;
    for (const QString& text : texts)
        if (const QChar letter = access_letter(text); !letter.isNull())
            by_letter[letter] << text;
    QStringList found;
    for (auto it = by_letter.cbegin(); it != by_letter.cend(); ++it)
        if (it->size() > 1)
            found << where + u' ' + it.key() + QStringLiteral(": ") + it->join(QStringLiteral(" | "));
    return found;
}

// Walks up the parent chain. A widget held anywhere below a menu or menu bar is left to the menu
// checks in all_clashes rather than counted with the window's own entries.
bool inside_a_menu(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
            return true;
    return false;
}

// The entries Alt+letter reaches at once in `window`: its menu bar's titles and the buttons,
// labels with a buddy, group boxes and tabs shown in it (a page hidden behind another is not).
QStringList window_entries(QWidget* window)
{
    QStringList texts;
    // Only a menu bar that is a direct child counts. Hidden titles are skipped, because Alt+letter
    // cannot reach them.
    if (auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        for (const QAction* action : bar->actions())
            if (action->isVisible())
                texts << action->text();
    // A widget counts only if its top-level window is this one, so child dialogs are checked on
    // their own. isVisibleTo lets a window that is not on screen be checked, while a tab page
    // behind another still fails it.
    const auto shown = [window](const QWidget* w) {
        return w->window() == window && w->isVisibleTo(window) && !inside_a_menu(w);
    };
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (shown(button))
            texts << button->text();
    // Only labels with a buddy count, since the buddy is what takes the focus on Alt+letter.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (shown(label) && label->buddy())
            texts << label->text();
    for (const QGroupBox* box : window->findChildren<QGroupBox*>())
        if (shown(box))
            texts << box->title();
    // Every tab of a shown tab bar counts, whichever page is in front, because each tab answers
    // its letter.
    for (const QTabBar* tabs : window->findChildren<QTabBar*>())
        if (shown(tabs))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
    return texts;
}

// The clashes of a window or dialog, then of each of its menus, submenus and pop-up menus.
QStringList all_clashes(QWidget* window)
{
    // A window without a title is named by its class, so every clash line says where it was found.
    const QString name = window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                         : window->windowTitle();
    QStringList found = clashes(u'«' + name + u'»', window_entries(window));
    // findChildren is recursive, so submenus and pop-up menus owned by the window are each checked
    // as a separate set of entries. Separators are skipped because they have no text.
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                texts << action->text();
        found << clashes(u'«' + name + QStringLiteral("» menu «") + menu->title() + u'»', texts);
    }
    return found;
}

TEST(AccessLetters, TheFinderReadsTheLetterAndSkipsDoubledAmpersands)
{
    EXPECT_EQ(access_letter("Pages &non reconnues"), QChar(u'N'));
    EXPECT_EQ(access_letter("Créer une &Nouvelle correction"), QChar(u'N'));
    EXPECT_EQ(access_letter("Noir && &blanc"), QChar(u'B'));
    EXPECT_TRUE(access_letter("Sans lettre").isNull());
    // "É&carter" gives 'c', upper-cased to 'C', the same letter as "&Classer". "&Voir" stands
    // alone and is not reported.
    EXPECT_EQ(clashes("x", {"&Classer", "É&carter", "&Voir"}), QStringList({"x C: &Classer | É&carter"}));
}

TEST(AccessLetters, NoMenuWindowOrDialogGivesOneLetterTwice)
{
    QTemporaryDir tmp;
    ScriptedDialogs dialogs;
    AppState state;
    state.settings.values().BasePath = tmp.path();
    const QString mdb = tmp.path() + "/maths.mdb";
    // Some dialogs below need an open correction. A two-question bareme is written and opened in
    // the temporary directory.
    ASSERT_TRUE(Correction::create(numbered_bareme(2, tmp.path()), mdb).ok());
    auto correction = std::move(Correction::open(mdb)).value();
    CandidateList list;

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new Form_choix_init(state));
    windows.emplace_back(new Form_correction(state.settings, state.passwords));
    windows.emplace_back(new Form_bareme(state.settings));
    windows.emplace_back(new Form_exploit(state.settings, state.passwords));
    auto* reglages = new Form_reglages(state.settings);
    windows.emplace_back(reglages);
    // The chooser is deleted with reglages, so it is kept out of `windows` to avoid a second
    // delete. It is checked after the loop, while reglages still lives.
    auto* base_chooser = new Form_choixBase(reglages); // the settings dialog owns it
    windows.emplace_back(new frmAbout);
    windows.emplace_back(new Form_ramener(MarkScale{}));
    windows.emplace_back(new Form_saisie_candidat(list, state.settings.values()));
    windows.emplace_back(new Form_liste_candidats(list, tmp.path()));
    windows.emplace_back(new PrintCopiesDialog(CopyNumbers{}));
    windows.emplace_back(new ReturnCopiesDialog(tmp.path()));
    windows.emplace_back(new UnrecognisedPagesDialog(*correction, QSizeF(210, 297)));
    windows.emplace_back(new MembersDialog(*correction));
    // One dialog is built for each mode, since each mode may show different entries. The lambda
    // answers any request with an empty list of exams.
    for (const auto mode : {ServerDialog::Mode::Publish, ServerDialog::Mode::Open, ServerDialog::Mode::Password})
        windows.emplace_back(new ServerDialog(mode, ServerAddress{}, nullptr,
                                              [](const ServerAddress&, const QString&) { return Result<QVector<ServerExam>>(QVector<ServerExam>{}); }));
    windows.emplace_back(new TakeQuestionsDialog({"Q01", "Q02"}, {}));

    QStringList found;
    for (const auto& window : windows)
        found << all_clashes(window.get());
    found << all_clashes(base_chooser);
    // The failure message lists one clash per line.
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
