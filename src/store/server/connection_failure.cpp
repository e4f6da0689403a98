#include "connection_failure.h"

#include "pg_connection.h"

#include <QRegularExpression>

namespace {

// A kind of failure: the signs of it in libpq's text (patterns, case ignored) and what the
// teacher reads, where %1 is the server, %2 its port, %3 the login and %4 the database.
struct FailureKind {
    int number;
    const char* signs;
    const char* text;
};

// The first kind whose sign is found wins: a login refused by a server reached on its second
// address (IPv4 after IPv6) is said rather than the first address's refusal.
const FailureKind kKinds[] = {
    {server_error::kPasswordRefused,
     "password authentication failed|authentification par mot de passe .chou.e",
     "Mot de passe refusé par le serveur %1 pour %3."},
    {server_error::kPasswordRefused, "no password supplied", "Le serveur %1 demande un mot de passe pour %3."},
    {server_error::kLoginRefused, "role .* does not exist|le r.le .* n'existe pas",
     "Le compte %3 n'existe pas sur le serveur %1."},
    {server_error::kDatabaseMissing, "database .* does not exist|la base de donn.es .* n'existe pas",
     "La base %4 n'existe pas sur le serveur %1."},
    {server_error::kLoginRefused, "server does not support SSL|le serveur ne supporte pas SSL",
     "Le serveur %1 n'accepte pas de connexion chiffrée (SSL), que ce poste exige."},
    {server_error::kLoginRefused, "certificat",
     "Le certificat du serveur %1 n'a pas pu être vérifié : la connexion n'est pas sûre."},
    {server_error::kLoginRefused,
     "no pg_hba.conf entry.*(no encryption|SSL off)|aucune entr.e dans pg_hba.conf(.|\\n)*(aucun chiffrement|SSL inactif)",
     "Le serveur %1 exige une connexion chiffrée (SSL) pour %3, ou n'accepte pas ce poste."},
    {server_error::kLoginRefused, "no pg_hba.conf entry|aucune entr.e dans pg_hba.conf",
     "Le serveur %1 n'accepte pas la connexion de %3 à la base %4 depuis ce poste."},
    {server_error::kUnreachable,
     "could not translate host name|n'a pas pu traduire le nom d'h.te|Name or service not known|"
     "Temporary failure in name resolution",
     "Le serveur %1 est inconnu : vérifiez son nom, et que ce poste est relié au réseau."},
    {server_error::kUnreachable,
     "timeout expired|le d.lai est d.pass.|timed out|expiration du d.lai|No route to host|Aucune route|"
     "Network is unreachable|r.seau n'est pas accessible",
     "Le serveur %1 ne répond pas (port %2) : il est peut-être éteint, ou hors d'atteinte du réseau."},
    {server_error::kUnreachable, "Connection refused|Connexion refus.e|No such file or directory|Aucun fichier ou (dossier|r.pertoire)",
     "Le serveur %1 refuse la connexion sur le port %2 : PostgreSQL n'y est pas démarré, ou ce n'est pas le bon port."},
};

// %1 … %4 filled in one pass: a host, login or database holding "%2" stays as typed.
QString filled(const QString& text, const ServerAddress& address)
{
    const QString values[] = {address.host, QString::number(address.port), address.user, address.database};
    QString made;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int n = i + 1 < text.size() && text[i] == u'%' ? text[i + 1].digitValue() : -1;
        if (n >= 1 && n <= 4) {
            made += values[n - 1];
            ++i;
        } else {
            made += text[i];
        }
    }
    return made;
}

} // namespace

Error connection_failure(const QString& libpq_text, const ServerAddress& address)
{
    const QString original = libpq_text.trimmed();
    QString text = QStringLiteral("La connexion au serveur %1 est impossible.");
    int number = server_error::kUnreachable;
    for (const FailureKind& kind : kKinds) {
        const QRegularExpression signs(QString::fromUtf8(kind.signs), QRegularExpression::CaseInsensitiveOption);
        if (original.contains(signs)) {
            text = QString::fromUtf8(kind.text);
            number = kind.number;
            break;
        }
    }
    return Error{number, filled(text, address), {}, original};
}
