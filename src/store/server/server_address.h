#pragma once
// Where an exam on a server is: host (a name, an address or a unix socket folder), port,
// database, login, exam name and the encryption asked. Written as
// postgresql://user@host:port/db?exam=NAME[&sslmode=MODE] in the recent files; a password is
// never part of it.
#include <QString>
#include <QStringList>
#include <optional>

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString exam;
    // libpq's sslmode: "verify-full", "require" or "prefer"; empty for the default by host.
    QString sslmode;

    QString url() const;
    // A host of another machine needs TLS with a certificate the school's root signed
    // (verify-full); the unix socket and localhost may do without (prefer).
    QString effective_sslmode() const;
    static const QStringList& sslmodes();
    // Empty when the text is not such an address.
    static std::optional<ServerAddress> parse(const QString& url);
    static bool is_url(const QString& text);
    bool operator==(const ServerAddress&) const = default;
};
