#pragma once
#include <QComboBox>

// Combo_question: an editable list of the barême's question names, kept sorted, that tells
// before its list opens (so a modified question can be stored first).
class NameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit NameCombo(QWidget* parent = nullptr);
    void showPopup() override;
    // Adds a name at its sorted place and returns that place.
    int add_sorted(const QString& name);

signals:
    void dropping_down();
};
