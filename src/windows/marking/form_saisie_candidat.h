#pragma once
#include "util/app_settings.h"

#include <QDialog>
#include <QImage>

class CandidateList;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Asks for a candidate reference, helped by the predefined list (the marking window's, which
// outlives the dialog). Hidden, not destroyed, after use: it keeps its list for the next
// candidate. The result is in tag().
class Form_saisie_candidat : public QDialog {
    Q_OBJECT
public:
    // `settings`: the base folder the list's file dialog starts in; both outlive the dialog.
    Form_saisie_candidat(CandidateList& list, const AppSettings& settings, QWidget* parent = nullptr);

    // Shows the dialog modally; the reference typed, or "" when cancelled. A copy to identify
    // shows the name box read from its scan above the entry.
    QString ask(const QString& caption, const QImage& name_box = {});
    QString tag() const { return tag_; }

    QLabel* Label1;
    QLineEdit* Text_candidat;
    QListWidget* List_candidats;
    QPushButton* Command_ok;
    QPushButton* Command_annul;
    QPushButton* Command_options;
    QLabel* Picture_nom; // the name box; hidden without one

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_list(const QString& empty_text);
    void on_text_changed(const QString& text);
    void on_ok();
    void on_cancel();
    void on_options();
    bool list_has_exact(const QString& text) const;
    void select_row(int row);
    // Puts the picture above the entry, the controls below it; none puts them back.
    void show_name_box(const QImage& name_box);

    CandidateList& list_;
    const AppSettings& settings_;
    QString tag_;
    bool searching_ = false;       // the list follows the typed text
    bool following_list_ = false;  // the text box follows the list
};
