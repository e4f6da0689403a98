#pragma once
// Where an exam on a server is: host (a name, an address or a unix socket folder), port,
// database, login and exam name. Written as postgresql://user@host:port/db?exam=NAME in the
// recent files; a password is never part of it.
#include <QString>
#include <optional>

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString exam;

    QString url() const;
    // Empty when the text is not such an address.
    static std::optional<ServerAddress> parse(const QString& url);
    static bool is_url(const QString& text);
    bool operator==(const ServerAddress&) const = default;
};
