#pragma once
// Why libpq could not connect, said in French for a teacher: the server unknown, down, silent,
// the password or the login refused, the database missing, an encryption (SSL) mismatch. libpq
// and the server may speak English or French (their messages follow the machines' languages):
// both are recognised. The original text is kept as the error's details.
#include "server_address.h"
#include "util/result.h"

Error connection_failure(const QString& libpq_text, const ServerAddress& address);
