/*
 * The main menu window. Its seven tool buttons open a stage window, the settings dialog, the help
 * or the about box. Stage windows are built on AppState's settings, and the marking and analysis
 * stages also receive its passwords. open_stage hands over to the stage and closes the menu, which
 * then deletes itself because of WA_DeleteOnClose. The stage's unloaded signal later builds a
 * fresh menu through show_main_menu. The settings are saved whenever the menu closes, including
 * each time a stage opens.
 */
#include "form_choix_init.h"

#include "app_state.h"
#include "windows/editor/form_bareme.h"
#include "windows/marking/form_correction.h"
#include "windows/analysis/form_exploit.h"
#include "form_reglages.h"
#include "frm_about.h"
#include "help.h"
#include "windows/common/app_icon.h"
#include "windows/common/widgets_util.h"
#include "version.h"

#include <QCloseEvent>
#include <QStyle>
#include <QToolButton>

Form_choix_init::Form_choix_init(AppState& state, QWidget* parent) : QWidget(parent, Qt::Window), state_(state)
{
    setObjectName(QStringLiteral("Form_choix_init"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(app_icon());
    setFixedSize(twips(5775), twips(2295));
    setWindowTitle(kAppName + QStringLiteral(" [Version :") + version_text() + u']');

    // Places are given in twips and converted by add_button. The icon passes as an int and is cast
    // back to QStyle::StandardPixmap there.
    Command_bareme = add_button(QStringLiteral("Elaborer un &barême"), {120, 120, 1695, 1035}, QStyle::SP_FileDialogDetailedView);
    Command_correction = add_button(QStringLiteral("&Corriger les copies"), {2040, 120, 1695, 1035}, QStyle::SP_DialogApplyButton);
    Command_exploit = add_button(QStringLiteral("&Exploitation"), {3960, 120, 1695, 1035}, QStyle::SP_FileDialogContentsView);
    Command_reglages = add_button(QStringLiteral("&Réglages"), {360, 1320, 1095, 855}, QStyle::SP_FileDialogListView);
    Command_Aide = add_button(QStringLiteral("&Aide"), {1680, 1320, 1095, 855}, QStyle::SP_DialogHelpButton);
    Command_APropos = add_button(QStringLiteral("A &Propos..."), {3000, 1320, 1095, 855}, QStyle::SP_MessageBoxInformation);
    Command_terminer = add_button(QStringLiteral("&Terminer"), {4320, 1320, 1095, 855}, QStyle::SP_DialogCloseButton);

    connect(Command_bareme, &QToolButton::clicked, this, [this] { open_stage(new Form_bareme(state_.settings)); });
    connect(Command_correction, &QToolButton::clicked, this, [this] { open_stage(new Form_correction(state_.settings, state_.passwords)); });
    connect(Command_exploit, &QToolButton::clicked, this, [this] { open_stage(new Form_exploit(state_.settings, state_.passwords)); });
    // The settings dialog is built on the stack and runs modally; it is destroyed as soon as exec
    // returns.
    connect(Command_reglages, &QToolButton::clicked, this, [this] { Form_reglages(state_.settings, this).exec(); });
    connect(Command_Aide, &QToolButton::clicked, this, [] { open_help(); });
    connect(Command_APropos, &QToolButton::clicked, this, [this] { frmAbout(this).exec(); });
    connect(Command_terminer, &QToolButton::clicked, this, &QWidget::close);
}

QToolButton* Form_choix_init::add_button(const QString& caption, const QRect& place, int icon)
{
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont font = button->font();
    font.setPointSizeF(8); // the captions must fit the original button widths
    button->setFont(font);
    button->setGeometry(twips(place.x()), twips(place.y()), twips(place.width()), twips(place.height()));
    return button;
}

void Form_choix_init::open_stage(StageWindow* stage)
{
    // Captures the AppState reference rather than this, because the menu is deleted by close()
    // below while the stage lives on. The connection has no context object, so it lasts as long as
    // the stage.
    connect(stage, &StageWindow::unloaded, [&state = state_] { show_main_menu(state); });
    // Hiding first keeps the menu from showing over the maximized stage. The close() that follows
    // still goes through closeEvent, which saves the settings, and WA_DeleteOnClose then deletes
    // the menu.
    hide();
    stage->showMaximized();
    close();
}

void Form_choix_init::closeEvent(QCloseEvent* event)
{
    // Saving here covers both Terminer and each hand-over to a stage.
    state_.settings.save();
    event->accept();
}

Form_choix_init* show_main_menu(AppState& state)
{
    // The menu has no parent and is deleted by WA_DeleteOnClose when it closes. It is centred
    // after show().
    auto* menu = new Form_choix_init(state);
    menu->show();
    center_form(menu);
    return menu;
}
