#pragma once
// The passwords typed in one process, by server (its address without the exam and the
// encryption): a reconnection or a second window on the same server does not ask again. Each is a
// Secret, wiped when forgotten or when this object goes; none is ever written anywhere. main()
// makes one and hands it to the windows that open server exams; it is not copied.
#include "secret.h"
#include "server_address.h"

#include <QHash>

class ServerPasswords {
public:
    ServerPasswords() = default;
    ServerPasswords(const ServerPasswords&) = delete;
    ServerPasswords& operator=(const ServerPasswords&) = delete;

    // The password known for the address's server, or null; valid until the next change here.
    const Secret* find(const ServerAddress& address) const;
    void remember(const ServerAddress& address, const Secret& password);
    void forget(const ServerAddress& address);

private:
    static QString key(ServerAddress address);

    QHash<QString, Secret> known_;
};
