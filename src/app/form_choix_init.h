#pragma once
#include <QWidget>

class QToolButton;
class StageWindow;
struct AppState;

// The main menu: opens the three stages, the settings, the help and the about box.
class Form_choix_init : public QWidget {
    Q_OBJECT
public:
    // The windows it opens are handed `state`, which outlives them.
    explicit Form_choix_init(AppState& state, QWidget* parent = nullptr);

    QToolButton* Command_bareme;
    QToolButton* Command_correction;
    QToolButton* Command_exploit;
    QToolButton* Command_reglages;
    QToolButton* Command_Aide;
    QToolButton* Command_APropos;
    QToolButton* Command_terminer;

    // Hides the menu, shows the stage window maximized, closes the menu; the stage brings a
    // fresh menu back when it closes.
    void open_stage(StageWindow* stage);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppState& state_;

    QToolButton* add_button(const QString& caption, const QRect& twips_place, int icon);
};

// Shows a fresh main menu (at the end of the splash and when a stage window closes).
Form_choix_init* show_main_menu(AppState& state);
