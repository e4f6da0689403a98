/*
 * Collects a server address, user and password in one of three modes. In Publish mode an exam name
 * is typed; in Open mode the exams are fetched through the lister and one row is picked; in
 * Password mode every field but the password is fixed. address() builds the result from whichever
 * widgets the mode created, and update_ok() enables OK from that result. When set_attempt() has
 * supplied a connection attempt, accept() runs it. A refused password keeps the dialog open with a
 * red notice and an empty field; any other failure is kept in failure_ and ends the dialog with
 * reject.
 */
#include "server_dialog.h"

#include "windows/common/wait_cursor.h"
#include "util/user_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

// Each mode creates only its own widgets, and the others stay null; address() and update_ok() test
// them for null to tell the modes apart.
ServerDialog::ServerDialog(Mode mode, const ServerAddress& start, QWidget* parent, Lister lister)
    : QDialog(parent), exam(nullptr), list_button(nullptr), exams(nullptr), mode_(mode), lister_(std::move(lister))
{
    setWindowTitle(mode == Mode::Publish ? QStringLiteral("Publier sur un serveur")
                   : mode == Mode::Open  ? QStringLiteral("Ouvrir depuis un serveur")
                                         : QStringLiteral("Connexion au serveur"));
    setMinimumWidth(380); // the title and an exam's name in full
    auto* form = new QFormLayout;
    host = new QLineEdit(start.host, this);
    port = new QSpinBox(this);
    port->setRange(1, 65535);
    port->setValue(start.port);
    database = new QLineEdit(start.database, this);
    user = new QLineEdit(start.user, this);
    password_edit = new QLineEdit(this);
    password_edit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Serveur :"), host);
    form->addRow(QStringLiteral("&Port :"), port);
    form->addRow(QStringLiteral("&Base :"), database);
    form->addRow(QStringLiteral("&Utilisateur :"), user);
    form->addRow(QStringLiteral("&Mot de passe :"), password_edit);
    encryption = new QComboBox(this);
    // Each item's data is the sslmode string that address() passes on; the automatic item carries
    // an empty one.
    encryption->addItem(QStringLiteral("Automatique (certificat vérifié hors de cette machine)"), QString());
    encryption->addItem(QStringLiteral("Certificat du serveur vérifié"), QStringLiteral("verify-full"));
    encryption->addItem(QStringLiteral("Chiffré, certificat non vérifié"), QStringLiteral("require"));
    encryption->addItem(QStringLiteral("Chiffré si le serveur le propose"), QStringLiteral("prefer"));
    // An sslmode that is not among the items gives -1 here, clamped to 0, the automatic item.
    encryption->setCurrentIndex(std::max(0, encryption->findData(start.sslmode)));
    form->addRow(QStringLiteral("&Chiffrement :"), encryption);
    refusal = new QLabel(this);
    refusal->setWordWrap(true);
    // The notice stays hidden until a password has been refused.
    refusal->setStyleSheet(QStringLiteral("color: #b00000;"));
    refusal->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusal);
    if (mode == Mode::Publish) {
        exam = new QLineEdit(start.exam, this);
        form->addRow(QStringLiteral("&Examen :"), exam);
        connect(exam, &QLineEdit::textChanged, this, &ServerDialog::update_ok);
    } else if (mode == Mode::Open) {
        list_button = new QPushButton(QStringLiteral("&Afficher les examens"), this);
        layout->addWidget(list_button);
        exams = new QTreeWidget(this);
        exams->setRootIsDecorated(false);
        exams->setHeaderLabels({QStringLiteral("Examen"), QStringLiteral("Copies"), QStringLiteral("Complètes")});
        exams->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        layout->addWidget(exams);
        connect(list_button, &QPushButton::clicked, this, &ServerDialog::list_exams);
        connect(exams, &QTreeWidget::currentItemChanged, this, &ServerDialog::update_ok);
        connect(exams, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    } else {
        // Only the password is asked: the address is the one the recent files keep.
        for (QWidget* fixed : {static_cast<QWidget*>(host), static_cast<QWidget*>(port), static_cast<QWidget*>(database),
                               static_cast<QWidget*>(user), static_cast<QWidget*>(encryption)})
            fixed->setEnabled(false);
        // Password mode has no exam widget, so the name is kept here for address() to return.
        fixed_exam_ = start.exam;
        layout->addWidget(new QLabel(QStringLiteral("Examen : ") + start.exam, this));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_button = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The port is not connected, since its range always keeps it valid.
    for (QLineEdit* edit : {host, database, user})
        connect(edit, &QLineEdit::textChanged, this, &ServerDialog::update_ok);
    // Run once now so that OK starts off when the fields are empty.
    update_ok();
    (start.host.isEmpty() ? host : password_edit)->setFocus();
}

ServerAddress ServerDialog::address() const
{
    // The fifth member is left empty here; the password is read separately through password().
    ServerAddress address{host->text().trimmed(), port->value(), database->text().trimmed(), user->text().trimmed(), {},
                          encryption->currentData().toString()};
    // The exam comes from the typed field, the current row or the fixed name, by mode; in Open
    // mode with no row chosen it stays empty and OK stays off.
    if (exam)
        address.exam = exam->text().trimmed();
    else if (exams && exams->currentItem())
        address.exam = exams->currentItem()->text(0);
    else if (mode_ == Mode::Password)
        address.exam = fixed_exam_;
    return address;
}

QString ServerDialog::password() const { return password_edit->text(); }

void ServerDialog::update_ok()
{
    const ServerAddress where = address();
    // Password mode does not require an exam, since its address is fixed.
    bool ready = !where.host.isEmpty() && !where.database.isEmpty() && !where.user.isEmpty();
    if (mode_ != Mode::Password)
        ready = ready && !where.exam.isEmpty();
    // Listing needs no exam, as it is what fetches them, so it depends only on the host, base and
    // user.
    if (list_button)
        list_button->setEnabled(!where.host.isEmpty() && !where.database.isEmpty() && !where.user.isEmpty());
    ok_button->setEnabled(ready);
}

void ServerDialog::list_exams()
{
    // The lister runs here, on the dialog's thread, and the dialog waits for it.
    auto listed = lister_(address(), password());
    exams->clear();
    if (!listed) {
        show_error(QStringLiteral("Erreur de connexion au serveur : "), listed.error());
        // Only a refused password gets the inline notice and an emptied field; other errors only
        // show the message.
        if (listed.error().number == server_error::kPasswordRefused)
            show_refusal(listed.error());
        return;
    }
    // A successful listing removes a notice left by an earlier refusal.
    refusal->hide();
    for (const ServerExam& found : *listed) {
        auto* item = new QTreeWidgetItem(exams, {found.name, QString::number(found.copies), QString::number(found.complete)});
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(2, Qt::AlignRight);
    }
    // Choosing the first row enables OK without a click.
    if (exams->topLevelItemCount() > 0)
        exams->setCurrentItem(exams->topLevelItem(0));
}

void ServerDialog::set_attempt(Attempt attempt, const QString& context)
{
    // An empty attempt leaves accept() as a plain accept.
    attempt_ = std::move(attempt);
    context_ = context;
}

void ServerDialog::show_refusal(const Error& error)
{
    // The refusal's own description is followed by a request to type the password again.
    refusal->setText(error.description + QStringLiteral(" Tapez-le à nouveau."));
    refusal->show();
    password_edit->clear();
    password_edit->setFocus();
}

void ServerDialog::accept()
{
    if (!attempt_) {
        QDialog::accept();
        return;
    }
    Status connected;
    {
        // The wait cursor is scoped to the attempt, so it is gone before any message box opens.
        WaitCursor wait;
        connected = attempt_(address(), password());
    }
    if (connected) {
        QDialog::accept();
        return;
    }
    // The error is kept whatever its kind, for a refusal as well as for other failures.
    failure_ = connected.error();
    // Any error other than a refused password ends the dialog with reject.
    if (connected.error().number != server_error::kPasswordRefused) {
        QDialog::reject();
        return;
    }
    // After a refused password the dialog stays open for another try.
    show_error(context_, connected.error());
    show_refusal(connected.error());
}
