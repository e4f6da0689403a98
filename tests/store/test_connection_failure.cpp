// libpq's connection failures, in English and in French (libpq and the server speak the
// machines' languages), said for a teacher; the original kept as the details.
#include "store/server/connection_failure.h"
#include "store/server/pg_connection.h"

#include "test_env.h"

#include <gtest/gtest.h>

namespace {

// One libpq failure text, the error number expected for it, and the French sentence the teacher is
// expected to see.
struct FailureCase {
    const char* libpq;
    int number;
    const char* said;
};

// The English and French texts of one failure must give the same number and sentence. When refused
// on one address and refused a password on the other, the password wins. A missing password is a
// password refusal with a different sentence. pg_hba's "no encryption" and "SSL encryption" lead
// to different advice. A text not recognised, like the closed connection, falls back to a general
// sentence with kUnreachable.
TEST(ConnectionFailure, LibpqsReasonsSaidInFrench)
{
    // Host, port, database and user match those inside the libpq texts, so the sentences can be
    // checked as they name the server, the account, the base and the port.
    const ServerAddress where{"localhost", 5433, "voxa", "correcteur1", "Devoir commun 3e"};
    const FailureCase cases[] = {
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  password authentication failed for "
         "user \"correcteur1\"\n",
         server_error::kPasswordRefused, "Mot de passe refusé par le serveur localhost pour correcteur1."},
        {"la connexion au serveur sur « localhost » (127.0.0.1), port 5433 a échoué : FATAL:  authentification par mot de "
         "passe échouée pour l'utilisateur  « correcteur1 »\n",
         server_error::kPasswordRefused, "Mot de passe refusé par le serveur localhost pour correcteur1."},
        // Refused on IPv6, then the password refused on IPv4: the password is what to fix.
        {"connection to server at \"localhost\" (::1), port 5433 failed: Connection refused\n\tIs the server running on that "
         "host and accepting TCP/IP connections?\nconnection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  "
         "password authentication failed for user \"correcteur1\"\n",
         server_error::kPasswordRefused, "Mot de passe refusé par le serveur localhost pour correcteur1."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: fe_sendauth: no password supplied\n",
         server_error::kPasswordRefused, "Le serveur localhost demande un mot de passe pour correcteur1."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  role \"correcteur1\" does not exist\n",
         server_error::kLoginRefused, "Le compte correcteur1 n'existe pas sur le serveur localhost."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  database \"voxa\" does not exist\n",
         server_error::kDatabaseMissing, "La base voxa n'existe pas sur le serveur localhost."},
        {"la connexion au serveur sur « localhost » (127.0.0.1), port 5433 a échoué : FATAL:  la base de données « voxa » "
         "n'existe pas\n",
         server_error::kDatabaseMissing, "La base voxa n'existe pas sur le serveur localhost."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  no pg_hba.conf entry for host "
         "\"127.0.0.1\", user \"correcteur1\", database \"voxa\", no encryption\n",
         server_error::kLoginRefused, "Le serveur localhost exige une connexion chiffrée (SSL) pour correcteur1, ou n'accepte pas ce poste."},
        {"la connexion au serveur sur « localhost » (127.0.0.1), port 5433 a échoué : FATAL:  aucune entrée dans pg_hba.conf "
         "pour l'hôte « 127.0.0.1 », utilisateur « correcteur1 »,\nbase de données « voxa », aucun chiffrement\n",
         server_error::kLoginRefused, "Le serveur localhost exige une connexion chiffrée (SSL) pour correcteur1, ou n'accepte pas ce poste."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: FATAL:  no pg_hba.conf entry for host "
         "\"127.0.0.1\", user \"correcteur1\", database \"voxa\", SSL encryption\n",
         server_error::kLoginRefused, "Le serveur localhost n'accepte pas la connexion de correcteur1 à la base voxa depuis ce poste."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: server does not support SSL, but SSL was required\n",
         server_error::kLoginRefused, "Le serveur localhost n'accepte pas de connexion chiffrée (SSL), que ce poste exige."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: SSL error: certificate verify failed\n",
         server_error::kLoginRefused, "Le certificat du serveur localhost n'a pas pu être vérifié : la connexion n'est pas sûre."},
        {"could not translate host name \"localhost\" to address: Name or service not known\n", server_error::kUnreachable,
         "Le serveur localhost est inconnu : vérifiez son nom, et que ce poste est relié au réseau."},
        {"n'a pas pu traduire le nom d'hôte « localhost » en adresse : Nom ou service inconnu\n", server_error::kUnreachable,
         "Le serveur localhost est inconnu : vérifiez son nom, et que ce poste est relié au réseau."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: timeout expired\n", server_error::kUnreachable,
         "Le serveur localhost ne répond pas (port 5433) : il est peut-être éteint, ou hors d'atteinte du réseau."},
        {"la connexion au serveur sur « localhost » (127.0.0.1), port 5433 a échoué : le délai est dépassé\n",
         server_error::kUnreachable,
         "Le serveur localhost ne répond pas (port 5433) : il est peut-être éteint, ou hors d'atteinte du réseau."},
        {"connection to server at \"localhost\" (127.0.0.1), port 5433 failed: Connection refused\n\tIs the server running on "
         "that host and accepting TCP/IP connections?\n",
         server_error::kUnreachable,
         "Le serveur localhost refuse la connexion sur le port 5433 : PostgreSQL n'y est pas démarré, ou ce n'est pas le bon port."},
        {"la connexion au serveur sur « localhost » (127.0.0.1), port 5433 a échoué : Connexion refusée\n\tLe serveur est-il "
         "actif sur cet hôte et accepte-t-il les connexions ?\n",
         server_error::kUnreachable,
         "Le serveur localhost refuse la connexion sur le port 5433 : PostgreSQL n'y est pas démarré, ou ce n'est pas le bon port."},
        {"server closed the connection unexpectedly\n", server_error::kUnreachable, "La connexion au serveur localhost est impossible."},
    };
    // SCOPED_TRACE prints the libpq text of a failing case, since many expected sentences repeat.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.libpq);
        const Error error = connection_failure(QString::fromUtf8(c.libpq), where);
        EXPECT_EQ(error.number, c.number);
        EXPECT_EQ(error.description, QString::fromUtf8(c.said));
        // trimmed() drops only the trailing newline; newlines inside a multi-line text stay in the
        // details.
        EXPECT_EQ(error.details, QString::fromUtf8(c.libpq).trimmed()) << "the original, for the details";
    }
}

// Names containing %1, %2 and %3 must come out exactly as typed. With chained QString::arg calls,
// a placeholder inside an earlier substituted name would be replaced by a later argument. The bare
// FATAL line without a "connection to server" prefix must still be recognised as a missing
// database.
TEST(ConnectionFailure, NamesAreFilledAsTyped)
{
    const ServerAddress where{"serveur-%2.lycee", 5432, "notes %1", "prof %3", "Bac"};
    const Error error = connection_failure("FATAL:  database \"notes %1\" does not exist", where);
    EXPECT_EQ(error.description, QString("La base notes %1 n'existe pas sur le serveur serveur-%2.lycee."));
}

} // namespace
