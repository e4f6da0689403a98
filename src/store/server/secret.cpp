#include "secret.h"

#include <cstring>
#include <sys/resource.h>

namespace {

// Only the soft limit: the hard one stays, so a test or a debugger may raise it again by hand.
void no_core_dumps()
{
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        (void)::setrlimit(RLIMIT_CORE, &core);
    }
}

QByteArray own_copy(const char* data, qsizetype size) { return QByteArray(data, size); }

} // namespace

Secret::Secret(const QString& text) : bytes_(text.toUtf8())
{
    if (!bytes_.isEmpty())
        no_core_dumps();
}

Secret::Secret(const Secret& other) : bytes_(own_copy(other.bytes_.constData(), other.bytes_.size())) {}

Secret& Secret::operator=(const Secret& other)
{
    if (this != &other) {
        wipe();
        bytes_ = own_copy(other.bytes_.constData(), other.bytes_.size());
    }
    return *this;
}

Secret::~Secret() { wipe(); }

void Secret::wipe()
{
    if (!bytes_.isEmpty())
        ::explicit_bzero(bytes_.data(), size_t(bytes_.size()));
    bytes_.clear();
}
