/*
 * Keeps the passwords in a hash keyed by the server's URL with exam and sslmode cleared, so two
 * addresses differing only in those share one entry.
 */
#include "server_passwords.h"

QString ServerPasswords::key(ServerAddress address)
{
    address.exam.clear();
    address.sslmode.clear();
    return address.url();
}

const Secret* ServerPasswords::find(const ServerAddress& address) const
{
    const auto found = known_.constFind(key(address));
    return found == known_.cend() ? nullptr : &found.value();
}

void ServerPasswords::remember(const ServerAddress& address, const Secret& password)
{
    known_.insert(key(address), password);
}

void ServerPasswords::forget(const ServerAddress& address) { known_.remove(key(address)); }
