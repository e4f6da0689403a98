#pragma once
// "Ramener sur...": the scale the totals are brought to, the rounding, and the word written in
// the gradebook for an incomplete copy.
#include "exam/mark_scale.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

class Form_ramener : public QDialog {
    Q_OBJECT
public:
    explicit Form_ramener(const MarkScale& scale, QWidget* parent = nullptr);
    // What the fields hold.
    MarkScale scale() const;

    QSpinBox* Spin_echelle;
    QComboBox* Combo_arrondi;
    QComboBox* Combo_sens;
    QLineEdit* Text_incomplete;

    void accept() override;
};
