#pragma once
// "Je corrige : 1a–2b": the questions a teacher takes on a shared exam, with who holds each one.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TakeQuestionsDialog : public QDialog {
    Q_OBJECT
public:
    // `names` the questions' labels, `takers` who holds each one ("" when free).
    TakeQuestionsDialog(const QStringList& names, const QStringList& takers, QWidget* parent = nullptr);
    // The range chosen, 0-based; first > last when the teacher gives back his questions.
    int first() const;
    int last() const;

    QComboBox* from;
    QComboBox* to;
    QPushButton* give_back;
    QLabel* held;

private:
    bool giving_back_ = false;
};

// "1a–2b : prof ; 3 : correcteur1", or "" when nobody took anything.
QString takers_text(const QStringList& names, const QStringList& takers);
