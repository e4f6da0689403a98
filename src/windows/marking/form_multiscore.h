#pragma once
#include "bareme/mark_list.h"

#include <QDialog>

class QListWidget;

// "Choix :": picks one of a question's marks. Right arrow chooses, Left arrow or closing gives
// no choice (an empty tag).
class Form_multiscore : public QDialog {
    Q_OBJECT
public:
    explicit Form_multiscore(QWidget* parent = nullptr);

    void fill_list(const MarkList& marks);
    QString tag() const { return tag_; }

    QListWidget* List_scores;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The smallest list, and its place in the popup.
    static constexpr QSize kListSize{61, 56};
    static constexpr int kMargin = 4;
    void fit_to_list();

    QString tag_;
};
