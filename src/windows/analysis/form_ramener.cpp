/*
 * Dialog editing a MarkScale: the constructor fills each field from the given scale, scale() reads
 * the fields back into a new one, and accept() keeps the dialog open while the incomplete-copy
 * word fails valid_incomplete_word.
 */
#include "form_ramener.h"

#include "util/user_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

Form_ramener::Form_ramener(const MarkScale& scale, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ramener sur"));
    Spin_echelle = new QSpinBox(this);
    // The spin box clamps its value to these limits, so a scale outside them is shown at the
    // nearest limit.
    Spin_echelle->setRange(MarkScale::kMin, MarkScale::kMax);
    Spin_echelle->setValue(scale.scale);
    Combo_arrondi = new QComboBox(this);
    Combo_arrondi->addItems(rounding_step_names());
    // The combo index is the RoundingStep value cast to int, so the order of rounding_step_names()
    // must follow the enum; scale() casts back the same way.
    Combo_arrondi->setCurrentIndex(int(scale.step));
    Combo_sens = new QComboBox(this);
    Combo_sens->addItems({QStringLiteral("au plus proche"), QStringLiteral("toujours au-dessus")});
    // Index 0 means to the nearest and index 1 always above; scale() turns index 1 back into up.
    Combo_sens->setCurrentIndex(scale.up ? 1 : 0);
    Text_incomplete = new QLineEdit(scale.incomplete, this);
    // A longer word given in the scale is cut to kWordLength.
    Text_incomplete->setMaxLength(MarkScale::kWordLength);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Note sur :"), Spin_echelle);
    form->addRow(QStringLiteral("&Arrondi :"), Combo_arrondi);
    form->addRow(QStringLiteral("&Sens :"), Combo_sens);
    form->addRow(QStringLiteral("Copie &incomplète :"), Text_incomplete);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The OK button goes to the override so that the check runs; Cancel closes directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &Form_ramener::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

MarkScale Form_ramener::scale() const
{
    MarkScale scale;
    scale.scale = Spin_echelle->value();
    scale.step = RoundingStep(Combo_arrondi->currentIndex());
    scale.up = Combo_sens->currentIndex() == 1;
    scale.incomplete = Text_incomplete->text();
    return scale;
}

// A word that would not paste as one text cell keeps the dialog open.
void Form_ramener::accept()
{
    if (!valid_incomplete_word(Text_incomplete->text())) {
        inform(QStringLiteral("Pour une copie incomplète, tapez un mot de 1 à 12 caractères, sans espace au début ni à la fin, "
                              "qui ne soit pas un nombre (par exemple Inc)."),
               UserDialogs::Icon::Warning, QStringLiteral("Attention"));
        // Returning without calling QDialog::accept leaves the dialog open, with focus on the
        // faulty field.
        Text_incomplete->setFocus();
        return;
    }
    QDialog::accept();
}
