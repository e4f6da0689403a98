/*
 * Shows the exam's members in a two-column list read from the correction, and turns each add or
 * remove into one call on the correction. After every change, failed or not, the list is read back
 * through show_members(), so it shows what the correction returns rather than what was typed. Each
 * row keeps in its user data whether that member published the exam, and update_buttons() reads
 * that flag to keep "Retirer" off for the publisher. "Ajouter" is on only while the login field
 * holds more than spaces.
 */
#include "members_dialog.h"

#include "correction/correction.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These two texts are both the combo's items and the role labels in the list, and add() compares
// the combo's text with kCoOwner, so an item that stops matching would make every addition a
// marker.
const QString kMarker = QStringLiteral("Correcteur");
const QString kCoOwner = QStringLiteral("Copropriétaire");

QString role_text(const ExamMember& member)
{
    // The publisher test comes first, so a publisher who is also an owner is shown as the owner.
    return member.publisher ? QStringLiteral("Propriétaire (a publié l'examen)") : member.owner ? kCoOwner : kMarker;
}

} // namespace

MembersDialog::MembersDialog(Correction& correction, QWidget* parent) : QDialog(parent), correction_(correction)
{
    setWindowTitle(QStringLiteral("Membres de l'examen"));
    setMinimumWidth(420);
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Compte"), QStringLiteral("Rôle")});
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    login = new QLineEdit(this);
    login->setPlaceholderText(QStringLiteral("compte sur le serveur"));
    role = new QComboBox(this);
    role->addItems({kMarker, kCoOwner});
    add_button = new QPushButton(QStringLiteral("&Ajouter"), this);
    // Enter in the login adds through the default button, once: a second handler on the field
    // would send every request twice.
    add_button->setDefault(true);
    remove_button = new QPushButton(QStringLiteral("&Retirer"), this);
    auto* adding = new QHBoxLayout;
    adding->addWidget(login, 1);
    adding->addWidget(role);
    adding->addWidget(add_button);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(remove_button, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Un correcteur note les copies ; un copropriétaire peut aussi changer les candidats "
                                           "et les membres. Ajouter un membre déjà présent change son rôle."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(list);
    layout->addLayout(adding);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add_button, &QPushButton::clicked, this, &MembersDialog::add);
    connect(remove_button, &QPushButton::clicked, this, &MembersDialog::remove);
    connect(login, &QLineEdit::textChanged, this, &MembersDialog::update_buttons);
    connect(list, &QTreeWidget::currentItemChanged, this, &MembersDialog::update_buttons);
    show_members();
}

void MembersDialog::show_members()
{
    // The list is cleared before the result is checked, so a failed read leaves it empty rather
    // than stale.
    auto members = correction_.members();
    list->clear();
    if (!members) {
        show_error(QStringLiteral("Membres de l'examen : "), members.error());
        // With the list empty there is no current row, so this turns "Retirer" off.
        update_buttons();
        return;
    }
    for (const ExamMember& member : *members) {
        auto* item = new QTreeWidgetItem(list, {member.login, role_text(member)});
        item->setData(0, Qt::UserRole, member.publisher); // the publisher cannot be removed
    }
    update_buttons();
}

void MembersDialog::update_buttons()
{
    add_button->setEnabled(!login->text().trimmed().isEmpty());
    const QTreeWidgetItem* chosen = list->currentItem();
    // A current row is needed, and a row flagged as the publisher's keeps the button off.
    remove_button->setEnabled(chosen && !chosen->data(0, Qt::UserRole).toBool());
}

void MembersDialog::add()
{
    const QString name = login->text().trimmed();
    if (name.isEmpty())
        return;
    // The role is co-owner only when the combo shows exactly kCoOwner; any other text sends a
    // marker.
    if (Status set = correction_.set_member(name, role->currentText() == kCoOwner); !set) {
        show_error(QStringLiteral("Membres de l'examen : "), set.error());
        return;
    }
    // The field is cleared only after success, so a refused name stays there to be corrected;
    // clearing it turns "Ajouter" off through textChanged.
    login->clear();
    show_members();
}

void MembersDialog::remove()
{
    const QTreeWidgetItem* chosen = list->currentItem();
    if (!chosen)
        return;
    // Column 0 holds the login that is sent for removal.
    const QString name = chosen->text(0);
    if (dialogs().ask({QStringLiteral("Retirer ") + name + QStringLiteral(" des membres de l'examen ? Ses notes restent ; "
                                                                           "il ne pourra plus ouvrir l'examen."),
                       UserDialogs::Icon::Question, UserDialogs::Buttons::YesNo, QStringLiteral("Membres de l'examen"),
                       UserDialogs::Answer::No})
        != UserDialogs::Answer::Yes)
        return;
    if (Status removed = correction_.remove_member(name); !removed)
        show_error(QStringLiteral("Membres de l'examen : "), removed.error());
    // The list is read back even after a failed removal.
    show_members();
}
