/*
 * Checks the main menu Form_choix_init, the splash that leads to it, and the stage windows that
 * take its place and give it back when they close. Each test makes its AppState first so that it
 * outlives the windows. After each click or close, settle lets the queued closing and showing of
 * windows run before only_visible looks for the single window on screen. The last test runs the
 * real event loop and needs quit-on-last-window turned on for its duration.
 */
#include "app/form_choix_init.h"
#include "app/frm_splash.h"
#include "app/app_state.h"
#include "app/version.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "test_env.h"
#include "visible_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(MainMenu, CaptionButtonsAndAccessKeys)
{
    AppState state; // outlives the windows of the test
    Form_choix_init* menu = show_main_menu(state);
    EXPECT_EQ(menu->windowTitle(), "VOXA [Version :" + version_text() + "]");
    const struct {
        QToolButton* button;
        const char* caption;
        QRect place;
    } buttons[] = {
        {menu->Command_bareme, "Elaborer un &barême", {8, 8, 113, 69}},
        {menu->Command_correction, "&Corriger les copies", {136, 8, 113, 69}},
        {menu->Command_exploit, "&Exploitation", {264, 8, 113, 69}},
        {menu->Command_reglages, "&Réglages", {24, 88, 73, 57}},
        {menu->Command_Aide, "&Aide", {112, 88, 73, 57}},
        {menu->Command_APropos, "A &Propos...", {200, 88, 73, 57}},
        {menu->Command_terminer, "&Terminer", {288, 88, 73, 57}},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->geometry(), b.place);
    }
    // The menu has a fixed size that matches the button places checked above.
    EXPECT_EQ(menu->size(), QSize(385, 153));
    menu->close();
    settle();
}

TEST(MainMenu, EachStageReplacesTheMenuAndBringsItBack)
{
    AppState state; // outlives the windows of the test
    const struct {
        // A pointer to member lets one table pick the button on each freshly shown menu.
        QToolButton* Form_choix_init::*button;
        const char* caption;
    } stages[] = {
        {&Form_choix_init::Command_bareme, "Elaboration du barême "}, // the run-time caption ends with a blank
        {&Form_choix_init::Command_correction, "Correction des copies"},
        {&Form_choix_init::Command_exploit, "Exploitation des notes"},
    };
    for (const auto& s : stages) {
        SCOPED_TRACE(s.caption);
        Form_choix_init* menu = show_main_menu(state);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VOXA", "VOXA").clear();
        QTest::mouseClick(menu->*s.button, Qt::LeftButton);
        settle();
        auto* stage = only_visible<QMainWindow>();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->windowTitle(), QString::fromUtf8(s.caption));
        EXPECT_TRUE(stage->isMaximized());
        EXPECT_EQ(get_setting("VOXA", "Limitations", "Minoration maximale", "absent"), QString(" 10"))
            << "unloading the menu saves the settings";

        stage->close();
        settle();
        auto* again = only_visible<Form_choix_init>();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->windowTitle().startsWith("VOXA [Version :"));
        again->close();
        settle();
        // Once the menu closes, no window is left, so the program would end there.
        EXPECT_TRUE(visible_windows().isEmpty());
    }
}

TEST(MainMenu, SplashClosesOnAKeyOrAClickAndShowsTheMenu)
{
    AppState state; // outlives the windows of the test
    for (bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "key" : "click");
        auto* splash = new frmSplash(state);
        splash->show();
        EXPECT_EQ(splash->lblVersion->text(), "Version " + version_text());
        EXPECT_EQ(splash->lblProductName->text(), QString("VOXA"));
        if (by_key) {
            // Shift alone types no character, and only a key that types one closes the splash.
            QTest::keyClick(splash, Qt::Key_Shift); // no character: the splash stays
            settle();
            EXPECT_TRUE(splash->isVisible());
            QTest::keyClick(splash, Qt::Key_A);
        } else {
            QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(5, 5));
        }
        settle();
        auto* menu = only_visible<Form_choix_init>();
        ASSERT_NE(menu, nullptr);
        menu->close();
        settle();
    }
}

TEST(MainMenu, SplashClosesByItselfAfterTwoSeconds)
{
    AppState state; // outlives the windows of the test
    auto* splash = new frmSplash(state);
    splash->show();
    // The splash is still up at 1.5 s. The wait that follows allows up to 2 s more for the menu to
    // appear.
    QTest::qWait(1500);
    EXPECT_TRUE(splash->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return only_visible<Form_choix_init>() != nullptr; }, 2000));
    only_visible<Form_choix_init>()->close();
    settle();
}

// The real lifecycle: the event loop ends when the menu closes, and not before.
TEST(MainMenu, ClosingTheMenuEndsTheProgram)
{
    AppState state; // outlives the windows of the test
    // With this on, exec returns once the menu, the last window, is closed.
    QApplication::setQuitOnLastWindowClosed(true);
    Form_choix_init* menu = show_main_menu(state);
    bool stage_seen = false, menu_back = false;
    // Each step is queued with a zero-delay timer inside the previous one. Each runs on a later
    // turn of the event loop, after the windows opened or closed by the previous step have
    // settled.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(menu->Command_correction, Qt::LeftButton);
        QTimer::singleShot(0, [&] {
            stage_seen = only_visible<QMainWindow>() != nullptr;
            only_visible<QMainWindow>()->close();
            QTimer::singleShot(0, [&] {
                auto* again = only_visible<Form_choix_init>();
                menu_back = again != nullptr;
                if (again)
                    QTest::mouseClick(again->Command_terminer, Qt::LeftButton);
            });
        });
    });
    // If the steps stall, this ends the loop with 99, and the check below fails instead of
    // hanging.
    QTimer::singleShot(5000, [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(stage_seen);
    EXPECT_TRUE(menu_back);
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace
