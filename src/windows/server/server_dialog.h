#pragma once
// The server dialog: where the exam is (host, port, database, login), the password (handed to
// the connection, never kept on disk nor shown), and the exam: a name to publish under, or one
// chosen in the server's list (name, copies, complete copies).
#include "store/server/server_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QPushButton;

class ServerDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Publish, Open, Password };
    using Lister = std::function<Result<QVector<ServerExam>>(const ServerAddress&, const QString&)>;

    ServerDialog(Mode mode, const ServerAddress& start, QWidget* parent = nullptr, Lister lister = ServerStore::list_exams);

    ServerAddress address() const;
    QString password() const;

    // Connects when OK is pressed, and closes only once connected. A refused password is said
    // (a message under `context`, then above the field) and asked again here; any other failure
    // closes the dialog as rejected, the error kept in failure().
    using Attempt = std::function<Status(const ServerAddress&, const QString&)>;
    void set_attempt(Attempt attempt, const QString& context);
    const std::optional<Error>& failure() const { return failure_; }
    // Says above the password field that the last one was refused, and clears it.
    void show_refusal(const Error& error);

    QLineEdit* host;
    QSpinBox* port;
    QLineEdit* database;
    QLineEdit* user;
    QLineEdit* password_edit;
    QComboBox* encryption;       // the sslmode; automatic: verified off this machine
    QLineEdit* exam;             // Publish
    QPushButton* list_button;    // Open
    QTreeWidget* exams;          // Open
    QPushButton* ok_button;
    QLabel* refusal; // hidden until a password is refused

protected:
    void accept() override;

private:
    void list_exams();
    void update_ok();

    Mode mode_;
    QString fixed_exam_; // Password: the exam of the address given
    Lister lister_;
    Attempt attempt_;
    QString context_;
    std::optional<Error> failure_;
};
